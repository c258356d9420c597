-- Mixed logging: safe statements in statement form, unsafe ones (UUID(), LIMIT without
-- ORDER BY) in row form with their annotations, both within one transaction.
SET timestamp = 1700002000;
CREATE DATABASE mixed_db;
USE mixed_db;
CREATE TABLE t (id INT PRIMARY KEY, tag VARCHAR(64)) ENGINE=InnoDB;
INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, 'three');
BEGIN;
INSERT INTO t VALUES (4, 'four');
UPDATE t SET tag = UUID() WHERE id = 1;
UPDATE t SET tag = 'x' LIMIT 1;
DELETE FROM t WHERE id = 4;
COMMIT;
CREATE TEMPORARY TABLE tmp (id INT);
INSERT INTO tmp VALUES (1);
INSERT INTO t SELECT id + 100, 'from tmp' FROM tmp;
DROP TEMPORARY TABLE tmp;

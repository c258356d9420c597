-- Row-logged changes without annotations: nothing gives the texts of the row changes.
SET timestamp = 1700003000;
CREATE DATABASE plain_db;
USE plain_db;
CREATE TABLE t (id INT PRIMARY KEY, v INT) ENGINE=InnoDB;
INSERT INTO t VALUES (1, 1), (2, 2);
BEGIN;
UPDATE t SET v = v + 1;
DELETE FROM t WHERE id = 2;
COMMIT;

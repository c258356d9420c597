-- Compressed binlog: compressed Query events (statement form) and compressed rows events
-- (row form) next to short events that stay uncompressed.
SET timestamp = 1700004000;
CREATE DATABASE comp_db;
USE comp_db;
CREATE TABLE t (id INT PRIMARY KEY, body MEDIUMTEXT) ENGINE=InnoDB;
SET SESSION binlog_format = 'STATEMENT';
INSERT INTO t VALUES (1, 'a statement long enough to be compressed by the server');
UPDATE t SET body = CONCAT(body, ' and then some more text') WHERE id = 1;
SET SESSION binlog_format = 'ROW';
INSERT INTO t VALUES (2, REPEAT('row data that compresses well ', 20));
BEGIN;
UPDATE t SET body = REPEAT('z', 300) WHERE id = 2;
DELETE FROM t WHERE id = 1;
COMMIT;
INSERT INTO t VALUES (3, 'x');
SET SESSION binlog_format = 'STATEMENT';

-- No checksums: the same kinds of events, each 4 bytes shorter.
SET timestamp = 1700005000;
CREATE DATABASE nock_db;
USE nock_db;
CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(20)) ENGINE=InnoDB;
INSERT INTO t VALUES (1, 'one');
SET SESSION binlog_format = 'STATEMENT';
UPDATE t SET v = 'uno' WHERE id = 1;

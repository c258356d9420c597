-- Statement-logged changes: DDL, qualified and unqualified names, with a default
-- database and without one, UTF-8 and quotes in names and texts.
SET timestamp = 1700001000;
CREATE DATABASE stmt_db;
CREATE TABLE stmt_db.t1 (id INT PRIMARY KEY, v VARCHAR(100)) ENGINE=InnoDB;
INSERT INTO stmt_db.t1 VALUES (1, 'a');
USE stmt_db;
SET timestamp = 1700001100;
INSERT INTO t1 VALUES (2, 'b');
BEGIN;
UPDATE t1 SET v = 'c' WHERE id = 1;
DELETE FROM t1 WHERE id = 2;
COMMIT;
ALTER TABLE t1 ADD COLUMN w INT;
CREATE TABLE `we``ird` (`say "hi"` INT) ENGINE=MyISAM;
INSERT INTO `we``ird` VALUES (1);
INSERT INTO t1 (id, v) VALUES (3, 'ünïcødé 表格 ''quoted'' "double"');
CREATE TABLE big (id INT PRIMARY KEY, body MEDIUMTEXT) ENGINE=InnoDB;
RENAME TABLE t1 TO t2;
DROP TABLE t2;

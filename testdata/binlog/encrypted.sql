-- Encrypted binlog: everything after the Start Encryption event is unreadable without the key.
SET timestamp = 1700006000;
CREATE DATABASE enc_db;
CREATE TABLE enc_db.t (id INT PRIMARY KEY) ENGINE=InnoDB;
INSERT INTO enc_db.t VALUES (1);

-- Real-world statements that must parse, in the styles of dump tools, ORMs and migration tools; one per block, blocks separated by a line of four dashes.
----
/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */
----
/*!40101 SET NAMES utf8mb4 */
----
/*!40103 SET @OLD_TIME_ZONE=@@TIME_ZONE */
----
/*!40103 SET TIME_ZONE='+00:00' */
----
/*!40014 SET @OLD_UNIQUE_CHECKS=@@UNIQUE_CHECKS, UNIQUE_CHECKS=0 */
----
/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */
----
/*!40111 SET @OLD_SQL_NOTES=@@SQL_NOTES, SQL_NOTES=0 */
----
DROP TABLE IF EXISTS `wp_options`
----
/*!40101 SET @saved_cs_client     = @@character_set_client */
----
CREATE TABLE `wp_options` (
  `option_id` bigint(20) unsigned NOT NULL AUTO_INCREMENT,
  `option_name` varchar(191) COLLATE utf8mb4_unicode_520_ci NOT NULL DEFAULT '',
  `option_value` longtext COLLATE utf8mb4_unicode_520_ci NOT NULL,
  `autoload` varchar(20) COLLATE utf8mb4_unicode_520_ci NOT NULL DEFAULT 'yes',
  PRIMARY KEY (`option_id`),
  UNIQUE KEY `option_name` (`option_name`),
  KEY `autoload` (`autoload`)
) ENGINE=InnoDB AUTO_INCREMENT=1234 DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_520_ci
----
LOCK TABLES `wp_options` WRITE
----
/*!40000 ALTER TABLE `wp_options` DISABLE KEYS */
----
INSERT INTO `wp_options` VALUES (1,'siteurl','https://example.com','yes'),(2,'home','https://example.com','yes'),(3,'blogname','It\'s a \"blog\"\\','yes'),(4,'blob',_binary 0x00FF,'no'),(5,'neg',-1.5e-3,'no')
----
/*!40000 ALTER TABLE `wp_options` ENABLE KEYS */
----
UNLOCK TABLES
----
/*!50001 DROP VIEW IF EXISTS `v_active`*/
----
/*!50001 CREATE ALGORITHM=UNDEFINED */
/*!50013 DEFINER=`root`@`localhost` SQL SECURITY DEFINER */
/*!50001 VIEW `v_active` AS select `u`.`id` AS `id`,`u`.`name` AS `name` from `users` `u` where (`u`.`active` = 1) */
----
/*!50003 CREATE*/ /*!50017 DEFINER=`root`@`localhost`*/ /*!50003 TRIGGER `trg_bi` BEFORE INSERT ON `orders` FOR EACH ROW BEGIN
  IF NEW.created_at IS NULL THEN
    SET NEW.created_at = NOW();
  END IF;
END */
----
CREATE DEFINER=`app`@`%` PROCEDURE `archive_orders`(IN p_days INT)
BEGIN
  DECLARE done INT DEFAULT FALSE;
  DECLARE v_id BIGINT;
  DECLARE cur CURSOR FOR SELECT id FROM orders WHERE created_at < NOW() - INTERVAL p_days DAY;
  DECLARE CONTINUE HANDLER FOR NOT FOUND SET done = TRUE;
  OPEN cur;
  read_loop: LOOP
    FETCH cur INTO v_id;
    IF done THEN
      LEAVE read_loop;
    END IF;
    INSERT INTO orders_archive SELECT * FROM orders WHERE id = v_id;
    DELETE FROM orders WHERE id = v_id;
  END LOOP;
  CLOSE cur;
END
----
CREATE DEFINER=`root`@`localhost` FUNCTION `slugify`(s VARCHAR(255)) RETURNS varchar(255) CHARSET utf8mb4
    DETERMINISTIC
BEGIN
  RETURN LOWER(REPLACE(TRIM(s), ' ', '-'));
END
----
CREATE DEFINER=`root`@`localhost` EVENT `purge_sessions` ON SCHEDULE EVERY 1 HOUR STARTS '2024-01-01 00:00:00' ON COMPLETION PRESERVE ENABLE DO DELETE FROM sessions WHERE expires_at < NOW()
----
CREATE TABLE `django_migrations` (`id` bigint AUTO_INCREMENT NOT NULL PRIMARY KEY, `app` varchar(255) NOT NULL, `name` varchar(255) NOT NULL, `applied` datetime(6) NOT NULL)
----
ALTER TABLE `blog_post` ADD CONSTRAINT `blog_post_author_id_dd7a8485_fk_auth_user_id` FOREIGN KEY (`author_id`) REFERENCES `auth_user` (`id`)
----
CREATE INDEX `blog_post_slug_b95473f2` ON `blog_post` (`slug`)
----
INSERT INTO `django_migrations` (`app`, `name`, `applied`) VALUES ('blog', '0001_initial', '2024-05-01 10:11:12.123456')
----
UPDATE `auth_user` SET `last_login` = '2024-05-01 10:11:12.123456' WHERE `auth_user`.`id` = 1
----
DELETE FROM `django_session` WHERE `django_session`.`session_key` IN ('abc', 'def')
----
CREATE TABLE `schema_migrations` (`version` varchar(255) NOT NULL PRIMARY KEY)
----
CREATE TABLE `users` (`id` bigint NOT NULL AUTO_INCREMENT PRIMARY KEY, `email` varchar(255) DEFAULT '' NOT NULL, `created_at` datetime(6) NOT NULL, `updated_at` datetime(6) NOT NULL)
----
CREATE UNIQUE INDEX `index_users_on_email` ON `users` (`email`)
----
ALTER TABLE `users` ADD `confirmed_at` datetime(6)
----
INSERT INTO `schema_migrations` (`version`) VALUES ('20240501101112')
----
INSERT INTO `ar_internal_metadata` (`key`, `value`, `created_at`, `updated_at`) VALUES ('environment', 'production', '2024-05-01 10:11:12.000000', '2024-05-01 10:11:12.000000')
----
UPDATE `users` SET `users`.`sign_in_count` = COALESCE(`users`.`sign_in_count`, 0) + 1 WHERE `users`.`id` = 42
----
insert into `migrations` (`migration`, `batch`) values ('2014_10_12_000000_create_users_table', 1)
----
create table `password_resets` (`email` varchar(255) not null, `token` varchar(255) not null, `created_at` timestamp null) default character set utf8mb4 collate 'utf8mb4_unicode_ci'
----
alter table `password_resets` add index `password_resets_email_index`(`email`)
----
update `users` set `remember_token` = 'abc', `users`.`updated_at` = '2024-05-01 10:11:12' where `id` = 1
----
INSERT INTO `Users` (`id`,`name`,`createdAt`,`updatedAt`) VALUES (DEFAULT,'Ann','2024-05-01 10:11:12','2024-05-01 10:11:12')
----
UPDATE `Users` SET `name`='Bob',`updatedAt`='2024-05-01 10:11:13' WHERE `id` = 3
----
insert into hibernate_sequence values ( 1 )
----
update hibernate_sequence set next_val= 2 where next_val=1
----
insert into orders (amount, created, customer_id, status, id) values (10.50, '2024-05-01 10:11:12.0', 7, 'NEW', 12)
----
UPDATE DATABASECHANGELOGLOCK SET `LOCKED` = 1, LOCKEDBY = 'host (10.0.0.1)', LOCKGRANTED = NOW() WHERE ID = 1 AND `LOCKED` = 0
----
INSERT INTO DATABASECHANGELOG (ID, AUTHOR, FILENAME, DATEEXECUTED, ORDEREXECUTED, MD5SUM, `DESCRIPTION`, COMMENTS, EXECTYPE, CONTEXTS, LABELS, LIQUIBASE, DEPLOYMENT_ID) VALUES ('1', 'dev', 'db/changelog.xml', NOW(), 1, '8:abc', 'createTable tableName=person', '', 'EXECUTED', NULL, NULL, '4.9.1', '1234567890')
----
CREATE TABLE `flyway_schema_history` (
    `installed_rank` INT NOT NULL,
    `version` VARCHAR(50),
    `description` VARCHAR(200) NOT NULL,
    `type` VARCHAR(20) NOT NULL,
    `script` VARCHAR(1000) NOT NULL,
    `checksum` INT,
    `installed_by` VARCHAR(100) NOT NULL,
    `installed_on` TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
    `execution_time` INT NOT NULL,
    `success` BOOL NOT NULL,
    CONSTRAINT `flyway_schema_history_pk` PRIMARY KEY (`installed_rank`)
) ENGINE=InnoDB
----
CREATE INDEX `flyway_schema_history_s_idx` ON `flyway_schema_history` (`success`)
----
CREATE TABLE `_orders_new` LIKE `orders`
----
ALTER TABLE `_orders_new` ADD COLUMN note TEXT
----
CREATE TRIGGER `pt_osc_db_orders_ins` AFTER INSERT ON `db`.`orders` FOR EACH ROW BEGIN DECLARE CONTINUE HANDLER FOR 1146 begin end; REPLACE INTO `db`.`_orders_new` (`id`, `amount`) VALUES (NEW.`id`, NEW.`amount`);END
----
INSERT LOW_PRIORITY IGNORE INTO `db`.`_orders_new` (`id`, `amount`) SELECT `id`, `amount` FROM `db`.`orders` FORCE INDEX(`PRIMARY`) WHERE ((`id` >= '1')) AND ((`id` <= '1000')) LOCK IN SHARE MODE /*pt-online-schema-change 1234 copy nibble*/
----
RENAME TABLE `db`.`orders` TO `db`.`_orders_old`, `db`.`_orders_new` TO `db`.`orders`
----
insert /* gh-ost `db`.`orders` */ ignore into `db`.`_orders_gho` (`id`, `amount`) (select `id`, `amount` from `db`.`orders` force index (`PRIMARY`) where (((`id` > _binary'1')) and ((`id` < _binary'1000'))) lock in share mode)
----
replace /* gh-ost `db`.`_orders_gho` */ into `db`.`_orders_gho` (`id`, `amount`) values (1, 2)
----
INSERT INTO `wp_options` (`option_name`, `option_value`, `autoload`) VALUES ('_transient_x', 'a:1:{i:0;s:3:\"abc\";}', 'no') ON DUPLICATE KEY UPDATE `option_name` = VALUES(`option_name`), `option_value` = VALUES(`option_value`), `autoload` = VALUES(`autoload`)
----
DELETE a, b FROM wp_options a, wp_options b WHERE a.option_name LIKE '\_transient\_%' AND a.option_name NOT LIKE '\_transient\_timeout\_%' AND b.option_name = CONCAT('_transient_timeout_', SUBSTRING(a.option_name, 12)) AND b.option_value < 1714557072
----
SELECT SQL_CALC_FOUND_ROWS wp_posts.ID FROM wp_posts LEFT JOIN wp_term_relationships ON (wp_posts.ID = wp_term_relationships.object_id) WHERE 1=1 AND wp_posts.post_type = 'post' AND (wp_posts.post_status = 'publish') GROUP BY wp_posts.ID ORDER BY wp_posts.post_date DESC LIMIT 0, 10
----
UPDATE `t` SET `j` = JSON_SET(`j`, '$.a', 1), `k` = JSON_ARRAY_APPEND(`k`, '$', CAST('{"x":1}' AS JSON)) WHERE `j`->>'$.id' = '5'
----
INSERT INTO t (id, payload) VALUES (1, X'DEADBEEF'), (2, 0xCAFE), (3, b'1010'), (4, _utf8mb4'caf\xc3\xa9' COLLATE utf8mb4_bin), (5, N'national')
----
UPDATE counters SET hits = hits + 1, last = CURRENT_TIMESTAMP(6) WHERE name = 'home' LIMIT 1
----
DELETE FROM `sessions` WHERE `expires` < UNIX_TIMESTAMP() ORDER BY `expires` LIMIT 1000
----
DELETE QUICK FROM logs WHERE ts < DATE_SUB(NOW(), INTERVAL 30 DAY)
----
SAVEPOINT `sp_1`
----
RELEASE SAVEPOINT `sp_1`
----
ROLLBACK TO SAVEPOINT sp_1
----
XA START X'01020304',X'',1
----
XA END X'01020304',X'',1
----
XA PREPARE X'01020304',X'',1
----
XA COMMIT X'01020304',X'',1
----
SET @@SESSION.GTID_NEXT= 'AUTOMATIC'
----
SET TIMESTAMP=1714557072/*!*/
----
SET @@session.pseudo_thread_id=5, @@session.foreign_key_checks=1, @@session.sql_auto_is_null=0, @@session.unique_checks=1, @@session.autocommit=1
----
SET @@session.sql_mode=1436549152/*!*/
----
SET @@session.character_set_client=33,@@session.collation_connection=33,@@session.collation_server=8/*!*/
----
SET INSERT_ID=17
----
SET LAST_INSERT_ID=17
----
SET @`v`:=_utf8mb4 X'616263' COLLATE `utf8mb4_general_ci`
----
CREATE TABLE IF NOT EXISTS `events` (
  `id` binary(16) NOT NULL,
  `kind` enum('a','b','c') CHARACTER SET ascii NOT NULL,
  `data` json DEFAULT NULL,
  `amount` decimal(19,4) unsigned zerofill DEFAULT '0.0000',
  `ts` timestamp(6) NOT NULL DEFAULT CURRENT_TIMESTAMP(6) ON UPDATE CURRENT_TIMESTAMP(6),
  `uuid_v` char(36) GENERATED ALWAYS AS (json_unquote(json_extract(`data`,_utf8mb4'$.uuid'))) STORED,
  `flag` tinyint(1) NOT NULL DEFAULT b'0',
  `loc` point NOT NULL /*!80003 SRID 4326 */,
  PRIMARY KEY (`id`) USING BTREE,
  KEY `idx_kind_ts` (`kind`,`ts` DESC) COMMENT 'recent first',
  SPATIAL KEY `idx_loc` (`loc`),
  KEY `idx_fn` ((cast(`data`->>'$.n' as unsigned))),
  CONSTRAINT `chk_amount` CHECK ((`amount` >= 0))
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_0900_ai_ci ROW_FORMAT=DYNAMIC STATS_PERSISTENT=0
/*!50100 PARTITION BY RANGE (unix_timestamp(`ts`))
(PARTITION p2023 VALUES LESS THAN (1704067200) ENGINE = InnoDB,
 PARTITION pmax VALUES LESS THAN MAXVALUE ENGINE = InnoDB) */
----
ALTER TABLE `events` ADD INDEX `idx_uuid` (`uuid_v`), ALGORITHM=INPLACE, LOCK=NONE
----
ALTER TABLE orders MODIFY COLUMN status ENUM('new','paid','shipped') NOT NULL DEFAULT 'new' AFTER amount, DROP INDEX idx_old, ADD FULLTEXT INDEX ft_note (note) WITH PARSER ngram
----
ALTER TABLE t1 EXCHANGE PARTITION p0 WITH TABLE t2 WITHOUT VALIDATION
----
ALTER TABLE t1 REORGANIZE PARTITION p0, p1 INTO (PARTITION p01 VALUES LESS THAN (200))
----
ALTER TABLE t1 TRUNCATE PARTITION p0, p1
----
ALTER TABLE t1 DISCARD TABLESPACE
----
CREATE TABLE t_sub (id INT, d DATE) PARTITION BY RANGE (YEAR(d)) SUBPARTITION BY HASH (TO_DAYS(d)) SUBPARTITIONS 2 (PARTITION p0 VALUES LESS THAN (1990), PARTITION p1 VALUES LESS THAN MAXVALUE)
----
CREATE TABLE t_list (id INT, region VARCHAR(10)) PARTITION BY LIST COLUMNS (region) (PARTITION pn VALUES IN ('n', 'ne'), PARTITION ps VALUES IN ('s'))
----
CREATE TABLE t_key (id INT PRIMARY KEY) PARTITION BY LINEAR KEY ALGORITHM=2 (id) PARTITIONS 8
----
GRANT SELECT, INSERT, UPDATE, DELETE, CREATE, DROP, REFERENCES, INDEX, ALTER, CREATE TEMPORARY TABLES, LOCK TABLES, EXECUTE, CREATE VIEW, SHOW VIEW, CREATE ROUTINE, ALTER ROUTINE, EVENT, TRIGGER ON `app`.* TO `app`@`%`
----
GRANT REPLICATION SLAVE, REPLICATION CLIENT ON *.* TO 'repl'@'10.0.0.%'
----
GRANT BACKUP_ADMIN, SYSTEM_VARIABLES_ADMIN ON *.* TO 'ops'@'localhost'
----
GRANT PROXY ON 'a'@'%' TO 'b'@'%'
----
REVOKE INSERT ON app.orders FROM 'app'@'%'
----
CREATE USER 'app'@'%' IDENTIFIED WITH 'mysql_native_password' AS '*94BDCEBE19083CE2A1F959FD02F964C7AF4CFC29' REQUIRE NONE PASSWORD EXPIRE DEFAULT ACCOUNT UNLOCK
----
ALTER USER 'root'@'localhost' IDENTIFIED WITH caching_sha2_password BY 'secret' RETAIN CURRENT PASSWORD
----
CREATE ROLE IF NOT EXISTS 'reader', 'writer'
----
SET DEFAULT ROLE 'reader' TO 'app'@'%'
----
RENAME USER 'a'@'%' TO 'b'@'%'
----
FLUSH NO_WRITE_TO_BINLOG BINARY LOGS
----
FLUSH TABLES WITH READ LOCK
----
ANALYZE NO_WRITE_TO_BINLOG TABLE `db`.`orders`, `db`.`users`
----
OPTIMIZE TABLE orders
----
REPAIR TABLE t QUICK EXTENDED USE_FRM
----
CHECKSUM TABLE t1, t2 EXTENDED
----
TRUNCATE TABLE `db`.`cache`
----
DROP TABLE IF EXISTS `a`, `b` /* generated by server */
----
CREATE DATABASE /*!32312 IF NOT EXISTS*/ `shop` /*!40100 DEFAULT CHARACTER SET utf8mb4 COLLATE utf8mb4_0900_ai_ci */ /*!80016 DEFAULT ENCRYPTION='N' */
----
ALTER DATABASE `shop` READ ONLY = 1
----
DROP SCHEMA IF EXISTS old_shop
----
CREATE VIEW v AS WITH t AS (SELECT 1 AS a) SELECT a FROM t
----
ALTER VIEW v AS SELECT 2
----
SELECT a, RANK() OVER (PARTITION BY b ORDER BY c DESC RANGE BETWEEN INTERVAL 1 DAY PRECEDING AND CURRENT ROW EXCLUDE TIES) r FROM t
----
SELECT * FROM t WHERE (a, b) IN ((1, 2), (3, 4)) AND c NOT IN (SELECT c FROM u WHERE u.x = t.x) AND EXISTS (SELECT 1 FROM v) FOR UPDATE
----
SELECT jt.* FROM t, JSON_TABLE(t.j, '$[*]' COLUMNS (rowid FOR ORDINALITY, a VARCHAR(10) PATH '$.a' DEFAULT '"x"' ON EMPTY, b INT EXISTS PATH '$.b', NESTED PATH '$.c[*]' COLUMNS (c INT PATH '$'))) AS jt
----
SELECT CONVERT(`a` USING utf8mb4) COLLATE utf8mb4_bin AS a, GROUP_CONCAT(b SEPARATOR ', '), IFNULL(c, 0), `db`.`fn`(d) FROM `t` GROUP BY a WITH ROLLUP
----
SELECT /*+ MAX_EXECUTION_TIME(1000) BKA(t1) */ t1.* FROM t1 STRAIGHT_JOIN t2 USING (id)
----
UPDATE /*+ NO_MERGE(dt) */ t1, (SELECT id FROM t2) AS dt SET t1.a = 1 WHERE t1.id = dt.id
----
INSERT INTO t1 (a, b) VALUES (1, 2) AS new ON DUPLICATE KEY UPDATE b = new.a + new.b
----
INSERT INTO t1 SET a = 1, b = 2 AS new(m, n) ON DUPLICATE KEY UPDATE b = m + n
----
INSERT INTO t SELECT * FROM u UNION SELECT * FROM v
----
DO RELEASE_LOCK('lock_name')
----
CALL `db`.`refresh_stats`(1, 'x', @out)
----
PREPARE stmt FROM 'SELECT ?'
----
EXECUTE stmt USING @a
----
DEALLOCATE PREPARE stmt
----
LOCK TABLES `t1` READ /*!32311 LOCAL */, `t2` WRITE
----
START TRANSACTION READ WRITE
----
COMMIT AND CHAIN
----
BEGIN
----
SELECT 1 FROM DUAL WHERE FALSE
----
SELECT `order`.`select` FROM `order` WHERE `order`.`desc` = 'x'
----
SELECT order.id FROM db.order
----
SELECT user, host, status, date, time, timestamp, text, json, value, action, year FROM mysql.user
----
UPDATE t SET a = CASE WHEN b IS NULL THEN 0 WHEN b BETWEEN 1 AND 10 THEN 1 ELSE 2 END, c = IF(d > 0, d, -d) WHERE e REGEXP '^[a-z]+$'

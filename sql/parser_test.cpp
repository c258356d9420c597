// Tests of the statement parser: kinds, table expressions, what parses and what does not.
#include "sql/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quillon::sql {
namespace {

// "KIND table table ..." or "FAIL"; a table reads [qualifier.]name[@alias], other
// expressions by their kind.
std::string Describe(Parser& parser, std::string_view sql) {
  // Parse hands back a Statement pointer, or null when the text is rejected; in that case
  // ExpectAll reads the reason from last_error().
  const Statement* stmt = parser.Parse(sql);
  // "FAIL" keeps a rejection apart from an accepted statement that has no tables. For example,
  // "BEGIN" is accepted and describes as just "OTHER".
  if (stmt == nullptr) return "FAIL";
  std::string out;
  // The leading word comes only from the statement kind. Per the expectations, everything outside
  // plain SELECT, INSERT, UPDATE and DELETE lands on kOther. That includes a UNION of two SELECTs,
  // REPLACE and EXPLAIN.
  switch (stmt->kind) {
    case StatementKind::kSelect: out = "SELECT"; break;
    case StatementKind::kInsert: out = "INSERT"; break;
    case StatementKind::kUpdate: out = "UPDATE"; break;
    case StatementKind::kDelete: out = "DELETE"; break;
    case StatementKind::kOther: out = "OTHER"; break;
  }
  // Entries are printed in the order the parser stored them, with duplicates kept. "FROM t1,
  // db2.t2, t1" gives "t1 db2.t2 t1". A join is a single entry however many tables it holds, so
  // "t1, t2 JOIN t3" gives "t1 join".
  for (const TableExpr& e : stmt->tables) {
    out += ' ';
    switch (e.kind) {
      case TableExprKind::kTable:
        // A qualifier is printed only when the parser filled one in, so "db2.t2" keeps its prefix
        // and "t1" has none. Names appear as stored: the case "`my``tab`" expects "my`tab", so the
        // stored name is already unquoted with doubled backquotes collapsed.
        if (!e.qualifier.empty()) {
          out += e.qualifier;
          out += '.';
        }
        out += e.name;
        break;
      // Derived tables, joins, parenthesized lists and JSON_TABLE print only their kind. Their
      // inner tables never appear, so "(SELECT a FROM t1) AS d" reads "derived@d" with no t1.
      case TableExprKind::kDerived: out += "derived"; break;
      case TableExprKind::kJoin: out += "join"; break;
      case TableExprKind::kParenthesized: out += "paren"; break;
      case TableExprKind::kJsonTable: out += "json"; break;
    }
    // The alias is shown when has_alias is set, whatever the alias text is. "t AS x, u y" gives
    // "t@x u@y", so AS is optional.
    if (e.has_alias) {
      out += '@';
      out += e.alias;
    }
  }
  return out;
}

// One expectation: a statement text and the exact string Describe must produce for it.
struct Case {
  const char* sql;
  const char* want;
};

// All cases in one list share a single Parser. Each case therefore also checks that nothing from
// the cases before it carries over, such as tables, errors or a grown buffer.
void ExpectAll(std::initializer_list<Case> cases) {
  Parser parser;
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT lets every case in the list run after a mismatch. The message
    // shows the SQL text and the parser's last error.
    EXPECT_EQ(Describe(parser, c.sql), c.want) << c.sql << "\n" << parser.last_error();
  }
}

// A statement with no FROM still reports one table, lowercase "dual". An explicit "FROM DUAL"
// keeps the spelling written. A leading WITH keeps the SELECT kind and lists the CTE name as a
// table, and a parenthesized lone SELECT counts as SELECT.
TEST(ParserTest, StatementKindsAndTables) {
  ExpectAll({
      {"SELECT 1", "SELECT dual"},
      {"SELECT 1 FROM DUAL", "SELECT DUAL"},
      {"select 1 from dual where 1", "SELECT dual"},
      {"SELECT 1 FROM DUAL AS x", "SELECT DUAL@x"},
      {"SELECT 1 FROM DUAL, t", "SELECT DUAL t"},
      {"SELECT * FROM t1, dual", "SELECT t1 dual"},
      {"INSERT INTO dual VALUES (1)", "INSERT dual"},
      {"UPDATE dual SET a = 1", "UPDATE dual"},
      {"DELETE FROM dual", "DELETE dual"},
      {"SELECT dual.a FROM dual", "SELECT dual"},
      {"SELECT 1 UNION SELECT 2", "OTHER"},
      {"SELECT * FROM t1, db2.t2, t1", "SELECT t1 db2.t2 t1"},
      {"SELECT * FROM t1 JOIN t2 ON t1.a = t2.a", "SELECT join"},
      {"SELECT * FROM t1, t2 JOIN t3 ON t2.a = t3.a", "SELECT t1 join"},
      {"SELECT * FROM (t1, t2)", "SELECT paren"},
      {"SELECT * FROM (SELECT a FROM t1) AS d", "SELECT derived@d"},
      {"SELECT * FROM (SELECT a FROM t1) d", "SELECT derived@d"},
      {"SELECT * FROM t AS x, u y", "SELECT t@x u@y"},
      {"SELECT * FROM JSON_TABLE('[1]', '$[*]' COLUMNS (a INT PATH '$')) AS j", "SELECT json@j"},
      {"SELECT * FROM `my``tab`, `db`.`T`", "SELECT my`tab db.T"},
      {"INSERT INTO t VALUES (1);", "INSERT t"},
      {"INSERT INTO db2.t1 (a) SELECT a FROM t2", "INSERT db2.t1"},
      {"INSERT t SET a = 1", "INSERT t"},
      {"REPLACE INTO t VALUES (1)", "OTHER"},
      {"/* c */ INSERT INTO t VALUES (1)", "INSERT t"},
      {"UPDATE db2.t AS x SET a = 1", "UPDATE db2.t@x"},
      {"UPDATE MyTab SET a = 1", "UPDATE MyTab"},
      {"UPDATE t1, t2 SET t1.a = t2.a WHERE t1.id = t2.id", "UPDATE t1 t2"},
      {"UPDATE t1 JOIN t2 ON t1.id = t2.id SET t1.a = 1", "UPDATE join"},
      {"DELETE FROM t WHERE a = 1", "DELETE t"},
      {"DELETE FROM db.t AS x WHERE x.a = 1 ORDER BY a LIMIT 3", "DELETE db.t@x"},
      {"DELETE t1 FROM t1, t2 WHERE t1.a = t2.a", "DELETE t1 t2"},
      {"DELETE t1 FROM t1 JOIN t2 ON t1.a = t2.a", "DELETE join"},
      {"DELETE FROM t1 USING t1, t2 WHERE t1.a = t2.a", "DELETE t1 t2"},
      {"DELETE t1.*, t2 FROM t1 AS a, t2", "DELETE t1@a t2"},
      {"DELETE LOW_PRIORITY QUICK IGNORE FROM t", "DELETE t"},
      {"WITH c AS (SELECT 1) SELECT * FROM c", "SELECT c"},
      {"(SELECT 1)", "SELECT dual"},
      {"TABLE t", "OTHER"},
      {"VALUES ROW(1, 2), ROW(3, 4)", "OTHER"},
      {"BEGIN", "OTHER"},
      {"COMMIT", "OTHER"},
      {"ROLLBACK", "OTHER"},
      {"EXPLAIN SELECT * FROM t", "OTHER"},
      {"CALL p()", "OTHER"},
  });
}

// Text that is empty, only whitespace or only ';' is rejected, yet a text that is just a comment
// is accepted as OTHER. A version comment with nothing the parser accepts inside fails. Two
// statements fail, and so does a second ';'. A trailing ';' followed by a line comment is fine.
// Any unclosed comment, string or quoted name fails.
TEST(ParserTest, StatementBoundaries) {
  ExpectAll({
      {"", "FAIL"},
      {"   \n\t", "FAIL"},
      {";", "FAIL"},
      {"/* note */", "OTHER"},
      {"-- note", "OTHER"},
      {"# note\n", "OTHER"},
      {"/* note */ ;", "OTHER"},
      {"/*!*/", "FAIL"},
      {"/*!12345*/", "FAIL"},
      {"/*!99999 SELECT 1 */", "FAIL"},
      {"INSERT INTO t VALUES (1); ;", "FAIL"},
      {"INSERT INTO t VALUES (1); INSERT INTO u VALUES (2)", "FAIL"},
      {"SELECT 1;  -- trailing\n", "SELECT dual"},
      {"SELECT 1 /* unclosed", "FAIL"},
      {"SELECT 'unclosed", "FAIL"},
      {"SELECT `unclosed", "FAIL"},
  });
}

TEST(ParserTest, VersionComments) {
  ExpectAll({
      {"SELECT * FROM t /*!40000 , u */", "SELECT t u"},
      {"SELECT * FROM t /*!80030 , u */", "SELECT t u"},
      {"SELECT * FROM t /*!80031 , u */", "SELECT t"},
      {"SELECT * FROM t /*!100100 , u */", "FAIL"},
      {"SELECT * FROM t /*! , u */", "SELECT t u"},
      {"SELECT * FROM t /*!1234 , u */", "FAIL"},
      {"SELECT * FROM t /*M!100100 , u */", "SELECT t"},
      {"SELECT * FROM t /*!40000 , u", "FAIL"},
      {"/*!40101 SET NAMES utf8mb4 */", "OTHER"},
      {"SELECT * FROM t /*!40000 /* inner */ , u */", "SELECT t u"},
      {"/*!50001 CREATE ALGORITHM=UNDEFINED */ /*!50013 DEFINER=`u`@`%` SQL SECURITY DEFINER */ "
       "/*!50001 VIEW v AS SELECT 1 */",
       "OTHER"},
  });
}

// After a complete CREATE TABLE body, an unknown token starts a tail that is skipped up to a ';'
// or the end. "(a INT" is not complete and fails. The tail's first token must lex. After a ';'
// only whitespace and comments may follow, so ";;" or a second statement fails.
TEST(ParserTest, CreateTableLenientTail) {
  ExpectAll({
      {"CREATE TABLE t (a INT) WITH SYSTEM VERSIONING", "OTHER"},
      {"CREATE TABLE t (a INT", "FAIL"},
      {"CREATE TABLE t (a INT) ENGINE=InnoDB PAGE_CHECKSUM=1;", "OTHER"},
      {"CREATE TABLE t (a INET6)", "OTHER"},
      {"CREATE TABLE t (a INT) garbage; SELECT 1", "FAIL"},
      {"CREATE TABLE t (a INT) garbage ;", "OTHER"},
      // What follows the failing token and forms no token does not matter.
      {"CREATE TABLE t (a INT) garbage 'unclosed", "OTHER"},
      {"CREATE TABLE t (a INT) WITH SYSTEM VERSIONING 'x", "OTHER"},
      {"CREATE TABLE t (a INT) WITH SYSTEM VERSIONING \\", "OTHER"},
      {"CREATE TABLE t (a INT) WITH SYSTEM VERSIONING /* unclosed", "OTHER"},
      {"CREATE TABLE t (a INT) garbage \\ more;", "OTHER"},
      {"CREATE TABLE t (a INT) garbage 'quoted ; text", "OTHER"},
      // ... but the failing token itself must be one, and a ';' ends the text.
      {"CREATE TABLE t (a INT) \f", "FAIL"},
      {"CREATE TABLE t (a INT) 'unclosed", "FAIL"},
      {"CREATE TABLE t (a INT) garbage; 'x", "FAIL"},
      {"CREATE TABLE t (a INT) garbage; \\", "FAIL"},
      {"CREATE TABLE t (a INT) garbage \\; SELECT 1", "FAIL"},
      {"CREATE TABLE t (a INT) garbage ; -- done\n", "OTHER"},
      {"CREATE TABLE t (a INT);;", "FAIL"},
      {"CREATE OR REPLACE TABLE t (a INT)", "FAIL"},
      {"CREATE TABLE", "FAIL"},
      {"CREATE TABLE IF NOT EXISTS `db`.`t` (`id` int NOT NULL AUTO_INCREMENT, PRIMARY KEY "
       "(`id`)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
       "OTHER"},
  });
}

// Syntax from other dialects fails here: RETURNING, INTERSECT, sequences and IF NOT EXISTS on ADD
// COLUMN are examples. So do reserved words as bare names (a space after '.' counts as bare), a
// derived table with no alias, and '?' while markers are off. Malformed literals and "COUNT (*)"
// with a space also fail. The ALTER case with "ALGORITHM=instant" passes, so option values ignore
// case.
TEST(ParserTest, RejectsWhatMysql80Rejects) {
  ExpectAll({
      {"SELECT FROM", "FAIL"},
      {"INSERT INTO t VALUES (1) RETURNING a", "FAIL"},
      {"DELETE FROM t RETURNING *", "FAIL"},
      {"SELECT * FROM (SELECT a FROM t1)", "FAIL"},
      {"SELECT 1 INTERSECT SELECT 2", "FAIL"},
      {"SELECT 1 EXCEPT SELECT 2", "FAIL"},
      {"SELECT 1 LIMIT 1 UNION SELECT 2", "FAIL"},
      {"VALUES (1, 2)", "FAIL"},
      {"CREATE OR REPLACE DATABASE d", "FAIL"},
      {"CREATE SEQUENCE s", "FAIL"},
      {"SELECT NEXT VALUE FOR s", "FAIL"},
      {"ALTER TABLE t ADD COLUMN IF NOT EXISTS a INT", "FAIL"},
      {"DROP INDEX IF EXISTS i ON t", "FAIL"},
      {"SELECT CAST(a AS INT)", "FAIL"},
      {"SELECT CAST(a AS VARCHAR(10))", "FAIL"},
      {"SELECT a, * FROM t", "FAIL"},
      {"SELECT COUNT (*) FROM t", "FAIL"},
      {"SELECT * FROM t1 LEFT JOIN t2", "FAIL"},
      {"SELECT a FROM t WHERE a IN ()", "FAIL"},
      {"SELECT a LIKE b + c", "FAIL"},
      {"SELECT a IS TRUE = 1", "FAIL"},
      {"SELECT * FROM t GROUP BY a DESC", "FAIL"},
      {"SELECT * FROM t LIMIT -1", "FAIL"},
      {"SELECT select FROM t", "FAIL"},
      {"SELECT * FROM order", "FAIL"},
      {"SELECT t. order FROM t", "FAIL"},
      {"SELECT * FROM db. select", "FAIL"},
      {"SELECT ?", "FAIL"},
      {"SELECT 1.5e", "FAIL"},
      {"SELECT X'ABC'", "FAIL"},
      {"SELECT b'102'", "FAIL"},
      {"SELECT status(1)", "FAIL"},
      {"SET STATEMENT max_statement_time=1 FOR SELECT 1", "FAIL"},
      {"LOCK TABLES t WRITE CONCURRENT", "FAIL"},
      {"SELECT * FROM t FOR UPDATE WAIT 5", "FAIL"},
      {"ALTER IGNORE TABLE t ADD a INT", "FAIL"},
      {"ALTER TABLE t ADD a INT, ALGORITHM=NOCOPY", "FAIL"},
      {"ALTER TABLE t ADD a INT, LOCK=DEFAULT, ALGORITHM=instant", "OTHER"},
      {"SELECT\f1", "FAIL"},
  });
}

// These cases only need to be accepted; the describe string is "dual" unless there is a FROM.
// "1--1" parses, since "--" with no space after it does not start a comment here. "1e5x" and
// "123abc" are also accepted. After a '.', reserved words and "1e5" are allowed as names.
TEST(ParserTest, Expressions) {
  ExpectAll({
      {"SELECT a + INTERVAL 1 DAY, INTERVAL 1 DAY + a, DATE_ADD(a, INTERVAL '1:2' HOUR_MINUTE)",
       "SELECT dual"},
      {"SELECT CAST(a AS CHAR(10) CHARACTER SET utf8mb4), CONVERT(a, UNSIGNED), "
       "CONVERT(a USING latin1), CAST(a AS DECIMAL(10,2)), CAST('[1]' AS UNSIGNED ARRAY)",
       "SELECT dual"},
      {"SELECT EXTRACT(YEAR FROM d), POSITION('a' IN b), SUBSTRING(a FROM 2 FOR 3), "
       "SUBSTR(a, 1, 2), TRIM(LEADING 'x' FROM a), TRIM(a), TRIM('x' FROM a)",
       "SELECT dual"},
      {"SELECT TIMESTAMPADD(MINUTE, 1, d), TIMESTAMPDIFF(SQL_TSI_DAY, a, b), "
       "GET_FORMAT(DATE, 'USA'), CHAR(77, 78 USING utf8mb4), WEIGHT_STRING(a AS CHAR(4))",
       "SELECT dual"},
      {"SELECT COUNT(*), COUNT(DISTINCT a, b), SUM(DISTINCT a), GROUP_CONCAT(DISTINCT a ORDER BY "
       "b DESC SEPARATOR ';'), AVG(a) OVER (PARTITION BY b ORDER BY c ROWS BETWEEN UNBOUNDED "
       "PRECEDING AND CURRENT ROW) FROM t",
       "SELECT t"},
      {"SELECT ROW_NUMBER() OVER w, LAG(a, 1) OVER w FROM t WINDOW w AS (ORDER BY a)",
       "SELECT t"},
      {"SELECT MATCH (a, b) AGAINST ('x' IN BOOLEAN MODE) FROM t", "SELECT t"},
      {"SELECT CASE WHEN a THEN 1 ELSE 2 END, CASE a WHEN 1 THEN 'x' END", "SELECT dual"},
      {"SELECT a MEMBER OF ('[1]'), a SOUNDS LIKE b, a NOT REGEXP 'x', a NOT BETWEEN 1 AND 2",
       "SELECT dual"},
      {"SELECT a = ANY (SELECT b FROM u), EXISTS (SELECT 1), (a, b) = (SELECT 1, 2)",
       "SELECT dual"},
      {"SELECT ROW(1, 2) = ROW(1, 2), 'a' COLLATE utf8mb4_bin, BINARY 'a', _utf8mb4'x', "
       "_binary 0x41, N'x', 'a' 'b' \"c\", X'4142', b'01', 0x1F, 0b11, .5, 1e5, 1.",
       "SELECT dual"},
      {"SELECT DATE '2020-01-01', TIME '10:00', TIMESTAMP '2020-01-01 00:00:00', {d '2020-01-01'}",
       "SELECT dual"},
      {"SELECT CURRENT_TIMESTAMP, CURRENT_TIMESTAMP(6), NOW(), CURDATE(), UTC_DATE, "
       "CURRENT_USER, CURRENT_USER(), USER(), LOCALTIME",
       "SELECT dual"},
      {"SELECT @a := 1, @@global.max_connections, @@session.sql_mode, @`x`, @'y', @z.w",
       "SELECT dual"},
      {"SELECT j->'$.a', j->>'$.b', !a, ~a, -a, a <=> b, a << 2, a DIV 2, a MOD 2, a XOR b, "
       "a && b, a || b",
       "SELECT dual"},
      {"SELECT t.order, order.id, `t`.select, t.1e5 FROM t", "SELECT t"},
      {"SELECT JSON_VALUE(j, '$.a' RETURNING SIGNED NULL ON EMPTY ERROR ON ERROR)",
       "SELECT dual"},
      {"SELECT INTERVAL(1, 2, 3), IF(a, 1, 2), LEFT(a, 2), REPLACE(a, 'x', 'y'), INSERT(a,1,2,'x')",
       "SELECT dual"},
      {"SELECT a NOT IN (1, 2), a IN (SELECT b FROM u), NOT a = b, a IS NOT NULL IS TRUE",
       "SELECT dual"},
      {"SELECT CAST(ts AT TIME ZONE '+00:00' AS DATETIME(6))", "SELECT dual"},
      {"SELECT 1--1", "SELECT dual"},
      {"SELECT 1e5x", "SELECT dual"},
      {"SELECT 123abc FROM t", "SELECT t"},
      {"SELECT ((SELECT 1) + 1), ((1)), (((SELECT 2)))", "SELECT dual"},
  });
}

// INTO may close a whole UNION or a single SELECT. It may not sit in the first part of a UNION or
// inside a subquery. Each comma-separated join is its own entry ("join join"). A nested join, "{
// OJ ... }" and a parenthesized derived table each count once.
TEST(ParserTest, SelectClauses) {
  ExpectAll({
      {"SELECT DISTINCT SQL_CALC_FOUND_ROWS a FROM t WHERE b > 1 GROUP BY a WITH ROLLUP HAVING "
       "COUNT(*) > 1 ORDER BY a DESC LIMIT 10, 20",
       "SELECT t"},
      {"SELECT a FROM t LIMIT 10 OFFSET 5 FOR UPDATE OF t SKIP LOCKED", "SELECT t"},
      {"SELECT a FROM t FOR SHARE NOWAIT", "SELECT t"},
      {"SELECT a FROM t LOCK IN SHARE MODE", "SELECT t"},
      {"SELECT a INTO @x FROM t", "SELECT t"},
      {"SELECT a FROM t INTO @x, @y", "SELECT t"},
      {"SELECT 1 UNION SELECT 2 INTO @x", "OTHER"},
      {"SELECT 1 INTO @x UNION SELECT 2", "FAIL"},
      {"SELECT (SELECT 1 INTO @x)", "FAIL"},
      {"SELECT a FROM t INTO OUTFILE '/tmp/x' FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY "
       "'\"' LINES TERMINATED BY '\\n'",
       "SELECT t"},
      {"SELECT * FROM t1 NATURAL LEFT OUTER JOIN t2", "SELECT join"},
      {"SELECT * FROM t1 STRAIGHT_JOIN t2 ON a = b, t3 CROSS JOIN t4", "SELECT join join"},
      {"SELECT * FROM t1 LEFT JOIN (t2, t3) ON a = b", "SELECT join"},
      {"SELECT * FROM t1 JOIN t2 JOIN t3 ON c2 ON c1", "SELECT join"},
      {"SELECT * FROM t USE INDEX (i1) IGNORE KEY FOR ORDER BY (i2) FORCE INDEX (PRIMARY)",
       "SELECT t"},
      {"SELECT * FROM t PARTITION (p0, p1) AS x", "SELECT t@x"},
      {"SELECT * FROM t1, LATERAL (SELECT t1.a) AS d", "SELECT t1 derived@d"},
      {"SELECT * FROM { OJ t1 LEFT OUTER JOIN t2 ON t1.a = t2.a }", "SELECT join"},
      {"SELECT * FROM ((SELECT 1) AS d)", "SELECT paren"},
      {"(SELECT a FROM t1 LIMIT 2) UNION ALL (SELECT a FROM t2) ORDER BY 1", "OTHER"},
      {"WITH RECURSIVE c (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 5) SELECT n "
       "FROM c",
       "SELECT c"},
      {"SELECT * FROM t1 WHERE a IN (TABLE t2)", "SELECT t1"},
      {"SELECT HIGH_PRIORITY STRAIGHT_JOIN SQL_NO_CACHE a FROM t", "SELECT t"},
  });
}

// REPLACE always reports OTHER, and REPLACE with ON DUPLICATE KEY UPDATE is rejected. UPDATE takes
// a row count after LIMIT but not an offset. An empty row "()" and "VALUE" for VALUES are
// accepted.
TEST(ParserTest, DataChanges) {
  ExpectAll({
      {"INSERT LOW_PRIORITY IGNORE INTO t PARTITION (p1) (a, b) VALUES (1, 'x'), (DEFAULT, "
       "NULL), ()",
       "INSERT t"},
      {"INSERT INTO t () VALUES ()", "INSERT t"},
      {"INSERT INTO t VALUE (1)", "INSERT t"},
      {"INSERT INTO t (a) VALUES (1) AS new(x) ON DUPLICATE KEY UPDATE a = new.x + 1",
       "INSERT t"},
      {"INSERT INTO t (a) VALUES (1) ON DUPLICATE KEY UPDATE a = VALUES(a)", "INSERT t"},
      {"INSERT INTO t TABLE u", "INSERT t"},
      {"INSERT INTO t VALUES ROW(1, 2)", "INSERT t"},
      {"INSERT INTO t (SELECT * FROM u)", "INSERT t"},
      {"INSERT INTO t WITH c AS (SELECT 1) SELECT * FROM c", "INSERT t"},
      {"INSERT INTO t SELECT * FROM u ON DUPLICATE KEY UPDATE a = 1", "INSERT t"},
      {"INSERT INTO t SET a = 1, b = DEFAULT", "INSERT t"},
      {"REPLACE LOW_PRIORITY INTO t SET a = 1", "OTHER"},
      {"REPLACE INTO t VALUES (1) ON DUPLICATE KEY UPDATE a = 1", "FAIL"},
      {"UPDATE LOW_PRIORITY IGNORE t SET a = a + 1 WHERE b = 2 ORDER BY c LIMIT 5", "UPDATE t"},
      {"UPDATE t SET a = 1 LIMIT 1, 2", "FAIL"},
      {"WITH c AS (SELECT 1) UPDATE t SET a = 1", "UPDATE t"},
      {"DELETE FROM t1, t2 USING t1 JOIN t2", "DELETE join"},
      {"INSERT INTO t VALUES (-1, -2.5, 'a''b', \"c\\\"d\", 0x00, NULL, now(), 1e3)", "INSERT t"},
  });
}

// Every statement here is accepted with kind OTHER and no tables. That includes LOCK TABLES, which
// names tables that are still not reported.
TEST(ParserTest, OtherStatements) {
  ExpectAll({
      {"BEGIN WORK", "OTHER"},
      {"START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY", "OTHER"},
      {"COMMIT WORK AND NO CHAIN NO RELEASE", "OTHER"},
      {"ROLLBACK TO SAVEPOINT s1", "OTHER"},
      {"SAVEPOINT s1", "OTHER"},
      {"RELEASE SAVEPOINT s1", "OTHER"},
      {"XA START 'x', 'y', 1", "OTHER"},
      {"XA COMMIT 'x' ONE PHASE", "OTHER"},
      {"LOCK TABLES t1 READ LOCAL, t2 AS x WRITE", "OTHER"},
      {"UNLOCK TABLES", "OTHER"},
      {"SET autocommit = 0, @a := 1, @@session.sql_mode = 'x', GLOBAL max_connections = 10",
       "OTHER"},
      {"SET NAMES utf8mb4 COLLATE utf8mb4_unicode_ci", "OTHER"},
      {"SET CHARACTER SET DEFAULT", "OTHER"},
      {"SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED", "OTHER"},
      {"SET foreign_key_checks = ON, sql_log_bin = DEFAULT", "OTHER"},
      {"SET PASSWORD FOR 'u'@'%' = 'x'", "OTHER"},
      {"GRANT SELECT, INSERT (a, b) ON db.* TO 'u'@'localhost' WITH GRANT OPTION", "OTHER"},
      {"GRANT ALL PRIVILEGES ON *.* TO u@localhost", "OTHER"},
      {"GRANT r1, r2 TO u1", "OTHER"},
      {"REVOKE IF EXISTS ALL PRIVILEGES, GRANT OPTION FROM 'u'@'%' IGNORE UNKNOWN USER", "OTHER"},
      {"CREATE USER IF NOT EXISTS 'u'@'%' IDENTIFIED WITH caching_sha2_password BY 'p' "
       "PASSWORD EXPIRE NEVER",
       "OTHER"},
      {"ALTER USER 'u'@'%' IDENTIFIED BY 'p' ACCOUNT LOCK", "OTHER"},
      {"DROP USER IF EXISTS 'u'@'%', v", "OTHER"},
      {"FLUSH PRIVILEGES", "OTHER"},
      {"FLUSH TABLES t1, t2 WITH READ LOCK", "OTHER"},
      {"ANALYZE TABLE t UPDATE HISTOGRAM ON a WITH 10 BUCKETS", "OTHER"},
      {"OPTIMIZE NO_WRITE_TO_BINLOG TABLE t1, t2", "OTHER"},
      {"CHECK TABLE t FOR UPGRADE QUICK", "OTHER"},
      {"REPAIR TABLE t EXTENDED", "OTHER"},
      {"USE db", "OTHER"},
      {"DO SLEEP(1)", "OTHER"},
      {"LOAD DATA LOCAL INFILE '/x' REPLACE INTO TABLE t FIELDS TERMINATED BY ',' IGNORE 1 "
       "LINES (a, @b) SET c = @b",
       "OTHER"},
      {"KILL QUERY 5", "OTHER"},
  });
}

// Schema statements all read OTHER. "ALTER TABLE t" with no action at all is accepted, as are
// CREATE TABLE ... LIKE and CREATE TABLE ... AS SELECT.
TEST(ParserTest, SchemaChanges) {
  ExpectAll({
      {"CREATE DATABASE IF NOT EXISTS d DEFAULT CHARACTER SET utf8mb4 COLLATE utf8mb4_bin",
       "OTHER"},
      {"CREATE SCHEMA d", "OTHER"},
      {"DROP DATABASE IF EXISTS d", "OTHER"},
      {"ALTER DATABASE d CHARACTER SET = latin1", "OTHER"},
      {"DROP TEMPORARY TABLE IF EXISTS t1, db.t2 CASCADE", "OTHER"},
      {"TRUNCATE TABLE t", "OTHER"},
      {"TRUNCATE t", "OTHER"},
      {"RENAME TABLE a TO b, db.c TO db.d", "OTHER"},
      {"CREATE UNIQUE INDEX i USING BTREE ON t (a(10) DESC, (a + 1)) COMMENT 'x' ALGORITHM = "
       "INPLACE LOCK = NONE",
       "OTHER"},
      {"DROP INDEX `PRIMARY` ON t", "OTHER"},
      {"CREATE OR REPLACE ALGORITHM = MERGE DEFINER = `root`@`localhost` SQL SECURITY INVOKER "
       "VIEW v (a) AS SELECT 1 WITH CASCADED CHECK OPTION",
       "OTHER"},
      {"DROP VIEW IF EXISTS v1, v2", "OTHER"},
      {"ALTER TABLE t ADD COLUMN b VARCHAR(10) CHARACTER SET utf8mb4 NOT NULL DEFAULT '' AFTER "
       "a, ADD INDEX idx (b), DROP COLUMN c, MODIFY d BIGINT UNSIGNED FIRST, CHANGE e f TEXT, "
       "ALGORITHM=INPLACE, LOCK=NONE",
       "OTHER"},
      {"ALTER TABLE t ADD CONSTRAINT fk FOREIGN KEY (a) REFERENCES u (id) ON DELETE CASCADE ON "
       "UPDATE SET NULL",
       "OTHER"},
      {"ALTER TABLE t ENGINE = InnoDB, ROW_FORMAT = DYNAMIC", "OTHER"},
      {"ALTER TABLE t RENAME TO u", "OTHER"},
      {"ALTER TABLE t RENAME COLUMN a TO b, RENAME INDEX i TO j", "OTHER"},
      {"ALTER TABLE t CONVERT TO CHARACTER SET utf8mb4 COLLATE utf8mb4_0900_ai_ci", "OTHER"},
      {"ALTER TABLE t DROP PRIMARY KEY, ADD PRIMARY KEY (a, b)", "OTHER"},
      {"ALTER TABLE t ALTER COLUMN a SET DEFAULT 5, ALTER b DROP DEFAULT", "OTHER"},
      {"ALTER TABLE t ADD PARTITION (PARTITION p3 VALUES LESS THAN (2000))", "OTHER"},
      {"ALTER TABLE t PARTITION BY RANGE (YEAR(d)) (PARTITION p0 VALUES LESS THAN (1990), "
       "PARTITION p1 VALUES LESS THAN MAXVALUE)",
       "OTHER"},
      {"ALTER TABLE t", "OTHER"},
      {"CREATE TABLE t (id INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY, name VARCHAR(255) "
       "COLLATE utf8mb4_bin DEFAULT NULL COMMENT 'n', created TIMESTAMP(3) DEFAULT "
       "CURRENT_TIMESTAMP(3) ON UPDATE CURRENT_TIMESTAMP(3), price DECIMAL(10,2) DEFAULT -1.5, "
       "flags SET('a','b') DEFAULT 'a', g POINT NOT NULL SRID 4326, v INT AS (id + 1) VIRTUAL, "
       "KEY k (name(10)), UNIQUE KEY u (name), FULLTEXT KEY f (name), CONSTRAINT c CHECK (id > "
       "0), FOREIGN KEY (id) REFERENCES p (id)) ENGINE=InnoDB AUTO_INCREMENT=5 DEFAULT "
       "CHARSET=utf8mb4 COLLATE=utf8mb4_0900_ai_ci COMMENT='x' PARTITION BY HASH (id) "
       "PARTITIONS 4",
       "OTHER"},
      {"CREATE TABLE t2 LIKE t1", "OTHER"},
      {"CREATE TABLE t2 AS SELECT * FROM t1", "OTHER"},
      {"CREATE TEMPORARY TABLE t2 (a INT) SELECT * FROM t1", "OTHER"},
  });
}

// Each text is one statement even though BEGIN ... END bodies contain ';'. So a ';' inside a
// compound body does not end the text the way a top-level one does.
TEST(ParserTest, StoredPrograms) {
  ExpectAll({
      {"CREATE DEFINER=`root`@`localhost` PROCEDURE p(IN a INT, OUT b VARCHAR(10)) "
       "BEGIN DECLARE x INT DEFAULT 0; DECLARE CONTINUE HANDLER FOR NOT FOUND SET x = 1; "
       "lbl: WHILE x < 10 DO SET x = x + 1; IF x = 5 THEN LEAVE lbl; END IF; END WHILE lbl; "
       "SELECT x INTO b; END",
       "OTHER"},
      {"CREATE FUNCTION f(a INT) RETURNS INT DETERMINISTIC RETURN a + 1", "OTHER"},
      {"CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW SET NEW.a = NEW.a + 1", "OTHER"},
      {"CREATE DEFINER=CURRENT_USER TRIGGER tr AFTER UPDATE ON t FOR EACH ROW BEGIN INSERT "
       "INTO log VALUES (OLD.a); END",
       "OTHER"},
      {"CREATE EVENT e ON SCHEDULE EVERY 1 DAY STARTS CURRENT_TIMESTAMP DO DELETE FROM t",
       "OTHER"},
      {"DROP PROCEDURE IF EXISTS db.p", "OTHER"},
      {"CREATE AGGREGATE FUNCTION f RETURNS STRING SONAME 'f.so'", "OTHER"},
      {"CREATE FUNCTION IF NOT EXISTS f RETURNS INTEGER SONAME 'f.so'", "OTHER"},
      {"DROP TRIGGER tr", "OTHER"},
      {"ALTER EVENT e DISABLE", "OTHER"},
      {"CREATE PROCEDURE p() BEGIN DECLARE c CURSOR FOR SELECT a FROM t; OPEN c; FETCH c INTO "
       "x; CLOSE c; SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'x'; END",
       "OTHER"},
  });
}

// Markers are off on a new Parser. AllowParamMarkers(true) then holds for each later Parse on that
// parser, covering both the SELECT and the INSERT below.
TEST(ParserTest, ParamMarkersOnlyWhenAllowed) {
  Parser parser;
  const char* sql = "SELECT a FROM t WHERE b = ? LIMIT ?, ?";
  EXPECT_EQ(parser.Parse(sql), nullptr);
  parser.AllowParamMarkers(true);
  EXPECT_EQ(Describe(parser, sql), "SELECT t");
  EXPECT_EQ(Describe(parser, "INSERT INTO t VALUES (?, ?)"), "INSERT t");
}

// A TableExpr given only a name and qualifier still yields a name. The test therefore relies on
// its default kind being one NameOf accepts.
TEST(ParserTest, NameOf) {
  TableExpr table;
  table.name = "t";
  table.qualifier = "db";
  auto name = NameOf(table);
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(name->name, "t");
  EXPECT_EQ(name->qualifier, "db");
  // Once has_alias is set, NameOf reports the alias with an empty qualifier instead of the table's
  // own name.
  table.alias = "x";
  table.has_alias = true;
  name = NameOf(table);
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(name->name, "x");
  EXPECT_EQ(name->qualifier, "");
  // Derived tables and joins have no single name, so NameOf returns no value for them.
  TableExpr derived;
  derived.kind = TableExprKind::kDerived;
  EXPECT_FALSE(NameOf(derived).has_value());
  TableExpr join;
  join.kind = TableExprKind::kJoin;
  EXPECT_FALSE(NameOf(join).has_value());
}

// A single parser runs a three-table parse, a one-table parse, a failure and more parses. The
// checks show that each result reflects only its own text.
TEST(ParserTest, ResultsOfOneParseDoNotLeakIntoTheNext) {
  Parser parser;
  ASSERT_NE(parser.Parse("SELECT * FROM a, b, c"), nullptr);
  const Statement* stmt = parser.Parse("SELECT * FROM `x``y`");
  ASSERT_NE(stmt, nullptr);
  // One table, not four, shows the three tables of the previous parse were cleared. The name also
  // shows "``" inside backquotes collapses to one backquote.
  ASSERT_EQ(stmt->tables.size(), 1u);
  EXPECT_EQ(stmt->tables[0].name, "x`y");
  EXPECT_EQ(parser.Parse("SELECT FROM"), nullptr);
  // A failed Parse leaves a non-empty last_error(). The parse right after it must still succeed.
  EXPECT_FALSE(parser.last_error().empty());
  stmt = parser.Parse("SELECT * FROM `a``b`, `c``d` AS `e``f`");
  ASSERT_NE(stmt, nullptr);
  ASSERT_EQ(stmt->tables.size(), 2u);
  EXPECT_EQ(stmt->tables[0].name, "a`b");
  EXPECT_EQ(stmt->tables[1].name, "c`d");
  EXPECT_EQ(stmt->tables[1].alias, "e`f");
  stmt = parser.Parse("BEGIN");
  ASSERT_NE(stmt, nullptr);
  // A statement with no table clause comes back with an empty table list, not the last parse's
  // list.
  EXPECT_TRUE(stmt->tables.empty());
}

// Texts of about `bytes` bytes: `head`, then `item` (given its number) repeated with commas
// between, then `tail`.
template <typename Item>
std::string Repeated(size_t bytes, std::string_view head, Item item, std::string_view tail) {
  // Items are added until the text reaches `bytes`, so the result overshoots by at most one item
  // plus `tail`. With bytes 10, head "IN (", numbers and tail ")": 4, then "0" to 5, ",1" to 7,
  // ",2" to 9, ",3" to 11, then stop, giving "IN (0,1,2,3)". A head already at `bytes` gets no
  // items.
  std::string sql(head);
  for (int i = 0; sql.size() < bytes; ++i) {
    // A comma goes before every item but the first, so the list never starts or ends with one.
    if (i > 0) sql += ',';
    sql += item(i);
  }
  sql += tail;
  return sql;
}

TEST(ParserTest, LongStatementsParseInABoundedFootprint) {
  // Taking i % 1000 keeps every row short and of bounded size. For example, i = 1234 gives
  // "(234,'v234',861)".
  auto dense_row = [](int i) {
    std::string v = std::to_string(i % 1000);
    return "(" + v + ",'v" + v + "',861)";
  };
  auto number = [](int i) { return std::to_string(i); };
  auto statements = [&](size_t bytes) {
    // Each shape is paired with its expected description, and the list keeps the same order at
    // every size so footprints can be compared by index. The shapes are a long VALUES list, one
    // huge string literal, long IN lists in DELETE and in a WITH-prefixed UPDATE, and a long
    // skipped CREATE TABLE tail.
    return std::vector<std::pair<std::string, std::string>>{
        {Repeated(bytes, "INSERT INTO t1 VALUES ", dense_row, ""), "INSERT t1"},
        {"INSERT INTO `db`.`t``2` VALUES ('" + std::string(bytes, 'x') + "')", "INSERT db.t`2"},
        {Repeated(bytes, "DELETE FROM t3 WHERE id IN (", number, ")"), "DELETE t3"},
        {Repeated(bytes, "WITH c AS (SELECT 1) UPDATE t4 SET a = 1 WHERE id IN (", number, ")"),
         "UPDATE t4"},
        {Repeated(bytes, "CREATE TABLE t5 (a INT) garbage ", number, " ;"), "OTHER"},
    };
  };
  Parser parser;
  auto footprints = [&](size_t bytes) {
    std::vector<Parser::Footprint> out;
    for (const auto& [sql, want] : statements(bytes)) {
      // Describe runs first, so the footprint read next belongs to this statement. Only the first
      // 60 characters of the SQL go into a failure message.
      EXPECT_EQ(Describe(parser, sql), want) << sql.substr(0, 60) << "\n" << parser.last_error();
      out.push_back(parser.last_footprint());
    }
    return out;
  };
  // The second round of short ones: the first one's leftovers (a block of names) are kept.
  footprints(size_t{16} << 10);
  // This 16 KiB round is the one compared. It runs after an identical round so both it and the
  // large round start from the same retained state.
  std::vector<Parser::Footprint> small = footprints(size_t{16} << 10);
  std::vector<Parser::Footprint> large = footprints(size_t{6} << 20);
  // The large statements are about 384 times longer, yet they may not hold more tokens or bytes at
  // their peak than the small ones. So the scratch space must not grow with the length of these
  // statement shapes.
  for (size_t i = 0; i < small.size(); ++i) {
    EXPECT_LE(large[i].peak_tokens, small[i].peak_tokens) << "statement " << i;
    EXPECT_LE(large[i].peak_bytes, small[i].peak_bytes) << "statement " << i;
    // A fixed cap of 64 KiB on top of the relative check, for every shape.
    EXPECT_LE(large[i].peak_bytes, size_t{64} << 10) << "statement " << i;
  }
}

TEST(ParserTest, ScratchMemoryOfALongBacktrackingStretchIsGivenBack) {
  Parser parser;
  // A derived table may turn out not to be one, so its tokens are kept until it is read.
  std::string derived = Repeated(
      size_t{1} << 20, "SELECT * FROM (SELECT a FROM t WHERE a IN (", [](int i) { return std::to_string(i); },
      ")) AS d");
  EXPECT_EQ(Describe(parser, derived), "SELECT derived@d");
  // More than 100000 tokens held shows the long stretch really was kept at once. Without it, the
  // next check would prove nothing.
  EXPECT_GT(parser.last_footprint().peak_tokens, size_t{100000});
  // In TokenWindow::Reset, a token vector whose capacity went past kKeptCapacity is swapped for an
  // empty one. This short statement must then peak at no more than 64 KiB again.
  EXPECT_EQ(Describe(parser, "SELECT 1"), "SELECT dual");
  EXPECT_LE(parser.last_footprint().peak_bytes, size_t{64} << 10);
}

}  // namespace
}  // namespace quillon::sql

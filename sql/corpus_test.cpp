// Runs the parser over the statement corpus: every accepted statement parses, every rejected one fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/temp_dir.h"
#include "sql/parser.h"

namespace quillon::sql {
namespace {

// The blocks of a corpus file, without its leading description block.
std::vector<std::string> ReadCorpus(const std::string& name) {
  std::string text =
      quillon::testing::ReadFileToString(std::string(QUILLON_SOURCE_DIR) + "/testdata/sql/" + name);
  std::vector<std::string> blocks;
  const std::string separator = "\n----\n";
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    blocks.push_back(text.substr(start, end - start));
    start = end + separator.size();
  }
  if (!blocks.empty()) blocks.erase(blocks.begin());
  return blocks;
}

TEST(CorpusTest, RealWorldStatementsParse) {
  std::vector<std::string> statements = ReadCorpus("accepted.sql");
  ASSERT_GT(statements.size(), 100u);
  Parser parser;
  for (const std::string& sql : statements) {
    EXPECT_NE(parser.Parse(sql), nullptr) << sql << "\n" << parser.last_error();
  }
}

TEST(CorpusTest, StatementsMysql80RejectsFail) {
  std::vector<std::string> statements = ReadCorpus("rejected.sql");
  ASSERT_GT(statements.size(), 40u);
  Parser parser;
  for (const std::string& sql : statements) {
    EXPECT_EQ(parser.Parse(sql), nullptr) << sql;
  }
}

}  // namespace
}  // namespace quillon::sql

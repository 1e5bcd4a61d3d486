// Text columns compare case-insensitively and blind to trailing blanks, in every operator the
// program uses; LIKE takes * ? # and [..] as wildcards.
#include <gtest/gtest.h>

#include <cstring>

#include "database/engine.hpp"
#include "database/recordset.hpp"
#include "database/sqlite_functions.hpp"
#include "support/temp_dir.hpp"

namespace veldar::db {
namespace {

// One row of the LIKE table: the subject text, a pattern in the program's dialect, and whether
// like_match must accept it.
struct LikeCase {
  const char* value;
  const char* pattern;
  bool matches;
};

// Exists only to carry LikeCase rows through TestWithParam, so each row in Cases runs and reports
// as a test of its own.
class LikeMatch : public ::testing::TestWithParam<LikeCase> {};

TEST_P(LikeMatch, FollowsTheDialect) {
  const auto& c = GetParam();
  // Lengths come from strlen and are passed explicitly, so the empty-string rows hand like_match a
  // length of 0.
  EXPECT_EQ(like_match(c.value, static_cast<int>(std::strlen(c.value)), c.pattern,
                       static_cast<int>(std::strlen(c.pattern))),
            c.matches)
      << "'" << c.value << "' LIKE '" << c.pattern << "'";
}

// Rows to note: "SKP " against "SKP" shows trailing blanks ignored, "skpb" against "SKP*" shows
// case folded, "500" failing "50%" and "AXB" failing "A_B" show % and _ taken literally, "?" takes
// one character, "#" one digit, "[!0-9]" a non-digit. The empty pattern matches nothing here, and
// the long run of a's ending in b against "*a*a*a*a*a*c" must fail even though every star has many
// places to stop.
INSTANTIATE_TEST_SUITE_P(
    Cases, LikeMatch,
    ::testing::Values(LikeCase{"RAW ", "RAW*", true}, LikeCase{"RAWA", "RAW*", true},
                      LikeCase{"SKPF", "RAW*", false}, LikeCase{"SKP ", "SKP", true},
                      LikeCase{"skpb", "SKP*", true}, LikeCase{"Ch1 merged", "*MERGED*", true},
                      LikeCase{"MERGE", "*MERGED*", false}, LikeCase{"Merged_1", "Merged*", true},
                      LikeCase{"50%", "50%", true}, LikeCase{"500", "50%", false},
                      LikeCase{"A_B", "A_B", true}, LikeCase{"AXB", "A_B", false},
                      LikeCase{"AXB", "A?B", true}, LikeCase{"A12", "A##", true},
                      LikeCase{"A1X", "A##", false}, LikeCase{"L7", "L[0-9]", true},
                      LikeCase{"LX", "L[!0-9]", true}, LikeCase{"L5", "L[!0-9]", false},
                      LikeCase{"", "*", true}, LikeCase{"abc", "", false},
                      LikeCase{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*c", false},
                      LikeCase{"x.raw", "*.RAW", true}));

// Two texts and the sign compare_text must give for a against b: -1, 0 or 1.
struct CompareCase {
  const char* a;
  const char* b;
  int sign;
};

TEST(CompareText, CaseAndTrailingBlanksDoNotCount) {
  // Worked rows: "    " equals "" once trailing blanks go, but " L1" sorts before "L1" because a
  // leading blank still counts; "l10" is above "L1" since after folding "L1" is a prefix of it,
  // and "RAWA" is above "raw " the same way.
  const CompareCase cases[] = {{"RAW ", "RAW", 0},   {"raw", "RAW", 0},  {"L1", "L1    ", 0},
                               {"    ", "", 0},      {"L1", "L2", -1},   {"l10", "L1", 1},
                               {" L1", "L1", -1},    {"SKP", "RAW", 1},  {"RAWA", "raw ", 1}};
  for (const auto& c : cases) {
    const int r = compare_text(c.a, static_cast<int>(std::strlen(c.a)), c.b,
                               static_cast<int>(std::strlen(c.b)));
    // Reduces any magnitude to -1, 0 or 1, so only the direction of compare_text's result is
    // tested.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << "'" << c.a << "' vs '" << c.b << "'";
  }
}

// Gives each test a new database in a temporary directory with five Readings rows: SurveyLine
// padded with blanks and indexed, Mask_U mixing case and all-blank values.
class TextColumns : public ::testing::Test {
 protected:
  void SetUp() override {
    // dir is declared before db, so the database is destroyed before its directory.
    db = Database::create(dir.file("t.mdb"));
    db.execute("CREATE TABLE [Readings] (ID LONG, SurveyLine TEXT(32), Mask_U TEXT(4))");
    db.execute("CREATE INDEX [LineIndex] ON [Readings](SurveyLine)");
    const char* lines[] = {"L1", "l1", "L2", "L10", "L1"};
    const char* masks[] = {"RAW ", "    ", "SKP ", "raw ", "SKPA"};
    for (int i = 0; i < 5; ++i) {
      std::string padded = lines[i];
      // Every stored SurveyLine carries blanks up to the column width, while the queries below
      // compare it against unpadded literals.
      padded.resize(32, ' ');
      db.execute("INSERT INTO [Readings] (ID, SurveyLine, Mask_U) VALUES (?, ?, ?)",
                 {i + 1, padded, masks[i]});
    }
  }
  // Wraps a WHERE clause in COUNT(ID) and returns the result as an integer; params bind to the ?
  // placeholders in order.
  long long count(const std::string& where, const std::vector<Value>& params = {}) {
    return db.scalar("SELECT COUNT(ID) AS Num FROM [Readings] WHERE " + where, params).as_int();
  }
  veldar::testing::TempDir dir;
  Database db;
};

TEST_F(TextColumns, EveryOperatorUsesTheCollation) {
  // Rows 1, 2 and 5 ("L1", "l1", "L1") all match the unpadded literal.
  EXPECT_EQ(count("SurveyLine = 'L1'"), 3);
  EXPECT_EQ(count("SurveyLine = ?", {"l1"}), 3);
  EXPECT_EQ(count("SurveyLine <> 'L1'"), 2);
  EXPECT_EQ(count("SurveyLine IN ('L2', 'l10')"), 2);
  // Only L2 and L10 are above 'L1': L10 extends the same prefix, and the three L1 rows are equal,
  // not greater.
  EXPECT_EQ(count("SurveyLine > 'L1'"), 2);
  // Row 2's all-blank mask equals the blank literal, so four of five rows remain.
  EXPECT_EQ(count("Mask_U > '    '"), 4);
  // Both 'RAW ' and 'raw ' equal 'RAW'.
  EXPECT_EQ(count("Mask_U = 'RAW'"), 2);
  EXPECT_EQ(count("trim(Mask_U) <> ''"), 4);
  EXPECT_EQ(count("Mask_U LIKE 'SKP*'"), 2);
  // NOT LIKE must give exactly the complement of the two SKP rows.
  EXPECT_EQ(count("NOT Mask_U LIKE 'SKP*'"), 3);
  // The subquery yields row 5's padded "L1", which IN then matches against all three L1 rows.
  EXPECT_EQ(count("SurveyLine IN (SELECT SurveyLine FROM [Readings] WHERE Mask_U = 'SKPA')"), 3);
}

// DISTINCT must fold the five rows into three groups, ordered L1, L10, L2 because comparison runs
// character by character.
TEST_F(TextColumns, DistinctAndOrderByFoldCaseAndBlanks) {
  Recordset rs = db.open_recordset("SELECT DISTINCT SurveyLine FROM [Readings] ORDER BY SurveyLine",
                                   RecordsetKind::Snapshot);
  std::vector<std::string> seen;
  for (; !rs.eof(); rs.move_next()) {
    std::string s = rs.field("SurveyLine").as_text();
    // Cutting at the first blank drops the padding; seen[0] is not checked because its case
    // depends on which row DISTINCT keeps.
    seen.push_back(s.substr(0, s.find(' ')));
  }
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1], "L10");
  EXPECT_EQ(seen[2], "L2");
}

TEST_F(TextColumns, InstrAndCstr) {
  db.execute("CREATE TABLE [Files] (ID LONG, SurveyFile TEXT(255), Value SINGLE)");
  db.execute("INSERT INTO [Files] VALUES (1, '/data/Line7.RAW', 0.1)");
  // The search text is lower case and the stored path is not, so Instr must compare
  // case-insensitively.
  EXPECT_EQ(db.scalar("SELECT ID FROM [Files] WHERE Instr(SurveyFile,'line7.raw')>0;").as_int(), 1);
  EXPECT_EQ(db.scalar("SELECT Instr(SurveyFile,'zzz') FROM [Files]").as_int(), 0);
  // Starting at position 8 skips the 'L' at position 7 of '/data/Line7.RAW', and "ine7.RAW" holds
  // no 'l', so the result is 0.
  EXPECT_EQ(db.scalar("SELECT Instr(8, SurveyFile,'l') FROM [Files]").as_int(), 0);
  // The SINGLE 0.1 must convert as "0.1", not as the longer digits of the float widened to double.
  EXPECT_EQ(db.scalar("SELECT Cstr(Value) FROM [Files]").as_text(), "0.1");
  EXPECT_EQ(db.scalar("SELECT Cstr(ID) FROM [Files]").as_text(), "1");
}

}  // namespace
}  // namespace veldar::db

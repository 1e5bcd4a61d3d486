/*
 * Tests the line-number checks and line edits of the review code against a ReviewDatabase fixture
 * that holds lines L1 and L2. check_line validates a new number and asks whether to append to an
 * existing line, and store_line then renames, merges or rewrites the header. rows_on counts a
 * line's rows in each line-carrying table, so each test can verify that a change reached every
 * table and left the other line alone. ScriptedInteraction hands out queued answers in order and
 * records messages and questions, so answers must be queued before the calls that ask.
 */
#include "review/line_edit.hpp"

#include <gtest/gtest.h>

#include "import/import_driver.hpp"
#include "review/review_fixture.hpp"

namespace veldar::review {
namespace {

using testing::padded_line;
using testing::ReviewDatabase;
using veldar::testing::ScriptedInteraction;

// Exact prompt text; ExistingLineAsksToAppend expects it once for each question actually asked.
const std::string kAppendQuestion =
    "That line number already exists in the database, do you wish to append data to this line?";

// Lines L1 and L2 in the Line List, with a header block, a reading block, readings and a
// station each.
class LineEdit : public ::testing::Test {
 protected:
  // Each line's header block and reading block share one ID, and the two readings get IDs 2*id-1
  // and 2*id (L1: 1, 2; L2: 3, 4), so no two rows in a table share an ID.
  void SetUp() override {
    add_line(1, "L1", "Smith", "J100");
    add_line(2, "L2", "Jones", "J200");
    long long id = 1;
    for (const char* line : {"L1", "L2"}) {
      f.db.execute("INSERT INTO [Header Block Table] (ID, SurveyLine, Operator) VALUES (?, ?, ?)",
                   {id, std::string(line), std::string("op")});
      f.db.execute("INSERT INTO [Readings Block Table] (ID, HeaderID, SurveyLine) VALUES (?, ?, ?)",
                   {id, id, padded_line(line)});
      f.add_station(id, line, 100);
      f.add_reading({2 * id - 1, line, 100, "Ch1", {1}, {0}});
      f.add_reading({2 * id, line, 100, "Ch2", {1}, {0}});
      ++id;
    }
  }

  void add_line(long long id, const std::string& line, const std::string& op,
                const std::string& job) {
    f.db.execute(
        "INSERT INTO [Line List Table] (ID, Line, Operator, JobNumber) VALUES (?, ?, ?, ?)",
        {id, line, op, job});
  }

  // Rows of each line-carrying table on a line.
  std::vector<long long> rows_on(const std::string& line) {
    // Counts follow the table order below, so {1, 1, 1, 2, 1} means one row in each table and two
    // readings.
    std::vector<long long> n;
    for (const char* table : {"[Line List Table]", "[Header Block Table]", "[Readings Block Table]",
                              "[Readings Data Table]", "[Station Data Table]"}) {
      // The Line List keys by Line, while every other table keys by SurveyLine.
      const char* column = std::string(table) == "[Line List Table]" ? "Line" : "SurveyLine";
      n.push_back(f.db.scalar(std::string("SELECT COUNT(ID) AS N FROM ") + table + " WHERE " +
                                  column + " = ?",
                              {line})
                      .as_int());
    }
    return n;
  }

  ReviewDatabase f;
  ScriptedInteraction ui;
};

TEST_F(LineEdit, CheckRefusesBlankAndLongNumbers) {
  struct Case {
    const char* line;
    const char* message;
  };
  // An all-blank number counts as blank, and a 17-character number is one over the limit.
  const Case cases[] = {{"", "You cannot use a blank line number"},
                        {"   ", "You cannot use a blank line number"},
                        {"L2345678901234567",
                         "You cannot use a line number with more than 16 "
                         "characters"}};
  for (const Case& c : cases) {
    for (LineMode mode : {LineMode::Import, LineMode::Edit}) {
      // A fresh interaction per case, so the messages checked come from that one call, in both
      // modes.
      ScriptedInteraction quiet;
      EXPECT_FALSE(check_line(f.db, quiet, mode, c.line, "L1").ok) << c.line;
      EXPECT_EQ(quiet.messages(), std::vector<std::string>{c.message}) << c.line;
    }
  }
  // Sixteen characters, with blanks around them, pass.
  EXPECT_TRUE(check_line(f.db, ui, LineMode::Edit, " L234567890123456 ", "L1").ok);
}

TEST_F(LineEdit, ExistingLineAsksToAppend) {
  // Import mode always asks; edit mode only when the number changes other than in case.
  ui.answer(Answer::No).answer(Answer::Yes).answer(Answer::Yes);
  EXPECT_FALSE(check_line(f.db, ui, LineMode::Import, "L1").ok);
  const LineCheck imported = check_line(f.db, ui, LineMode::Import, "l1");
  EXPECT_TRUE(imported.ok && imported.append);
  const LineCheck same = check_line(f.db, ui, LineMode::Edit, "l1", "L1");
  EXPECT_TRUE(same.ok);
  EXPECT_FALSE(same.append);
  const LineCheck other = check_line(f.db, ui, LineMode::Edit, "L2", "L1");
  EXPECT_TRUE(other.ok && other.append);
  const LineCheck fresh = check_line(f.db, ui, LineMode::Edit, "L3", "L1");
  EXPECT_TRUE(fresh.ok);
  EXPECT_FALSE(fresh.append);
  EXPECT_EQ(ui.texts("yes_no"), std::vector<std::string>(3, kAppendQuestion));
}

TEST_F(LineEdit, ImportCheckKeepsItsBehaviour) {
  // check_import_line reports the append choice through its out-parameter and shares check_line's
  // blank-number message.
  bool append = false;
  import::LineHeaderValues v{"L1", "op", "job"};
  ui.answer(Answer::Yes);
  EXPECT_TRUE(import::check_import_line(f.db, v, ui, append));
  EXPECT_TRUE(append);
  v.line = "";
  EXPECT_FALSE(import::check_import_line(f.db, v, ui, append));
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"You cannot use a blank line number"});
}

TEST_F(LineEdit, RenameWithAQuoteReachesEveryTable) {
  // The apostrophe checks that the rename reaches every table, and load_line finds the line again
  // when given "o'neil" in lower case.
  const LineHeader edited{"O'Neil", "Brown", "J300"};
  ASSERT_TRUE(check_line(f.db, ui, LineMode::Edit, edited.line, "L1").ok);
  const LineEditResult r = store_line(f.db, ui, "L1", edited, false);
  EXPECT_TRUE(r.stored);
  EXPECT_TRUE(r.renamed);
  EXPECT_EQ(r.line, "O'Neil");
  EXPECT_EQ(rows_on("O'Neil"), (std::vector<long long>{1, 1, 1, 2, 1}));
  EXPECT_EQ(rows_on("L1"), (std::vector<long long>{0, 0, 0, 0, 0}));
  EXPECT_EQ(rows_on("L2"), (std::vector<long long>{1, 1, 1, 2, 1}));
  EXPECT_EQ(load_line(f.db, "o'neil"), edited);
  EXPECT_EQ(line_list(f.db), (std::vector<std::string>{"L2", "O'Neil"}));
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(LineEdit, AppendingMergesIntoTheExistingLine) {
  // Both lines have station 100; only L1 has station 200.
  f.add_station(3, "L1", 200);
  // Every station row now has 2 repeats. After the merge, station 100 holds 2 + 2 = 4, and station
  // 200, only on L1, keeps 2.
  f.db.execute("UPDATE [Station Data Table] SET NumberRepeats = 2");
  ui.answer(Answer::Yes);
  const LineCheck check = check_line(f.db, ui, LineMode::Edit, "L2", "L1");
  ASSERT_TRUE(check.ok && check.append);
  // With append set, the operator and job texts passed in are not used. L1's Line List row goes
  // away, and L2 ends with 2 header blocks, 2 reading blocks, 4 readings and 2 stations.
  const LineEditResult r = store_line(f.db, ui, "L1", {"L2", "ignored", "ignored"}, true);
  EXPECT_TRUE(r.stored);
  // One station row per position, holding the repeats of both lines.
  EXPECT_EQ(rows_on("L2"), (std::vector<long long>{1, 2, 2, 4, 2}));
  EXPECT_EQ(f.db.scalar("SELECT NumberRepeats FROM [Station Data Table] WHERE Station = 100")
                .as_int(),
            4);
  EXPECT_EQ(f.db.scalar("SELECT NumberRepeats FROM [Station Data Table] WHERE Station = 200")
                .as_int(),
            2);
  EXPECT_EQ(line_list(f.db), std::vector<std::string>{"L2"});
  // The line appended to keeps its own header.
  EXPECT_EQ(load_line(f.db, "L2"), (LineHeader{"L2", "Jones", "J200"}));
}

TEST_F(LineEdit, HeaderOnlyEditAndBlankFields) {
  // The number is unchanged, so only the header fields are rewritten, and the blank or empty texts
  // are each stored as one blank.
  const LineEditResult r = store_line(f.db, ui, "L1", {"L1", "  ", ""}, false);
  EXPECT_TRUE(r.stored);
  EXPECT_FALSE(r.renamed);
  // Empty texts are stored as one blank.
  EXPECT_EQ(f.db.scalar("SELECT Operator FROM [Line List Table] WHERE ID = 1").as_text(), " ");
  EXPECT_EQ(f.db.scalar("SELECT JobNumber FROM [Line List Table] WHERE ID = 1").as_text(), " ");
  EXPECT_EQ(rows_on("L1"), (std::vector<long long>{1, 1, 1, 2, 1}));
}

TEST_F(LineEdit, MissingLineIsReported) {
  // An unknown old number stores nothing, reports the old number and leaves the Line List
  // unchanged.
  const LineEditResult r = store_line(f.db, ui, "L9", {"L10", "a", "b"}, false);
  EXPECT_FALSE(r.stored);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Line : L9 could not be located in database"});
  EXPECT_EQ(line_list(f.db), (std::vector<std::string>{"L1", "L2"}));
}

TEST_F(LineEdit, EmptyTablesAreLeftAlone) {
  // With no readings or header blocks, the rename still succeeds and moves the remaining rows.
  f.db.execute("DELETE FROM [Readings Data Table]");
  f.db.execute("DELETE FROM [Header Block Table]");
  const LineEditResult r = store_line(f.db, ui, "L1", {"L7", "a", "b"}, false);
  EXPECT_TRUE(r.stored);
  EXPECT_EQ(rows_on("L7"), (std::vector<long long>{1, 0, 1, 0, 1}));
}

}  // namespace
}  // namespace veldar::review

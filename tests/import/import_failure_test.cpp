// A store pass whose database fails under it: a full disk, an engine that rolls the whole
// transaction back, a statement refused inside a block, a commit that fails. The pass ends with
// the engine's message, the process goes on, and the file holds whole blocks or none.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

#include "database/engine.hpp"
#include "import/channel_identification.hpp"
#include "import/import_driver.hpp"
#include "support/scripted_interaction.hpp"
#include "support/temp_dir.hpp"
#include "survey/header_store.hpp"

namespace veldar::import {
namespace {

using veldar::testing::ScriptedInteraction;

const std::string kExamples = std::string(VELDAR_TEST_DATA) + "/../../examples/";
const std::string kRolledBack = "\nThe import was rolled back: nothing of this file was stored";

// SQL run on a connection of its own, as another program would change the file.
void exec_raw(const std::string& path, const std::string& sql) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(rc, SQLITE_OK) << (error != nullptr ? error : "");
  sqlite3_free(error);
  sqlite3_close(raw);
}

class ImportFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    db_path = dir.file("survey" + std::to_string(++surveys) + ".mdb");
    const std::string cmd = std::string(VELDAR_CLI) + " create '" + db_path + "' --header '" +
                            kExamples + "survey.emh' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    db = db::Database::open(db_path);
    survey::HeaderFlags flags;
    survey::load_header(db, header, flags);
  }

  // Scans and stores `file` with the form's proposals; the person confirms the line as shown.
  int import(const std::string& file, ScriptedInteraction& ui, std::vector<int> map = {}) {
    driver = std::make_unique<ImportDriver>(ui, policies);
    if (driver->select_file(file) < 0) return -2;
    TranslationTable form(driver->import_state().inputs, header.channels, policies, ui);
    if (!form.load()) return -2;
    while (form.next_enabled()) form.next();
    return driver->store(file, db, header, map.empty() ? form.channel_map() : map,
                         [](const LineHeaderValues& shown, bool&) {
                           return std::optional<LineHeaderValues>(shown);
                         });
  }

  long long count(const std::string& table) {
    return db.scalar("SELECT COUNT(*) FROM [" + table + "]").as_int();
  }

  // The file is sound and every reading block has its readings, and no more.
  void expect_whole_blocks() {
    EXPECT_EQ(db.scalar("PRAGMA integrity_check").as_text(), "ok");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [Readings Block Table] WHERE ID NOT IN "
                        "(SELECT ReadingID FROM [Readings Data Table])")
                  .as_int(),
              0);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [Readings Data Table] WHERE ReadingID NOT IN "
                        "(SELECT ID FROM [Readings Block Table])")
                  .as_int(),
              0);
  }

  veldar::testing::TempDir dir;
  std::string db_path;
  db::Database db;
  survey::SurveyHeader header;
  ChangePolicies policies;
  std::unique_ptr<ImportDriver> driver;
  int surveys = 0;
};

TEST_F(ImportFailure, TheEnginesErrorEndsThePassAndLeavesWholeBlocksOrNone) {
  // Block 0030 of the example is its 28th data block; blocks 0002 to 0029 hold 27 readings, the
  // operator having flagged block 0021.
  // Whether the blocks before the fault stay: the engine decides on a full disk whether it rolls
  // back the statement or the whole transaction.
  enum class Kept { None, Earlier, AsTheEngineDecides };
  const struct {
    const char* name;
    std::function<void(db::Database& db, const std::string& path)> arm;
    Kept kept;
    std::string fatal;  // when nothing is kept, with kRolledBack
  } cases[] = {
      {"disk full",
       [](db::Database& survey, const std::string&) {
         // The pass needs about ten more pages than the new survey's.
         const long long pages = survey.scalar("PRAGMA page_count").as_int();
         survey.execute("PRAGMA max_page_count = " + std::to_string(pages + 3));
       },
       Kept::AsTheEngineDecides,
       "An error occurred while storing the GDP data : database or disk is full"},
      {"the engine rolls the transaction back",
       [](db::Database&, const std::string& path) {
         exec_raw(path,
                  "CREATE TRIGGER fault BEFORE INSERT ON [Readings Block Table] "
                  "WHEN NEW.BlockNumber = 30 BEGIN SELECT RAISE(ROLLBACK, 'engine gave up'); END");
       },
       Kept::None, "An error occurred while storing the GDP data : engine gave up"},
      {"a statement of a block is refused",
       [](db::Database&, const std::string& path) {
         exec_raw(path,
                  "CREATE TRIGGER fault BEFORE INSERT ON [Readings Data Table] "
                  "WHEN NEW.BlockNumber = 30 BEGIN SELECT RAISE(ABORT, 'refused'); END");
       },
       Kept::Earlier, "An error occurred while storing the GDP data : refused"},
      {"the commit fails",
       [](db::Database& survey, const std::string& path) {
         // A deferred constraint is checked only at the commit, which then fails and leaves the
         // transaction open.
         exec_raw(path,
                  "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                  "CREATE TABLE child (p INTEGER REFERENCES parent (id) DEFERRABLE INITIALLY "
                  "DEFERRED);"
                  "CREATE TRIGGER fault AFTER INSERT ON [Readings Data Table] "
                  "WHEN NEW.BlockNumber = 30 BEGIN INSERT INTO child VALUES (1); END");
         survey.execute("PRAGMA foreign_keys = ON");
       },
       Kept::None, "An error occurred while storing the GDP data : FOREIGN KEY constraint failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.arm(db, db_path);
    ScriptedInteraction ui;
    EXPECT_EQ(import(kExamples + "line_10000n.raw", ui), -1);
    const bool none_kept = c.kept == Kept::None || (c.kept == Kept::AsTheEngineDecides &&
                                                    driver->fatal_text() == c.fatal + kRolledBack);
    const std::string fatal = none_kept ? c.fatal + kRolledBack : c.fatal;
    EXPECT_EQ(driver->fatal_text(), fatal);
    ASSERT_FALSE(ui.messages().empty());
    EXPECT_EQ(ui.messages().back(), fatal);
    const long long failed_at = driver->import_state().counters.data_count;
    EXPECT_GT(failed_at, 0);  // it failed in mid-file
    EXPECT_FALSE(db.in_transaction());
    expect_whole_blocks();
    if (c.kept == Kept::Earlier) {
      EXPECT_EQ(count("Readings Data Table"), 27);
      EXPECT_EQ(db.scalar("SELECT MAX(BlockNumber) FROM [Readings Data Table]").as_int(), 29);
    }
    if (!none_kept) {
      // The data blocks stored before the failing one, each with its one reading.
      EXPECT_GT(count("Readings Data Table"), 0);
      EXPECT_LE(count("Readings Data Table"), failed_at);
      EXPECT_EQ(count("Header Block Table"), 1);
      EXPECT_EQ(count("Line List Table"), 1);
    } else {
      for (const char* table :
           {"Readings Data Table", "Readings Block Table", "Header Block Table",
            "Header Data Table", "Station Data Table", "Line List Table", "Survey Data Files"}) {
        EXPECT_EQ(count(table), 0) << table;
      }
      // Nothing of the failed pass stands in the way of storing the file once the fault is gone.
      db.close();
      exec_raw(db_path, "DROP TRIGGER IF EXISTS fault");
      db = db::Database::open(db_path);
      ScriptedInteraction again;
      EXPECT_EQ(import(kExamples + "line_10000n.raw", again), 0);
      EXPECT_EQ(count("Readings Data Table"), 58);
      expect_whole_blocks();
    }
  }
}

// The example with an antenna delay of 5 us against the definitions' 3 us, stored as a new
// channel: a definition made for data that are then undone leaves the header as well.
TEST_F(ImportFailure, ADefinitionMadeForUndoneDataIsNotKept) {
  std::ifstream in(kExamples + "line_10000n.raw", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string from = "TxDly:      0 us AntDly:       3";
  text.replace(text.find(from), from.size(), "TxDly:      0 us AntDly:       5");
  const std::string file = dir.file("rx5.raw");
  std::ofstream(file, std::ios::binary) << text;

  const struct {
    const char* name;
    const char* trigger;
    std::string fatal;
  } cases[] = {
      {"its block undone",
       "CREATE TRIGGER fault BEFORE INSERT ON [Readings Data Table] BEGIN "
       "SELECT RAISE(ABORT, 'refused'); END",
       "An error occurred while storing the GDP data : refused"},
      {"the whole pass undone",
       "CREATE TRIGGER fault BEFORE INSERT ON [Readings Data Table] WHEN NEW.BlockNumber = 30 "
       "BEGIN SELECT RAISE(ROLLBACK, 'engine gave up'); END",
       "An error occurred while storing the GDP data : engine gave up" + kRolledBack},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    exec_raw(db_path, c.trigger);
    ScriptedInteraction ui;
    ui.answer_input("2");  // the Rx delay changed: a new channel
    ui.answer_input("Z_16Hz_rx5");
    EXPECT_EQ(import(file, ui, {1, 0}), -1);
    EXPECT_EQ(driver->fatal_text(), c.fatal);
    EXPECT_EQ(ui.unused_answers(), 0u);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM [Antenna Data Table] WHERE SurveyAntName = "
                        "'Z_16Hz_rx5'")
                  .as_int(),
              0);
    EXPECT_TRUE(
        std::none_of(header.channels.begin(), header.channels.end(),
                     [](const survey::ChannelDefinition& d) { return d.name == "Z_16Hz_rx5"; }));
    EXPECT_EQ(survey::defined_channel_count(header.channels), 2);
  }
}

}  // namespace
}  // namespace veldar::import

// What an import leaves beside its data, repaired on opening: the survey dates against the
// stored reading blocks, and the header file against the stored header.
#include "app/core/import_completion.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "support/scripted_interaction.hpp"
#include "support/temp_dir.hpp"

namespace veldar::app {
namespace {

using veldar::testing::ScriptedInteraction;
namespace fs = std::filesystem;

std::string text_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The line of a header file that starts with `label`, or empty.
std::string header_line(const std::string& path, const std::string& label) {
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(label, 0) == 0) return line;
  }
  return {};
}

class ImportRepair : public ::testing::Test {
 protected:
  // The example survey (dates 12/07/2004 to 23/07/2004) with its line of 15/07/2004 imported
  // through veldar-cli, as a person does it.
  void SetUp() override {
    const std::string root = "survey" + std::to_string(++surveys);
    db_path = dir.file(root + ".mdb");
    emh_path = dir.file(root + ".emh");
    const std::string cli = std::string(VELDAR_CLI);
    const std::string examples = VELDAR_EXAMPLES;
    ASSERT_EQ(std::system((cli + " create '" + db_path + "' --header '" + examples +
                           "/survey.emh' >/dev/null 2>&1")
                              .c_str()),
              0);
    ASSERT_EQ(std::system((cli + " import '" + db_path + "' '" + examples +
                           "/line_10000n.raw' --auto-map --job OG433 >/dev/null 2>&1")
                              .c_str()),
              0);
    ASSERT_TRUE(fs::exists(emh_path));
  }

  // Opens the database as the program has it after opening: the survey loaded.
  void open() {
    db = db::Database::open(db_path);
    services.load_survey(db);
    state.database_path = db_path;
    state.header_path = emh_path;
    state.changes_pending = false;
  }

  std::string stored(const char* column) {
    return db.scalar(std::string("SELECT ") + column + " FROM [Survey Header]").as_text();
  }

  veldar::testing::TempDir dir;
  std::string db_path, emh_path;
  ScriptedInteraction ui;
  CoreServices services{ui};
  ProgramState state;
  db::Database db;
  int surveys = 0;
};

TEST_F(ImportRepair, AnUpToDateSurveyIsLeftAlone) {
  const std::string before = text_of(emh_path);
  const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  fs::last_write_time(emh_path, long_ago);
  open();
  EXPECT_FALSE(repair_import_bookkeeping(db, services, state, ui));
  EXPECT_EQ(fs::last_write_time(emh_path), long_ago);
  EXPECT_EQ(text_of(emh_path), before);
  EXPECT_EQ(stored("SurveyStart"), "2004-07-12 00:00:00");
  EXPECT_EQ(stored("SurveyFinish"), "2004-07-23 00:00:00");
  EXPECT_FALSE(state.changes_pending);
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(ImportRepair, StaleDatesAndHeaderFilesAreRepaired) {
  // What a crash left behind, each made on the imported survey before it is opened.
  const struct {
    const char* name;
    std::function<void(const std::string& db_path, const std::string& emh_path)> leave;
    const char* start;  // the stored dates afterwards
    const char* finish;
  } cases[] = {
      {"dates that miss the stored readings (a crash before the header was stored)",
       [](const std::string& survey_path, const std::string&) {
         db::Database d = db::Database::open(survey_path);
         d.execute(
             "UPDATE [Survey Header] SET SurveyStart = '2004-07-16 00:00:00', "
             "SurveyFinish = '2004-07-21 00:00:00'");
       },
       "2004-07-15 00:00:00", "2004-07-21 00:00:00"},
      {"no header file (a crash before it was written)",
       [](const std::string&, const std::string& header_file) { fs::remove(header_file); },
       "2004-07-12 00:00:00", "2004-07-23 00:00:00"},
      {"a header file from before the import (another job number)",
       [](const std::string&, const std::string& header_file) {
         std::string text = text_of(header_file);
         const std::string job = "OG433";
         text.replace(text.find(job), job.size(), "OG432");
         std::ofstream(header_file, std::ios::binary) << text;
       },
       "2004-07-12 00:00:00", "2004-07-23 00:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.leave(db_path, emh_path);
    open();
    EXPECT_TRUE(repair_import_bookkeeping(db, services, state, ui));
    EXPECT_EQ(stored("SurveyStart"), c.start);
    EXPECT_EQ(stored("SurveyFinish"), c.finish);
    EXPECT_EQ(to_iso(services.header().start_date), c.start);
    EXPECT_EQ(to_iso(services.header().finish_date), c.finish);
    // The header file shows the stored header.
    EXPECT_EQ(header_line(emh_path, " Survey Start Date"),
              " Survey Start Date          : " + format_dd_mm_yyyy(*from_iso(c.start)));
    EXPECT_EQ(header_line(emh_path, " Survey Finish Date"),
              " Survey Finish Date         : " + format_dd_mm_yyyy(*from_iso(c.finish)));
    EXPECT_EQ(header_line(emh_path, " Survey Job Number"), " Survey Job Number          : OG433");
    EXPECT_TRUE(ui.messages().empty());
    // Repaired once: a second opening finds nothing to do.
    EXPECT_FALSE(repair_import_bookkeeping(db, services, state, ui));
    db.close();
  }
}

}  // namespace
}  // namespace veldar::app

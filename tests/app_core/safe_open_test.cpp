// Opening never destroys a file: a crashed writer's journal, another program's write-ahead log,
// a file being written by another program, and failures after the file was opened.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/core/survey_session.hpp"
#include "database/lifecycle.hpp"
#include "database/schema.hpp"
#include "support/scripted_interaction.hpp"
#include "support/temp_dir.hpp"

namespace veldar::app {
namespace {

using veldar::testing::ScriptedInteraction;
using veldar::testing::TempDir;
namespace fs = std::filesystem;

// The message the session gives when another connection holds a write transaction on the file.
const char* const kInUse = "The database is in use by another program";

// Counts rows through a read-only handle, so checking a file after a test does not open it for
// writing.
long long lines_in(const std::string& path) {
  db::Database db = db::Database::open_read_only(path);
  return db.scalar("SELECT COUNT(*) FROM [Line List Table]").as_int();
}

// Inserts one row whose Line is "L" followed by the id, for example 7 gives "L7".
void add_line(db::Database& db, int id) {
  db.execute("INSERT INTO [Line List Table] (ID, Line) VALUES (?, ?)",
             {id, "L" + std::to_string(id)});
}

// A writer that dies half-way through a transaction large enough to have written pages into the
// file: its journal is hot.
void leave_hot_journal(const std::string& path) {
  // The writer runs in a forked child so that it can die with its transaction open; the parent's
  // own handles are never involved.
  const pid_t child = fork();
  if (child == 0) {
    db::Database db = db::Database::open(path);
    // With a cache of only two pages, SQLite must spill changed pages into the database file
    // before commit, which is what makes the journal hot rather than merely present.
    db.execute("PRAGMA cache_size = 2");
    // BEGIN IMMEDIATE takes the write lock at once, so every insert below belongs to one
    // uncommitted transaction.
    db.execute("BEGIN IMMEDIATE");
    // Rows 100 to 2999, that is 2900 rows, far more than two pages hold, so pages are spilled.
    for (int i = 100; i < 3000; ++i) add_line(db, i);
    // _exit ends the child without running destructors, so the Database is never closed and
    // neither commit nor rollback happens.
    _exit(0);
  }
  int status = 0;
  // Waiting for the child means the journal is on disk before the caller checks for it.
  waitpid(child, &status, 0);
}

// Members are built in declaration order, so session is declared last and is built after the view
// and services it is given.
class SafeOpen : public ::testing::Test {
 protected:
  // EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
  // returning void; the handle closes at return, so the rows are committed before any test opens
  // the file.
  std::string make_survey(const std::string& name, int lines) {
    ScriptedInteraction quiet;
    const std::string path = dir.file(name);
    EXPECT_TRUE(db::create_database(path, quiet).ok);
    db::Database db = db::Database::open(path);
    for (int i = 1; i <= lines; ++i) add_line(db, i);
    return path;
  }
  TempDir dir;
  NoShellView view;
  SurveyServices services;
  ProgramState state;
  ScriptedInteraction ui;
  SurveySession session{view, services, "Station"};
};

// The 3 committed lines survive and the 2900 uncommitted ones do not, both in the reopened file
// and in the backup taken while opening.
TEST_F(SafeOpen, AfterACrashTheBackupHoldsTheLastCommitOnly) {
  const std::string path = make_survey("crash.mdb", 3);
  leave_hot_journal(path);
  ASSERT_TRUE(fs::exists(path + "-journal"));

  session.open_database(state, ui, path);
  // gtest evaluates the streamed text only when the check fails, so front() is called only when
  // there is a message.
  EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
  ASSERT_TRUE(state.database_open);
  EXPECT_EQ(session.database().scalar("SELECT COUNT(*) FROM [Line List Table]").as_int(), 3);
  session.close_database(state, ui);

  // The backup sits beside the survey with the same stem and a .bak extension.
  db::Database backup = db::Database::open_read_only(dir.file("crash.bak"));
  EXPECT_EQ(backup.integrity_check(), "ok");
  EXPECT_EQ(backup.scalar("SELECT COUNT(*) FROM [Line List Table]").as_int(), 3);
}

// Answering Yes accepts the overwrite question; the new survey starts empty and the crashed one,
// recovered to its 3 lines, becomes job.bak.
TEST_F(SafeOpen, ANewSurveyOverACrashedOneLeavesTheOldOneWholeAsItsBackup) {
  const std::string path = make_survey("job.mdb", 3);
  leave_hot_journal(path);
  ASSERT_TRUE(fs::exists(path + "-journal"));
  ui.answer(Answer::Yes);
  EXPECT_TRUE(session.create_and_open(state, ui, "job", dir.path().string()));
  // The conditional avoids calling front() on an empty list when the open fails silently.
  ASSERT_TRUE(state.database_open) << (ui.messages().empty() ? "" : ui.messages().front());
  EXPECT_EQ(session.database().scalar("SELECT COUNT(*) FROM [Line List Table]").as_int(), 0);
  EXPECT_EQ(session.database().integrity_check(), "ok");
  session.close_database(state, ui);
  db::Database old = db::Database::open_read_only(dir.file("job.bak"));
  EXPECT_EQ(old.integrity_check(), "ok");
  EXPECT_EQ(old.scalar("SELECT COUNT(*) FROM [Line List Table]").as_int(), 3);
}

TEST_F(SafeOpen, AForeignFileInWalModeKeepsItsLogAndItsCommits) {
  const std::string path = dir.file("other.mdb");
  {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // The other program's last commits live in its log until it checkpoints.
    sqlite3_db_config(other, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Creates one table holding 500 rows, counted up by a recursive common table expression, all
    // in WAL mode.
    ASSERT_EQ(sqlite3_exec(other,
                           "PRAGMA journal_mode = WAL; CREATE TABLE notes (n INTEGER);"
                           "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k "
                           "WHERE n < 500) INSERT INTO notes SELECT n FROM k;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Because checkpoint on close is switched off, the rows stay in the -wal file and the main
    // file does not yet hold them.
    sqlite3_close(other);
  }
  ASSERT_TRUE(fs::exists(path + "-wal"));
  // Both sizes are kept so that the test can show the refused open neither checkpointed nor
  // truncated anything.
  const auto log_size = fs::file_size(path + "-wal");
  const auto file_size = fs::file_size(path);

  session.open_database(state, ui, path);
  // The file lacks the survey tables, so it is refused for its form.
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"This database does not have the required form"});
  EXPECT_FALSE(state.database_open);
  ASSERT_TRUE(fs::exists(path + "-wal"));
  EXPECT_EQ(fs::file_size(path + "-wal"), log_size);
  EXPECT_EQ(fs::file_size(path), file_size);
  // A refused file gets no backup copy.
  EXPECT_FALSE(fs::exists(dir.file("other.bak")));

  // Reopening with the plain SQLite API shows that all 500 rows are still readable through the
  // log.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT COUNT(*) FROM notes", -1, &s, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(s, 0), 500);
  sqlite3_finalize(s);
  sqlite3_close(other);
}

TEST_F(SafeOpen, AJetDatabaseOfAnOlderInstallationIsNamedAsSuchAndLeftAlone) {
  const std::string path = dir.file("old survey.mdb");
  // A 4096-byte file built in memory so that its exact bytes can be compared after the open
  // attempt.
  std::string jet(4096, '\0');
  jet.replace(0, 4, std::string("\0\1\0\0", 4));
  jet.replace(4, 15, "Standard Jet DB");
  // Binary mode keeps the embedded zero bytes and writes the string unchanged.
  std::ofstream(path, std::ios::binary) << jet;
  session.open_database(state, ui, path);
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0],
            "An error occurred while opening the database: '" + path +
                "' is a Jet database of an older installation, which this version cannot open. "
                "Keep the file: create a new survey with the same header and import the receiver "
                "files again, or export its tables (for example with mdb-export of the mdbtools "
                "package) to bring them over.");
  EXPECT_FALSE(state.database_open);
  std::ifstream in(path, std::ios::binary);
  // The file must be byte for byte what was written, and again no backup is taken.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), jet);
  EXPECT_FALSE(fs::exists(dir.file("old survey.bak")));
}

TEST_F(SafeOpen, ADamagedSurveyIsNotCopiedOverItsGoodBackup) {
  const std::string path = make_survey("damaged.mdb", 2);
  {
    db::Database db = db::Database::open(path);
    for (int i = 10; i < 400; ++i) add_line(db, i);
  }
  // The first clean open and close leaves a good backup whose bytes are kept for comparison.
  session.open_database(state, ui, path);
  ASSERT_TRUE(state.database_open);
  session.close_database(state, ui);
  const std::string backup = dir.file("damaged.bak");
  std::ifstream good_in(backup, std::ios::binary);
  const std::string good(std::istreambuf_iterator<char>(good_in), {});
  {
    // A disk fault over a page in the middle of the file.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    // The offset is half the file's 4096-byte blocks, rounded down to a block start; a 40960-byte
    // file gives 10 blocks, then 5, then offset 20480.
    f.seekp(static_cast<std::streamoff>(fs::file_size(path) / 4096 / 2 * 4096));
    // 2000 bytes of 0xff overwrite part of that block.
    const std::string junk(2000, '\xff');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  ScriptedInteraction again;
  session.open_database(state, again, path);
  ASSERT_EQ(again.messages().size(), 1u);
  // rfind with start position 0 returning 0 means the message begins with the given prefix; the
  // path in it is the backup's.
  EXPECT_EQ(again.messages()[0].rfind(
                "An error occurred while opening the database: The backup copy '" + backup +
                    "' could not be taken: ",
                0),
            0u)
      << again.messages()[0];
  EXPECT_FALSE(state.database_open);
  std::ifstream kept_in(backup, std::ios::binary);
  // The damaged survey must not have replaced the earlier good backup.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept_in), {}), good);
}

TEST_F(SafeOpen, ADatabaseBeingWrittenIsInUseAndLeftAlone) {
  const std::string path = make_survey("busy.mdb", 2);
  // Text in the .bak file lets the test see whether the backup was replaced or copied back.
  std::ofstream(dir.file("busy.bak")) << "yesterday's copy";
  db::Database writer = db::Database::open(path);
  {
    // The open below runs while this transaction is still open, and only then is it committed.
    db::Transaction tx(writer);
    add_line(writer, 10);

    session.open_database(state, ui, path);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{kInUse});
    EXPECT_FALSE(state.database_open);
    tx.commit();
  }
  // The writer's work is whole and the old copy was neither replaced nor put back.
  EXPECT_EQ(lines_in(path), 3);
  EXPECT_EQ(db::Database::open_read_only(path).integrity_check(), "ok");
  std::ifstream old(dir.file("busy.bak"));
  std::string text;
  std::getline(old, text);
  EXPECT_EQ(text, "yesterday's copy");
}

// Services whose part of the opening fails after the file was changed, optionally doing
// something first (another program committing, the backup copy damaged).
struct FailingServices : SurveyServices {
  // An optional step run after the insert and before the throw, set per case below.
  std::function<void(db::Database&)> before_failing;
  // Writes row 50 so the file has been changed, runs the hook, then throws so that the open must
  // undo the change.
  void fill_empty_definitions(db::Database& db) override {
    add_line(db, 50);
    if (before_failing) before_failing(db);
    throw db::EngineError(3044, "disk trouble");
  }
};

// After the failure the file again holds only its 2 lines and passes the integrity check, so the
// copy was put back through the engine.
TEST_F(SafeOpen, AFailedOpeningPutsBackTheCopyThroughTheEngine) {
  const std::string path = make_survey("fails.mdb", 2);
  FailingServices failing;
  SurveySession s(view, failing, "Station");
  s.open_database(state, ui, path);
  EXPECT_FALSE(state.database_open);
  EXPECT_EQ(lines_in(path), 2);
  EXPECT_EQ(db::Database::open_read_only(path).integrity_check(), "ok");
}

TEST_F(SafeOpen, TheCopyIsNotPutBackOverAnotherProgramsCommitsOrWhenDamaged) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path, const std::string& backup)> act;
    const char* message_start;
  };
  // The first case commits row 77 from another connection during the opening; the second
  // overwrites 4000 bytes of the backup from offset 100.
  const Case cases[] = {
      {"other.mdb",
       [](const std::string& path, const std::string&) {
         db::Database other = db::Database::open(path);
         add_line(other, 77);
       },
       "The backup copy was not put back: Another program has written to the database"},
      {"damaged.mdb",
       [](const std::string&, const std::string& backup) {
         std::fstream f(backup, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(100);
         const std::string junk(4000, '\x5a');
         f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
       },
       "The backup copy was not put back: "},
  };
  for (const Case& c : cases) {
    const std::string path = make_survey(c.name, 2);
    // The backup path is taken from the same helper the session uses, so the damage hits the copy
    // the session made.
    const std::string backup = db::backup_path(path);
    FailingServices failing;
    // The hook captures the loop's references, which stay valid because the open runs within the
    // same iteration.
    failing.before_failing = [&](db::Database&) { c.act(path, backup); };
    ScriptedInteraction one;
    SurveySession s(view, failing, "Station");
    s.open_database(state, one, path);
    // The refusal to put the copy back is the third of the three messages.
    ASSERT_EQ(one.messages().size(), 3u) << c.name;
    EXPECT_EQ(one.messages()[2].rfind(c.message_start, 0), 0u) << one.messages()[2];
    EXPECT_FALSE(state.database_open);
    // The file keeps what was committed to it, whole.
    EXPECT_EQ(db::Database::open_read_only(path).integrity_check(), "ok") << c.name;
    // At least 3 rows: the 2 from make_survey plus rows written during the failed opening; 2 would
    // mean the backup's contents came back.
    EXPECT_GE(lines_in(path), 3) << c.name;
  }
}

}  // namespace
}  // namespace veldar::app

// Reading a file without changing it, whole-database copies through the engine's online backup,
// and the integrity check: what opening, the backup copy, its restore and "Save As" are built on.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "database/connection.hpp"
#include "database/engine.hpp"

namespace veldar::db {

namespace {

namespace fs = std::filesystem;

void check_file(const std::string& path) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (ec || !fs::exists(status)) {
    throw EngineError(kCannotOpen, "Could not find file '" + path + "'.");
  }
  if (fs::is_directory(status)) {
    throw EngineError(kCannotOpen, "'" + path + "' is a folder, not a database file.");
  }
}

// Reads the schema: the first read of a file, which tells a database from any other file and
// makes the engine deal with a hot journal.
void read_schema(sqlite3* db) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &s, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) rc = SQLITE_OK;
  }
  sqlite3_finalize(s);
  if (rc != SQLITE_OK) throw engine_error(db, rc);
}

// True when the file starts as a Jet or ACE database (the format of older installations).
bool is_jet_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[20] = {};
  in.read(head, sizeof head);
  const std::string_view text(head + 4, 15);
  return in.gcount() == sizeof head && (text == "Standard Jet DB" || text == "Standard ACE DB");
}

}  // namespace

EngineError explain_open_error(const EngineError& e, const std::string& path) {
  const int primary = e.number() < 3000 ? (e.number() & 0xff) : 0;
  if (primary != SQLITE_NOTADB && primary != SQLITE_CORRUPT) return e;
  if (is_jet_file(path)) {
    return EngineError(kNotADatabase,
                       "'" + path + "' is a Jet database of an older installation, which this "
                       "version cannot open. Keep the file: create a new survey with the same "
                       "header and import the receiver files again, or export its tables (for "
                       "example with mdb-export of the mdbtools package) to bring them over.");
  }
  return EngineError(kNotADatabase,
                     "Unrecognized database format '" + path + "' (" + e.description() + ").");
}

namespace {

// Runs the engine's online backup from `from` to `to` to its end. A step that finds the source
// locked is retried by the busy handler of the source connection; what remains busy is an error.
void run_backup(sqlite3* to, sqlite3* from) {
  sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
  if (b == nullptr) throw engine_error(to, sqlite3_errcode(to));
  int rc = SQLITE_OK;
  int waits = 0;
  do {
    rc = sqlite3_backup_step(b, -1);
    if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && waits++ < 40) {
      sqlite3_sleep(50);  // as long as the engine's own busy wait
      rc = SQLITE_OK;
    }
  } while (rc == SQLITE_OK);
  sqlite3_backup_finish(b);
  if (rc != SQLITE_DONE) {
    // The error is the source's when it was busy or unreadable, the target's otherwise.
    const bool source = rc == SQLITE_BUSY || rc == SQLITE_LOCKED ||
                        (sqlite3_errcode(from) != SQLITE_OK && sqlite3_errcode(to) == SQLITE_OK);
    throw EngineError(rc, std::string(sqlite3_errstr(rc)) +
                              (source ? "" : std::string(" (") + sqlite3_errmsg(to) + ")"));
  }
}

std::string check_text(sqlite3* db, bool quick) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db, quick ? "PRAGMA quick_check(20)" : "PRAGMA integrity_check(20)",
                              -1, &s, nullptr);
  if (rc != SQLITE_OK) throw engine_error(db, rc);
  std::string out;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    if (!out.empty()) out += "; ";
    out += text != nullptr ? text : "";
  }
  sqlite3_finalize(s);
  if (rc != SQLITE_DONE) {
    // A file damaged badly enough stops the check itself.
    return std::string("the check stopped: ") + sqlite3_errmsg(db);
  }
  return out;
}

// Makes a rename or a new file in `folder` survive a crash of the machine.
void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

Database Database::open_read_only(const std::string& path) {
  check_file(path);
  for (int attempt = 0;; ++attempt) {
    auto conn = connect(path, SQLITE_OPEN_READONLY);
    // Another program's write-ahead log stays as it is.
    sqlite3_db_config(conn->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    try {
      read_schema(conn->db);
      return Database(std::move(conn));
    } catch (const EngineError& e) {
      if (e.number() != SQLITE_READONLY_ROLLBACK || attempt > 0) throw explain_open_error(e, path);
    }
    // A hot journal: the last transaction of a writer that stopped half-way. Only a writer may
    // roll it back; after that the file holds its last commit again.
    conn->close();
    auto writer = connect(path, SQLITE_OPEN_READWRITE);
    try {
      read_schema(writer->db);
    } catch (const EngineError& e) {
      throw explain_open_error(e, path);
    }
  }
}

void Database::backup_to(const std::string& target) {
  Connection& source = live();
  const fs::path final_path(target);
  const fs::path temporary =
      final_path.string() + ".tmp" + std::to_string(static_cast<long>(::getpid()));
  std::error_code ec;
  fs::remove(temporary, ec);
  auto remove_temporary = [&] {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    fs::remove(temporary.string() + "-journal", ignored);
  };
  try {
    auto copy = connect(temporary.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    run_backup(copy->db, source.db);
    const std::string check = check_text(copy->db, true);
    copy->close();
    if (check != "ok") {
      throw EngineError(kDamaged, "The copy of '" + source.path + "' failed its check: " + check);
    }
  } catch (...) {
    remove_temporary();
    throw;
  }
  fs::rename(temporary, final_path, ec);
  if (ec) {
    remove_temporary();
    throw EngineError(ec.value(), "Could not rename the copy to '" + target + "': " +
                                      ec.message() + ".");
  }
  sync_folder(final_path.parent_path());
}

void Database::restore_from(const std::string& source) {
  Connection& target = live();
  Database from = open_read_only(source);
  const std::string check = from.integrity_check(false);
  if (check != "ok") {
    throw EngineError(kDamaged, "The copy '" + source + "' failed its check: " + check);
  }
  target.schema_changed();
  run_backup(target.db, from.live().db);
  target.schema_changed();
}

std::string Database::integrity_check(bool quick) { return check_text(live().db, quick); }

long long Database::data_version() {
  Connection& c = live();
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(c.db, "PRAGMA data_version", -1, &s, nullptr);
  long long v = 0;
  if (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
    v = sqlite3_column_int64(s, 0);
    rc = SQLITE_OK;
  }
  sqlite3_finalize(s);
  if (rc != SQLITE_OK) throw engine_error(c.db, rc);
  return v;
}

}  // namespace veldar::db

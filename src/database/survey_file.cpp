// Opening a survey file with its backup copy, and putting the copy back.
#include "database/lifecycle.hpp"

#include <filesystem>

namespace veldar::db {

Database open_survey_with_backup(const std::string& path, const std::string& backup) {
  {
    // Nothing is written to a file before it is known to be a survey: no journal mode, no
    // dropped tables, no copy.
    Database reader = Database::open_read_only(path);
    if (count_known_tables(reader) <= kTooFewTables) return Database();
  }
  Database db = Database::open(path);
  // The write lock keeps every other writer out while the copy is read, so the copy is the
  // file's last commit; when another program holds it, the file is in use.
  Transaction lock(db);
  try {
    Database reader = Database::open_read_only(path);
    reader.backup_to(backup);
  } catch (const EngineError& e) {
    if (is_in_use(e)) throw;
    throw EngineError(e.number(), "The backup copy '" + backup + "' could not be taken: " +
                                      e.description());
  }
  lock.commit();
  return db;
}

void move_database(const std::string& from, const std::string& to, std::error_code& ec) {
  // A journal left by a crash belongs to the name, not to the file: it would be rolled back
  // into whatever database is made under that name next. Let the engine settle it first.
  if (std::filesystem::exists(from + "-journal", ec)) {
    try {
      Database::open_read_only(from);
    } catch (const EngineError&) {
      // Not a database, or unreadable: there is nothing the engine can settle.
    }
  }
  ec.clear();
  std::filesystem::rename(from, to, ec);
}

void copy_database(const std::string& from, const std::string& to) {
  Database::open_read_only(from).backup_to(to);
}

void restore_survey_backup(Database& db, const std::string& backup, long long data_version) {
  if (db.data_version() != data_version) {
    throw EngineError(kChangedSinceBackup,
                      "Another program has written to the database since its backup copy was "
                      "taken; the copy was not put back.");
  }
  db.restore_from(backup);
}

}  // namespace veldar::db

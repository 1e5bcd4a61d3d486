#pragma once
// An error reported by the database engine: its number and description reach the calling
// operation, which shows them in its own message.
#include <stdexcept>
#include <string>

namespace veldar::db {

class EngineError : public std::runtime_error {
 public:
  EngineError(int number, const std::string& description)
      : std::runtime_error(description), number_(number) {}
  int number() const { return number_; }
  std::string description() const { return what(); }

 private:
  int number_;
};

// Numbers of the errors the adapter raises itself (the engine's own errors keep its codes).
enum AdapterError : int {
  kFieldTooSmall = 3163,      // a text longer than its column's width
  kUnknownField = 3265,       // a field name not in the record set
  kNoCurrentRecord = 3021,    // a field read or edit with no current row
  kNotUpdatable = 3027,       // an edit of a read-only record set
  kUpdateWithoutEdit = 3020,  // Update without AddNew or Edit
  kInvalidName = 3125,        // a name that cannot become an identifier
  kFileExists = 3204,         // creating over an existing file
  kNotADatabase = 3343,       // a file that is not a survey database
  kReadOnly = 3051,           // a file that cannot be opened for writing
  kCannotOpen = 3044,         // a missing file or folder
  kDamaged = 3049,            // a database file that fails the integrity check
  kChangedSinceBackup = 3197, // another program wrote to the file after its backup copy
  kNumericOverflow = 3349,    // a number beyond what its column holds
};

// The database is locked by another connection (a writer in another program, most often).
inline bool is_in_use(const EngineError& e) {
  const int primary = e.number() & 0xff;
  return e.number() < 3000 && (primary == 5 || primary == 6);  // SQLITE_BUSY, SQLITE_LOCKED
}

}  // namespace veldar::db

// veldar-cli query FILE.mdb "SQL": one statement in the program's dialect.
#include <cstdio>
#include <string>

#include "cli/commands.hpp"
#include "database/engine.hpp"
#include "database/recordset.hpp"

namespace veldar::cli {

const char* const kQueryHelp =
    "usage: veldar-cli query FILE.mdb \"SQL\"\n"
    "\n"
    "Runs one statement in the program's SQL dialect (bracketed names, * wildcards in LIKE,\n"
    "DELETE * FROM, SELECT ... INTO, = ANY (SELECT ...), ...). A statement that gives rows\n"
    "(SELECT, WITH ... SELECT, PRAGMA ...) prints them tab-separated under a line of column\n"
    "names (Null for a missing value, <n bytes> for binary data); any other statement prints\n"
    "the number of rows it changed, SELECT ... INTO the number of rows it wrote.\n";

namespace {

// Formats one field for tab-separated output. Tabs and line breaks inside text become spaces, so
// "a\tb" prints as "a b" and each row stays one line with its columns in line with the header.
std::string cell(const db::Value& v) {
  if (v.is_null()) return "Null";
  if (v.is_bytes()) return "<" + std::to_string(v.as_bytes().size()) + " bytes>";
  std::string t = v.as_text();
  for (char& c : t) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return t;
}

}  // namespace

// Takes exactly the file and the statement; anything else prints the help and returns 2. Any
// engine error while opening, running or reading prints the description and error number to stderr
// and returns 1.
int run_query(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fputs(kQueryHelp, stderr);
    return 2;
  }
  try {
    db::Database database = db::Database::open(args[0]);
    // Statements that give no rows are executed directly, and the engine's changed-row count is
    // printed.
    if (!database.returns_rows(args[1])) {
      database.execute(args[1]);
      std::printf("%lld rows affected\n", database.rows_affected());
      return 0;
    }
    db::Recordset rs = database.open_recordset(args[1], db::RecordsetKind::Snapshot);
    const auto names = rs.field_names();
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::printf("%s%s", i ? "\t" : "", names[i].c_str());
    }
    std::printf("\n");
    // Each row's fields are looked up by the header names, in header order.
    while (!rs.eof()) {
      for (std::size_t i = 0; i < names.size(); ++i) {
        std::printf("%s%s", i ? "\t" : "", cell(rs.field(names[i])).c_str());
      }
      std::printf("\n");
      rs.move_next();
    }
    return 0;
  } catch (const db::EngineError& e) {
    std::fprintf(stderr, "veldar-cli: %s (engine error %d)\n", e.description().c_str(),
                 e.number());
    return 1;
  }
}

}  // namespace veldar::cli

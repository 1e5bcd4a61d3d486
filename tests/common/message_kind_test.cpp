/*
 * Tests message_kind, which sorts a message text into Error, Warning or Information. The cases are
 * grouped by kind: failures of operations and files are errors, refusals and checks of the
 * person's entries are warnings, and reports of finished actions are information. Matching ignores
 * letter case, and any text that fits no group, the empty one included, falls back to Warning.
 */
#include "common/message_kind.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldar {
namespace {

// One message text with the kind it must get.
struct KindCase {
  std::string text;
  MessageKind kind;
};

// The system's own texts, as the operations show them.
TEST(MessageKind, SystemTextsGetTheirKind) {
  // Some texts in different groups share their opening words: "Finished importing data" is
  // Information, but the same text followed by ", no data accepted" is a Warning, so classifying
  // by a prefix alone would fail here. Both spellings of the cancel report must give Information.
  const std::vector<KindCase> cases = {
      // Failures of an operation or a file.
      {"An error occurred while applying the thresholds to the database: disk I/O error",
       MessageKind::Error},
      {"An error occured while creating the database", MessageKind::Error},
      {"Err.Description : no such table: Readings Data Table 3078", MessageKind::Error},
      {"Err.Description : an unknown error", MessageKind::Error},
      {"Failed to write survey header data to file", MessageKind::Error},
      {"Could not read threshold data from file", MessageKind::Error},
      {"Line : 1000N could not be located in database", MessageKind::Error},
      {"The program failed to open the specified database 1001", MessageKind::Error},
      {"The backup copy was not put back: the file is in use", MessageKind::Error},
      {"This database does not have the required form", MessageKind::Error},
      {"Fatal data error : the block ends before its windows", MessageKind::Error},
      {"Survey Date is invalid 13/13/2003 on line : 12", MessageKind::Error},
      {"3 Error decoding elevation on line ", MessageKind::Error},
      {"Error reading text file /tmp/notes.txt", MessageKind::Error},
      {"Preference file is invalid", MessageKind::Error},
      // Refusals and checks of the person's entries.
      {"You must apply thresholds before opening new database", MessageKind::Warning},
      {"You must either apply new thresholds or clear changes before exiting mask screen",
       MessageKind::Warning},
      {"Cannot delete last line from database", MessageKind::Warning},
      {"You are not permitted to delete the last file from the database", MessageKind::Warning},
      {"The type A threshold is invalid for Min Tx current (A)", MessageKind::Warning},
      {"The file root name cannot be blank", MessageKind::Warning},
      {"The specified file does not exist", MessageKind::Warning},
      {"Database file  name extension must be MDB", MessageKind::Warning},
      {"The database is in use by another program", MessageKind::Warning},
      {"Finished importing data, no data accepted", MessageKind::Warning},
      {"Please selecte another file", MessageKind::Warning},
      // Reports of an action done.
      {"Merged data has been deleted", MessageKind::Information},
      {"Interpolated data has been deleted", MessageKind::Information},
      {"The Channel defintions have been saved", MessageKind::Information},
      {"Rename operation complete", MessageKind::Information},
      {"Finished importing data", MessageKind::Information},
      {"Deletion canceled", MessageKind::Information},
      {"Deletion cancelled", MessageKind::Information},
  };
  for (const KindCase& c : cases) {
    EXPECT_EQ(message_kind(c.text), c.kind) << c.text;
  }
}

TEST(MessageKind, CaseIsIgnoredAndAnUnknownTextIsAWarning) {
  // Upper-case and mixed-case forms get the same kind as their usual spellings.
  EXPECT_EQ(message_kind("AN ERROR OCCURRED WHILE STORING THE DATA: x"), MessageKind::Error);
  EXPECT_EQ(message_kind("merged data HAS BEEN DELETED"), MessageKind::Information);
  // Both the empty text and a text never seen before give Warning, so an unknown message is shown
  // neither as a failure nor as a plain report.
  EXPECT_EQ(message_kind(""), MessageKind::Warning);
  EXPECT_EQ(message_kind("Something the program has not said before"), MessageKind::Warning);
}

}  // namespace
}  // namespace veldar

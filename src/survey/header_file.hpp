#pragma once
// The survey header file (*.emh): a plain-text copy of the header kept beside the database,
// written in labelled sections and read back by its labels (older label spellings included).
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "common/dates.hpp"
#include "common/interaction.hpp"
#include "survey/survey_header.hpp"

namespace veldar::survey {

// Operator and job number of one line header ([Line List Table]).
struct LineHeader {
  std::string operator_name;
  std::string job_number;
};

// What the file shows besides the header itself.
struct HeaderFileContext {
  std::string database_path;             // the title names its file
  std::vector<LineHeader> line_headers;  // when there are any, they give operator and job number
  DateTime today;                        // the title's date
};

// The lines of the header file, without line ends.
std::vector<std::string> header_file_lines(const SurveyHeader& header,
                                           const HeaderFileContext& context);

// Where write_header_file writes and what it proposes.
struct HeaderWriteRequest {
  bool ask = false;                      // show the file dialog even when a header path is known
  std::string database_path;             // for the title
  std::vector<LineHeader> line_headers;  // of the open database, if any
  std::string scanned_file;              // the data file chosen for scanning: proposes the name
};

// Writes the header file: to `header_path`, or to a file chosen in the dialog when the path is
// empty or the request asks (the dialog proposes `header_path` when known, else the scanned
// file's root name + ".emh", else "*.emh"). On success the header path becomes the written path, the header
// file is up to date, and an empty mask file name (when the dialog was shown) becomes the
// chosen root name + ".udt". 0 on success, -1 when cancelled, refused or failed (with
// "Failed to write survey header data to file").
int write_header_file(SurveyHeader& header, HeaderFlags& flags, std::string& header_path,
                      const HeaderWriteRequest& request, Interaction& ui);

// The outcome of parsing a header file's text.
enum class HeaderFileStatus {
  Read,        // more than 9 header keys were recognised
  NotAHeader,  // too few keys: not a survey header file
  Unreadable,  // a value that cannot be read, a cut-off list of elevations, an I/O error, a file
               // that ends before its end marker, channel names that cannot be told apart or
               // would break their column names
};

struct HeaderFileParse {
  HeaderFileStatus status = HeaderFileStatus::Unreadable;
  SurveyHeader header;   // the header read (complete only when status is Read)
  int keys = 0;          // recognised keys, mask and threshold keys not counted
  std::string version;   // the file version taken from the title, "V1.00" when none
  long line_number = 0;  // the line being read when a value could not be read
  std::string problem;   // why a file that reads cannot be used (with line_number), else empty
};

// Parses header file text into a fresh header. Never throws for any input.
HeaderFileParse parse_header_file(std::istream& in);

// Reads a header file into `header`. On success `header` is replaced by the file's header and
// `header_path` becomes `path`; otherwise both are left exactly as they were and the message
// "Could not read survey header data from file" or "The file specified was not a survey header
// file, try again" is shown; when the file reads but cannot be used, the first message is
// followed by the path and a line "Line <n>: <problem>". 0 or -1.
int read_header_file(const std::string& path, SurveyHeader& header, std::string& header_path,
                     Interaction& ui);

// The file dialog for a header file to read; nullopt when cancelled or when the chosen file does
// not exist ("The specified file does not exist").
std::optional<std::string> choose_header_file_to_read(Interaction& ui);

}  // namespace veldar::survey

/*
 * Turns the selection options shared by the readings and edit commands into a reading filter and
 * the list of readings it picks. take_selection_option is called from the caller's argument loop,
 * consuming one option and its value per call into ReadingSelectionOptions. select_readings then
 * checks the station and the file, resolves the file to its stored ID, lists the matching
 * readings, and verifies that every requested ID is stored.
 */
#include "cli/reading_selection.hpp"

#include <algorithm>

#include "cli/survey_names.hpp"
#include "common/numbers.hpp"
#include "common/text.hpp"

namespace veldar::cli {

bool take_selection_option(const std::vector<std::string>& args, std::size_t& i,
                           ReadingSelectionOptions& o, std::string& error) {
  const std::string& a = args[i];
  // Any other argument is left to the caller, with i unchanged.
  if (a != "--reading" && a != "--line" && a != "--channel" && a != "--station" && a != "--file")
    return false;
  // A selection flag given as the last argument still returns true, so the caller reports the
  // error instead of taking the flag as an operand.
  if (i + 1 >= args.size()) {
    error = a + " takes a value";
    return true;
  }
  const std::string& v = args[++i];
  if (a == "--line") o.line = v;
  else if (a == "--channel") o.channel = v;
  else if (a == "--station") o.station = v;
  else if (a == "--file") o.file = v;
  else {
    // --reading takes comma-separated IDs, each part trimmed; "3, 7" adds 3 and 7, and repeated
    // --reading options add to the same list.
    for (const std::string& part : split_tokens(v, 100000, ",")) {
      const auto id = parse_number(trim(part));
      // The round trip through long long rejects fractions: "2.5" fails, and so do "0" and
      // negatives.
      if (!id || *id != static_cast<double>(static_cast<long long>(*id)) || *id < 1) {
        error = "the reading ID '" + trim(part) + "' is not a whole number";
        return true;
      }
      o.ids.push_back(static_cast<long long>(*id));
    }
  }
  return true;
}

std::optional<std::vector<review::ReadingRow>> select_readings(db::Database& db, const char* command,
                                                               const ReadingSelectionOptions& o) {
  review::ReadingFilter filter;
  filter.line = o.line;
  filter.channel = o.channel;
  filter.ids = o.ids;
  if (o.station) {
    const auto s = parse_number(trim(*o.station));
    if (!s) {
      refuse(command, "the station '" + *o.station + "' is not a number");
      return std::nullopt;
    }
    filter.station = *s;
  }
  if (o.file) {
    // A file matching no stored file, or matching the file name of several stored files, is
    // refused with the stored names listed.
    const DataFileMatch match = find_data_file(db, *o.file);
    if (match.stored.empty()) {
      refuse(command, "no data file '" + *o.file + "' is stored in the survey; stored files: " +
                          name_list(stored_data_files(db)));
      return std::nullopt;
    }
    if (match.stored.size() > 1) {
      refuse(command, "'" + *o.file + "' is the file name of several stored files: " +
                          name_list(match.stored) + "; give the name as stored");
      return std::nullopt;
    }
    filter.file_id = review::data_file_id(db, match.stored.front());
  }
  std::vector<review::ReadingRow> rows = review::list_readings(db, filter);
  // An ID missing from the filtered rows is refused only when no reading with it is stored at all.
  // An ID that is stored but fails another filter is simply not in the result.
  for (long long id : o.ids) {
    if (std::none_of(rows.begin(), rows.end(), [&](const auto& r) { return r.id == id; }) &&
        !review::load_reading_row(db, id)) {
      refuse(command, "no reading with ID " + std::to_string(id));
      return std::nullopt;
    }
  }
  return rows;
}

}  // namespace veldar::cli

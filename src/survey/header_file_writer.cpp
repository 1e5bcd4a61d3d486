// Writing the survey header file (*.emh).
#include <filesystem>
#include <fstream>

#include "common/numbers.hpp"
#include "common/paths.hpp"
#include "common/text.hpp"
#include "common/version.hpp"
#include "survey/header_file.hpp"

namespace veldar::survey {

namespace {

constexpr const char* kHeaderFilter = "Survey Header Files (*.emh)|*.emh|All files (*.*)|*.*";
constexpr const char* kWriteFailed = "Failed to write survey header data to file";

// One overload per field type: floats and doubles go through format_general, and whole numbers are
// written exactly.
std::string num(float v) { return format_general(v); }
std::string num(double v) { return format_general(v); }
std::string num(std::int32_t v) { return std::to_string(v); }

// "a , b , c": one field of every line header, blank ones included.
std::string joined(const std::vector<LineHeader>& lines, std::string LineHeader::*field) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += " , ";
    out += trim(lines[i].*field);
  }
  return out;
}

// Collects the file in memory, so nothing is written until every line is built.
class Lines {
 public:
  void add(std::string line) { lines_.push_back(std::move(line)); }
  // A blank line is written as one space. The reader trims it to an empty line.
  void blank() { add(" "); }
  void label(const char* label, const std::string& value) { add(std::string(label) + value); }
  // This layout of blank line, dashes, title, dashes and blank line is what block_marker()
  // expects: it drops the two lines after the title unchecked.
  void section(const char* title) {
    blank();
    add("!----------------------------!");
    add(title);
    add("!----------------------------!");
    blank();
  }
  std::vector<std::string> take() { return std::move(lines_); }

 private:
  std::vector<std::string> lines_;
};

// The comment text as file lines: split at its line breaks (CR LF, or a lone LF).
std::vector<std::string> comment_lines(const std::string& comments) {
  std::vector<std::string> out;
  std::string line;
  for (std::size_t i = 0; i < comments.size(); ++i) {
    const char c = comments[i];
    if (c == '\r' && i + 1 < comments.size() && comments[i + 1] == '\n') continue;
    if (c == '\n') {
      out.push_back(std::move(line));
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  out.push_back(std::move(line));
  return out;
}

bool write_lines(const std::string& path, const std::vector<std::string>& lines) {
  // Written beside the target and moved over it, so a failed write leaves the old file intact.
  const std::string temp = path + ".tmp~";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    // Lines end in a bare LF, because the stream is binary.
    for (const std::string& line : lines) out << line << '\n';
    // Flushing first makes a failed write show in the stream state before the file is moved into
    // place.
    out.flush();
    if (!out) {
      out.close();
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  // The stream is closed at the end of the block above, before the rename.
  std::error_code ec;
  // std::filesystem::rename replaces an existing file at the target path.
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> header_file_lines(const SurveyHeader& h, const HeaderFileContext& ctx) {
  Lines f;
  f.add("!--------------------------!");
  f.add("! Start of Survey Header   !");
  f.add("!--------------------------!");
  f.blank();
  // The two spaces after VELDAR are what file_title() counts on to find the version that follows
  // them.
  f.add("Header file for " + file_name_part(ctx.database_path) + " (VELDAR  V" +
        version_number_text() + ") " + format_dd_mm_yyyy(ctx.today));

  f.section("! General Survey Information !");
  f.label(" Survey Name                : ", trim(h.survey_name));
  f.label(" Survey Contact             : ", trim(h.contact));
  f.label(" Survey Report Number       : ", trim(h.report_number));
  f.label(" Cost Code                  : ", trim(h.cost_code));
  f.label(" Survey Start Date          : ", format_dd_mm_yyyy(h.start_date));
  f.label(" Survey Finish Date         : ", format_dd_mm_yyyy(h.finish_date));
  f.label(" Survey Cost                : ", num(h.survey_cost));
  f.label(" Survey Production Cost     : ", num(h.production_cost));
  f.label(" Survey Production Rate     : ", num(h.production_rate));

  f.section("! Contractor Information     !");
  // When line headers are given, the operator name and job number come from all of them and the
  // header's own values are ignored.
  const bool from_lines = !ctx.line_headers.empty();
  f.label(" Survey Contractor          : ", trim(h.contractor));
  f.label(
      " Survey Operator Name       : ",
      from_lines ? joined(ctx.line_headers, &LineHeader::operator_name) : trim(h.operator_name));
  f.label(" Survey Job Number          : ",
          from_lines ? joined(ctx.line_headers, &LineHeader::job_number) : trim(h.job_number));
  f.label(" Number of Production Days  : ", num(h.production_days));
  f.label(" Survey Generator Model     : ", trim(h.generator_model));
  // The extra spaces in this label are removed when the reader trims it. The value is written in
  // fixed notation with one decimal.
  f.label(" Powerline Filter Frequency     : ", format_fixed(h.powerline_filter, 1));
  f.label(" Survey Tx Model            : ", trim(h.tx_model));
  f.label(" Survey Tx Serial           : ", trim(h.tx_serial));
  f.label(" Transmitter Duty Cycle (%) : ", num(h.duty_cycle));
  f.label(" Transmitter Turn-on  (ms)  : ", num(h.turn_on));
  f.label(" Transmitter Turn-off (ms)  : ", num(h.turn_off));
  f.label(" Survey Rx Model            : ", trim(h.rx_model));
  f.label(" Survey Rx Serial           : ", trim(h.rx_serial));
  f.label(" Survey Rx Array            : ", trim(h.rx_array));
  f.label(" Survey Base Frequency      : ", num(h.base_frequency));
  // Every named slot is written under its own number, so a slot after a free one is not lost.
  for (int i = 1; i <= kMaxChannels; ++i) {
    const ChannelDefinition& c = h.channels[static_cast<std::size_t>(i - 1)];
    if (!c.defined()) continue;
    f.blank();
    // The reader chooses the slot from this number, so a free slot 2 before a named slot 3 reads
    // back into slot 3.
    f.label(" Channel Number             : ", std::to_string(i));
    f.label(" Antenna Name               : ", trim(c.name));
    f.label(" Antenna                    : ", trim(c.device));
    f.label(" Component Measured         : ", trim(c.component));
    f.label(" Measurement units          : ", trim(c.units));
    f.label(" Antenna side length (m)    : ", num(c.side));
    f.label(" Antenna Area (m^2)         : ", num(c.area));
    f.label(" Antenna Gain               : ", num(c.gain));
    f.label(" Antenna X offset           : ", num(c.offset_x));
    f.label(" Antenna Y offset           : ", num(c.offset_y));
    f.label(" Antenna Delay (ms)         : ", num(c.antenna_delay));
    f.label(" Anti-alias Delay (ms)      : ", num(c.alias_delay));
    f.label(" Transmitter Side X (m)     : ", num(c.tx_side_x));
    f.label(" Transmitter Side Y (m)     : ", num(c.tx_side_y));
    f.label(" Transmitter Turns          : ", num(c.tx_turns));
    f.label(" Transmitter Frequency (Hz) : ", num(c.tx_frequency));
    f.label(" Transmitter Delay (ms)     : ", num(c.tx_delay));
  }

  f.section("! Geographical Information   !");
  f.label(" Survey Map Sheets          : ", trim(h.map_sheets));
  f.label(" Survey Map Projection      : ", trim(h.projection));
  f.label(" Map Zone number            : ", num(h.zone));
  f.label(" Survey Hemisphere          : ", trim(h.hemisphere));
  f.label(" Survey Map Datum           : ", trim(h.datum));
  f.label(" Survey Spheroid            : ", trim(h.spheroid));
  f.label(" Grid Azimuth               : ", num(h.grid_azimuth));
  f.label(" Local grid X origin        : ", num(h.local_x_origin));
  f.label(" Local grid Y origin        : ", num(h.local_y_origin));
  f.label(" Map X origin               : ", num(h.map_x_origin));
  f.label(" Map Y origin               : ", num(h.map_y_origin));

  f.section("! User Defined Thresholds    !");
  f.label(" Mask Description           : ", trim(h.thresholds.description));
  f.label(" Mask File Name             : ", trim(h.thresholds.file_name));
  f.label(" Number of user overrides   : ", num(h.user_overrides));
  f.blank();
  // The threshold values must stay in this order, which the reader's indexes 0 to 3 follow.
  f.label(" Minimum Current                    : ", num(h.thresholds.values[0]));
  f.label(" Maximum Current                    : ", num(h.thresholds.values[1]));
  f.label(" Minimum Cycles                     : ", num(h.thresholds.values[2]));
  f.label(" Minimum Number of Repeats          : ", num(h.thresholds.values[3]));

  f.section("! Topographic Information    !");
  f.label(" Survey Elevation           : ", num(h.survey_elevation));
  f.label(" Topography Comment Line    : ", trim(h.topo_comment));
  // The count is the real number of points, because the reader reads exactly that many lines after
  // it and fails on a shorter list.
  f.label(" Number of Survey Elevations: ", std::to_string(h.elevations.size()));
  for (const TopoPoint& p : h.elevations) {
    // The outer trim removes trailing spaces left by blank fields, so a point with no elevation is
    // written as two fields.
    f.add(trim(trim(p.easting) + " " + trim(p.northing) + " " + trim(p.elevation)));
  }

  f.section("! User Comments              !");
  for (std::string& line : comment_lines(h.comments)) f.add(std::move(line));

  // The blank line before the end marker is the one that the reader drops from the end of the
  // comments.
  f.blank();
  f.add("!----------------------------!");
  f.add("! End of Survey Header       !");
  f.add("!----------------------------!");
  return f.take();
}

int write_header_file(SurveyHeader& header, HeaderFlags& flags, std::string& header_path,
                      const HeaderWriteRequest& request, Interaction& ui) {
  std::string path = header_path;
  std::string mask_file_name = header.thresholds.file_name;
  // The save dialog is shown when there is no path yet or when the request asks for it. Otherwise
  // the known path is written directly.
  if (path.empty() || request.ask) {
    FileChoice choice;
    choice.filter = kHeaderFilter;
    choice.title = "Enter Name of Survey Header File to Write";
    if (!path.empty()) {
      // The file read (or last written) is proposed, never written over without the question.
      choice.initial_folder = folder_part(path);
      choice.proposed_path = path;
    } else if (request.scanned_file.empty()) {
      choice.proposed_path = "*.emh";
    } else {
      choice.initial_folder = folder_part(request.scanned_file);
      choice.proposed_path = root_name_part(request.scanned_file) + ".emh";
    }
    // The dialog is told that the caller confirms overwriting, which this function does by asking
    // the question below.
    choice.caller_confirms_overwrite = true;
    const std::optional<std::string> chosen = ui.choose_save_file(choice);
    if (!chosen || chosen->empty()) return -1;
    path = *chosen;
    // The extension check ignores case, so "survey.EMH" is kept as it is, while "survey" and
    // "survey.txt" both get ".emh" appended.
    if (!equals_ignore_case(extension_part(path), "EMH")) path += ".emh";
    std::error_code ec;
    if (std::filesystem::exists(path, ec) &&
        ui.ask_yes_no("The specified file already exists, overwrite?") != Answer::Yes) {
      return -1;
    }
    if (trim(mask_file_name).empty()) {
      // The chosen path without its ".emh".
      mask_file_name = path.substr(0, path.size() - 4) + ".udt";
    }
  }

  // A copy is written, so the caller's header changes only after the write has succeeded.
  SurveyHeader written = header;
  written.thresholds.file_name = mask_file_name;
  HeaderFileContext context{request.database_path, request.line_headers, now_local()};
  if (!write_lines(path, header_file_lines(written, context))) {
    ui.message(kWriteFailed);
    return -1;
  }
  // Only after a successful write are the mask name, the path and the out-of-date flag changed.
  header.thresholds.file_name = mask_file_name;
  header_path = path;
  flags.file_out_of_date = false;
  return 0;
}

}  // namespace veldar::survey

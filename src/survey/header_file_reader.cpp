// Reading the survey header file (*.emh), including files of older versions and their labels.
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "common/numbers.hpp"
#include "common/text.hpp"
#include "survey/channel_definition.hpp"
#include "survey/header_file.hpp"
#include "survey/number_text.hpp"

namespace veldar::survey {

namespace {

// Shown alone when the file cannot be opened or the read fails without a problem text; when an
// Unusable problem is known, the path, line number and problem are appended to it.
constexpr const char* kReadFailed = "Could not read survey header data from file";
constexpr const char* kNotAHeader = "The file specified was not a survey header file, try again";
// Any marker line holds these 26 dashes, because the 28-dash section lines contain them too. So
// parse() sends the start marker and every section marker alike to block_marker().
constexpr std::string_view kBlockDashes = "--------------------------";      // 26
// Only a line with at least 28 dashes ends the comment text. A comment line with 26 or 27 dashes
// is therefore kept as a comment.
constexpr std::string_view kSectionDashes = "----------------------------";  // 28
// Before this version a survey had one transmitter set-up, held by channel 1.
constexpr std::string_view kPerChannelTransmitterVersion = "V3.01";
// More recognised keys than this make a header file.
constexpr int kMinimumKeys = 9;

// Thrown by the value readers below and by a bad channel number or a short elevation list. run()
// turns it into Unreadable with no problem text.
struct BadValue {};  // a value that cannot be read: ends the whole read

// A file that reads but cannot be used as it is: the line where it shows, and why.
struct Unusable {
  // The line reported to the user; run() copies it over the reader's own line count.
  long line;
  std::string problem;
};

// Several file labels can map to one key, so each older spelling is handled by the same case in
// apply().
enum class Key {
  SurveyName,
  Contact,
  ReportNumber,
  CostCode,
  StartDate,
  FinishDate,
  SurveyCost,
  ProductionCost,
  ProductionRate,
  Contractor,
  OperatorName,
  JobNumber,
  ProductionDays,
  GeneratorModel,
  PowerlineFilter,
  TxModel,
  TxSerial,
  DutyCycle,
  TurnOn,
  TurnOff,
  RxModel,
  RxSerial,
  RxArray,
  BaseFrequency,
  ChannelNumber,
  AntennaName,
  Antenna,
  Component,
  Units,
  Side,
  Area,
  Gain,
  OffsetX,
  OffsetY,
  AntennaDelay,
  AliasDelay,
  TxSideX,
  TxSideY,
  TxTurns,
  TxFrequency,
  TxDelay,
  MapSheets,
  Projection,
  Zone,
  Hemisphere,
  Datum,
  Spheroid,
  Azimuth,
  LocalX,
  LocalY,
  MapX,
  MapY,
  MaskDescription,
  MaskFileName,
  UserOverrides,
  MinCurrent,
  MaxCurrent,
  MinCycles,
  MinRepeats,
  SurveyElevation,
  TopoComment,
  ElevationCount,
  UserComments,
};

// Labels as the file writes them, and the spellings of older files.
const std::unordered_map<std::string_view, Key>& key_table() {
  // Built once, on the first call. Lookup is an exact, case-sensitive match of the trimmed label,
  // so inner double spaces such as those in the turn-on label must be kept.
  static const std::unordered_map<std::string_view, Key> table = {
      {"Survey Name", Key::SurveyName},
      {"Survey Contact", Key::Contact},
      {"Survey Report Number", Key::ReportNumber},
      {"Cost Code", Key::CostCode},
      {"DVOE Cost Code", Key::CostCode},
      {"Survey Start Date", Key::StartDate},
      {"Survey Start", Key::StartDate},
      {"Survey Finish Date", Key::FinishDate},
      {"Survey Finish", Key::FinishDate},
      {"Survey Cost", Key::SurveyCost},
      {"Survey Production Cost", Key::ProductionCost},
      {"Survey Production Rate", Key::ProductionRate},
      {"Survey Contractor", Key::Contractor},
      {"Survey Operator Name", Key::OperatorName},
      {"Survey Job Number", Key::JobNumber},
      {"SurveyJobNumber", Key::JobNumber},
      {"Number of Production Days", Key::ProductionDays},
      {"Survey Generator Model", Key::GeneratorModel},
      {"Powerline Filter Frequency", Key::PowerlineFilter},
      {"Survey Tx Model", Key::TxModel},
      {"Survey Tx Serial", Key::TxSerial},
      {"Transmitter Duty Cycle (%)", Key::DutyCycle},
      {"Transmitter Turn-on  (ms)", Key::TurnOn},
      {"Transmitter Turn-off (ms)", Key::TurnOff},
      {"Survey Rx Model", Key::RxModel},
      {"Survey Rx Serial", Key::RxSerial},
      {"Survey Rx Array", Key::RxArray},
      {"Survey Base Frequency", Key::BaseFrequency},
      {"Channel Number", Key::ChannelNumber},
      {"Antenna Name", Key::AntennaName},
      {"Antenna", Key::Antenna},
      {"Component Measured", Key::Component},
      {"Measurement units", Key::Units},
      {"Antenna side length (m)", Key::Side},
      {"Antenna Area (m^2)", Key::Area},
      {"Antenna Gain", Key::Gain},
      {"Antenna X offset", Key::OffsetX},
      {"Antenna Y offset", Key::OffsetY},
      {"Antenna Delay (ms)", Key::AntennaDelay},
      {"Anti-alias Delay (ms)", Key::AliasDelay},
      {"Transmitter Side X (m)", Key::TxSideX},
      {"Tx x side length (m)", Key::TxSideX},
      {"Transmitter Side Y (m)", Key::TxSideY},
      {"Tx y side length (m)", Key::TxSideY},
      {"Transmitter Turns", Key::TxTurns},
      {"Transmitter Frequency (Hz)", Key::TxFrequency},
      {"Transmitter Delay (ms)", Key::TxDelay},
      {"Survey Map Sheets", Key::MapSheets},
      {"Survey Map Projection", Key::Projection},
      {"Map Zone number", Key::Zone},
      {"AMG Zone number", Key::Zone},
      {"Grid Zone number", Key::Zone},
      {"Survey Hemisphere", Key::Hemisphere},
      {"Survey Map Datum", Key::Datum},
      {"AMG System", Key::Datum},
      {"Geographical Reference System", Key::Datum},
      {"Survey Spheroid", Key::Spheroid},
      {"Grid Azimuth", Key::Azimuth},
      {"Local grid X origin", Key::LocalX},
      {"Local grid Y origin", Key::LocalY},
      {"Map X origin", Key::MapX},
      {"AMG grid X origin", Key::MapX},
      {"Map Y origin", Key::MapY},
      {"AMG grid Y origin", Key::MapY},
      {"Mask Description", Key::MaskDescription},
      {"Mask File Name", Key::MaskFileName},
      {"Number of user overrides", Key::UserOverrides},
      {"Minimum Current", Key::MinCurrent},
      {"Maximum Current", Key::MaxCurrent},
      {"Minimum Cycles", Key::MinCycles},
      {"Minimum Number of Repeats", Key::MinRepeats},
      {"Survey Elevation", Key::SurveyElevation},
      {"Topography Comment Line", Key::TopoComment},
      {"Survey Topography Comment Line", Key::TopoComment},
      {"Survey Topography File", Key::TopoComment},
      {"Number of Survey Elevations", Key::ElevationCount},
      {"User Comments", Key::UserComments},
  };
  return table;
}

// The threshold section's keys are read but do not make a file a header file.
bool counted(Key k) {
  // Used by key_line() to decide which keys raise keys_, the count that run() compares with
  // kMinimumKeys.
  switch (k) {
    case Key::MaskDescription:
    case Key::MaskFileName:
    case Key::UserOverrides:
    case Key::MinCurrent:
    case Key::MaxCurrent:
    case Key::MinCycles:
    case Key::MinRepeats:
      return false;
    default:
      return true;
  }
}

// An empty value reads as 0 (a field left blank by hand); anything else must be a number.
double number(const std::string& value) {
  // Any text that parse_number rejects throws BadValue, which makes the whole file Unreadable.
  if (value.empty()) return 0.0;
  const std::optional<double> v = parse_number(value);
  if (!v) throw BadValue{};
  return *v;
}

// Reads a whole number through long_number, then rounds the result with round_half_even before
// narrowing it to 32 bits. An empty value gives 0, and an unreadable one throws BadValue.
std::int32_t whole(const std::string& value) {
  if (value.empty()) return 0;
  const std::optional<double> v = long_number(value);
  if (!v) throw BadValue{};
  return static_cast<std::int32_t>(round_half_even(*v));
}

// The value is read as a double by single_number and then narrowed to float, the type of the
// channel and transmitter fields.
float single(const std::string& value) {
  if (value.empty()) return 0.0f;
  const std::optional<double> v = single_number(value);
  if (!v) throw BadValue{};
  return static_cast<float>(*v);
}

// An empty date leaves a default DateTime rather than failing the read.
DateTime date(const std::string& value) {
  if (value.empty()) return DateTime{};
  const std::optional<DateTime> d = parse_date(value);
  if (!d) throw BadValue{};
  return *d;
}

// Receiver and transmitter names and the operator list keep only what precedes a comma.
std::string before_comma(const std::string& value) {
  // When there is no comma, find gives npos and the whole trimmed value is kept. For example, "A ,
  // B" reads back as "A", which is also what the writer's joined list of operators reads back as.
  return trim(std::string_view(value).substr(0, value.find(',')));
}

// Reads one stream once. Its fields carry state between lines: the selected channel, the version,
// a line read ahead and the open section.
class Reader {
 public:
  explicit Reader(std::istream& in) : in_(in) {}

  // The steps run in this order: parse every line, normalise the header, classify the file by its
  // counted keys, and check only a file that was Read. The partly filled header is returned
  // whatever the status.
  HeaderFileParse run() {
    HeaderFileParse result;
    try {
      parse();
      normalise_header(h_);
      // At least ten counted keys are needed, because the count must be strictly greater than
      // kMinimumKeys.
      result.status = keys_ > kMinimumKeys ? HeaderFileStatus::Read : HeaderFileStatus::NotAHeader;
      if (result.status == HeaderFileStatus::Read) check_complete_and_usable();
    } catch (const BadValue&) {
      result.status = HeaderFileStatus::Unreadable;
    } catch (const Unusable& u) {
      result.status = HeaderFileStatus::Unreadable;
      result.problem = u.problem;
      // An Unusable problem points at the line where it shows, not at the last line read.
      line_number_ = u.line;
    } catch (const std::exception&) {
      result.status = HeaderFileStatus::Unreadable;
    }
    // A hard stream error outranks every other outcome, including Read.
    if (in_.bad()) result.status = HeaderFileStatus::Unreadable;
    result.header = std::move(h_);
    result.keys = keys_;
    result.version = version_;
    result.line_number = line_number_;
    return result;
  }

 private:
  // The next line; false at the end of the file (the line is then empty).
  bool next(std::string& line) {
    // line_number_ counts only the lines that were actually read, so it is the number of the last
    // line consumed.
    if (!read_line(in_, line)) return false;
    ++line_number_;
    return true;
  }
  // The result of next() is ignored, so at the end of the file this gives an empty string. Callers
  // use it to skip lines of fixed layout.
  std::string next_trimmed() {
    std::string line;
    next(line);
    return trim(line);
  }

  void parse() {
    std::string raw;
    // A line held in pending_ is handled before a new line is read. The loop ends only when
    // nothing is pending and the stream is exhausted.
    while (pending_ || next(raw)) {
      std::string line = pending_ ? std::move(*pending_) : trim(raw);
      // Without this reset, the pending line would be handled again on every pass.
      pending_.reset();
      if (line.find(kBlockDashes) != std::string::npos) {
        block_marker();
      } else {
        key_line(line);
      }
    }
  }

  // The line after the dashes is the title. The two lines after the title are taken to be the
  // closing dashes and a blank line, and they are dropped unchecked, so the layout must match
  // header_file_lines().
  void block_marker() {
    const std::string title = next_trimmed();
    enter_section(title);
    if (title == "! Start of Survey Header   !") {
      next_trimmed();
      next_trimmed();
      // In the start block these are the dashes, the blank line, and then the "Header file for
      // ..." line that carries the version.
      file_title(next_trimmed());
    } else if (title == "! User Comments              !") {
      next_trimmed();
      next_trimmed();
      // The comment section counts as one key, like a labelled line.
      ++keys_;
      user_comments();
    } else {
      next_trimmed();
      next_trimmed();
      std::string line;
      // The first line of an ordinary section is held ahead in pending_, and parse() handles it on
      // its next pass.
      if (next(line)) pending_ = trim(line);
    }
  }

  // Every section runs up to the next block marker, the last one up to the end marker; a file
  // that ends before that marker was cut short and would leave the rest of the header unset.
  void enter_section(const std::string& title) {
    // Only the end marker closes the section, so a file that has no markers at all is never
    // reported as cut short.
    if (title == "! End of Survey Header       !") {
      open_section_.reset();
      return;
    }
    std::string name = title;
    // This strips the frame, so "! General Survey Information !" becomes "General Survey
    // Information".
    if (!name.empty() && name.front() == '!') name.erase(0, 1);
    if (!name.empty() && name.back() == '!') name.pop_back();
    name = trim(name);
    // A marker cut before its title is still inside the section before it.
    if (!name.empty() || !open_section_) open_section_ = name;
  }

  // For example, a file that stops after the Contractor Information title gives "the file ends
  // inside the Contractor Information section, before the end of the survey header".
  void check_complete_and_usable() const {
    if (open_section_) {
      const std::string where =
          open_section_->empty() ? std::string() : " inside the " + *open_section_ + " section,";
      throw Unusable{line_number_,
                     "the file ends" + where + " before the end of the survey header"};
    }
    // The database compares channel names without regard to case, and each name is also part
    // of its window columns' names.
    for (std::size_t i = 0; i < h_.channels.size(); ++i) {
      const ChannelDefinition& c = h_.channels[i];
      if (!c.defined()) continue;
      const std::string channel = std::to_string(i + 1);
      if (std::optional<std::string> problem = channel_name_problem(c.name)) {
        throw Unusable{name_lines_[i], "channel " + channel + ": " + *problem};
      }
      for (std::size_t j = 0; j < i; ++j) {
        const ChannelDefinition& earlier = h_.channels[j];
        if (!earlier.defined() || !equals_ignore_case(earlier.name, c.name)) continue;
        const std::string both = "channels " + std::to_string(j + 1) + " and " + channel;
        // The later of the two name lines is reported, because that is where the clash first
        // becomes visible.
        const long line = std::max(name_lines_[i], name_lines_[j]);
        if (earlier.name == c.name) throw Unusable{line, both + " have the same name " + c.name};
        // For example, channels 2 and 5 named "Hz" and "HZ" give "the names of channels 2 and 5
        // (Hz, HZ) differ only in case".
        throw Unusable{line, "the names of " + both + " (" + earlier.name + ", " + c.name +
                                 ") differ only in case"};
      }
    }
  }

  void file_title(const std::string& title) {
    // The last occurrence: the database file named before it may hold the word too.
    const std::size_t at = title.rfind("VELDAR");
    if (at == std::string::npos) return;
    // The offset skips the six letters and the two spaces that the writer puts after the word, so
    // from points at the "V". The five characters taken from "(VELDAR  V3.02)" are "V3.02".
    const std::size_t from = at + 8;
    version_ = from < title.size() ? title.substr(from, 5) : std::string();
  }

  // This is a plain string comparison, character by character. A title without the word leaves the
  // default "V1.00", which counts as old.
  bool old_version() const { return version_ < kPerChannelTransmitterVersion; }

  // Comment lines are kept as written, up to the next section line. The blank line that the
  // writer puts before that section line is not part of the comments.
  void user_comments() {
    std::vector<std::string> lines;
    std::string line;
    bool closed = false;
    while (next(line)) {
      if (line.find(kSectionDashes) != std::string::npos) {
        // The section line is handed back through pending_, so parse() sees it as a block marker.
        pending_ = trim(line);
        closed = true;
        break;
      }
      lines.push_back(line);
    }
    // The trailing blank line is dropped only when a section line closed the comments. At the end
    // of the file, the last line is kept as written.
    if (closed && !lines.empty() && trim(lines.back()).empty()) lines.pop_back();
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) text += "\r\n";
      text += lines[i];
    }
    // A second comment block is appended after the first, with a line break between them only when
    // both are non-empty.
    if (!h_.comments.empty() && !text.empty()) h_.comments += "\r\n";
    h_.comments += text;
  }

  ChannelDefinition& current_channel() {
    // Before any Channel Number line, channel_ is 0 and the values go to channel 1. Otherwise
    // select_channel() has kept channel_ within 1 to kMaxChannels.
    return h_.channels[static_cast<std::size_t>(channel_ < 1 ? 0 : channel_ - 1)];
  }
  // Keys that an older file's single transmitter set-up gives to channel 1.
  ChannelDefinition& setup_channel() { return old_version() ? h_.channels[0] : current_channel(); }

  // The writer puts Channel Number first in each channel block, so the slot is chosen before that
  // channel's own values arrive.
  void select_channel(int n) {
    if (n < 1 || n > kMaxChannels) throw BadValue{};
    // In an old file, channel 1's block has been read in full by the time channel 2 is selected,
    // so the later channel inherits its transmitter set-up. Values that the channel's own block
    // then sets through current_channel(), such as tx_side_x, tx_frequency or alias_delay,
    // overwrite the copy.
    if (old_version() && n >= 2) {
      const ChannelDefinition& first = h_.channels[0];
      ChannelDefinition& c = h_.channels[static_cast<std::size_t>(n - 1)];
      c.tx_side_x = first.tx_side_x;
      c.tx_side_y = first.tx_side_y;
      c.tx_delay = first.tx_delay;
      c.tx_turns = first.tx_turns;
      c.tx_frequency = first.tx_frequency;
      c.antenna_delay = first.antenna_delay;
      c.alias_delay = first.alias_delay;
    }
    channel_ = n;
  }

  // A count of zero or less leaves the list empty. Earlier points are cleared, so a repeated count
  // line replaces the points rather than adding to them.
  void elevations(std::int32_t count) {
    h_.elevations.clear();
    for (std::int32_t i = 0; i < count; ++i) {
      std::string raw;
      if (!next(raw)) throw BadValue{};  // fewer points than the count announces
      std::string line = trim(raw);
      TopoPoint p;
      // A line containing "LINE" in any case has two fields: the first token goes to easting and
      // what next_token leaves of the line goes to northing. The elevation stays unset.
      if (contains_ignore_case(line, "LINE")) {
        p.easting = next_token(line);
        p.northing = line;
      } else {
        p.easting = next_token(line);
        p.northing = next_token(line);
        p.elevation = next_token(line);
      }
      h_.elevations.push_back(std::move(p));
    }
  }

  void key_line(const std::string& line) {
    // The split is at the first colon, so a value may itself contain colons.
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) return;
    const std::string key = trim(std::string_view(line).substr(0, colon));
    if (key.empty()) return;
    const auto found = key_table().find(key);
    // A line whose label is not in the table is skipped without error and is not counted.
    if (found == key_table().end()) return;
    const Key k = found->second;
    const std::string value = trim(std::string_view(line).substr(colon + 1));
    // Each occurrence is counted, repeats included, and so is a key with an empty value.
    if (counted(k)) ++keys_;
    apply(k, value);
  }

  void apply(Key k, const std::string& v) {
    switch (k) {
      case Key::SurveyName:
        h_.survey_name = v;
        break;
      case Key::Contact:
        h_.contact = v;
        break;
      case Key::ReportNumber:
        h_.report_number = v;
        break;
      case Key::CostCode:
        h_.cost_code = v;
        break;
      case Key::StartDate:
        h_.start_date = date(v);
        break;
      case Key::FinishDate:
        h_.finish_date = date(v);
        break;
      case Key::SurveyCost:
        h_.survey_cost = whole(v);
        break;
      case Key::ProductionCost:
        h_.production_cost = whole(v);
        break;
      case Key::ProductionRate:
        h_.production_rate = whole(v);
        break;
      case Key::Contractor:
        h_.contractor = v;
        break;
      case Key::OperatorName:
        h_.operator_name = before_comma(v);
        break;
      case Key::JobNumber:
        h_.job_number = before_comma(v);
        break;
      case Key::ProductionDays:
        h_.production_days = whole(v);
        break;
      case Key::GeneratorModel:
        h_.generator_model = before_comma(v);
        break;
      case Key::PowerlineFilter:
        h_.powerline_filter = single(v);
        break;
      case Key::TxModel:
        h_.tx_model = before_comma(v);
        break;
      case Key::TxSerial:
        h_.tx_serial = before_comma(v);
        break;
      case Key::DutyCycle:
        h_.duty_cycle = single(v);
        break;
      case Key::TurnOn:
        h_.turn_on = single(v);
        break;
      case Key::TurnOff:
        h_.turn_off = single(v);
        break;
      case Key::RxModel:
        h_.rx_model = before_comma(v);
        break;
      case Key::RxSerial:
        h_.rx_serial = before_comma(v);
        break;
      case Key::RxArray:
        h_.rx_array = before_comma(v);
        break;
      case Key::BaseFrequency:
        h_.base_frequency = single(v);
        // Every channel takes the base frequency as its transmitter frequency. The writer puts
        // this line before the channel blocks, so a per-channel frequency read later replaces it.
        for (ChannelDefinition& c : h_.channels) c.tx_frequency = h_.base_frequency;
        break;
      case Key::ChannelNumber:
        select_channel(whole(v));
        break;
      case Key::AntennaName:
        current_channel().name = v;
        // Kept so that check_complete_and_usable() can point at the line where a bad or clashing
        // name was read.
        name_lines_[static_cast<std::size_t>(channel_ < 1 ? 0 : channel_ - 1)] = line_number_;
        break;
      case Key::Antenna:
        current_channel().device = v;
        break;
      case Key::Component:
        current_channel().component = v;
        break;
      case Key::Units:
        // A blank units value is not kept: the channel gets kDefaultUnits instead.
        current_channel().units = v.empty() ? kDefaultUnits : v;
        break;
      case Key::Side:
        current_channel().side = single(v);
        break;
      case Key::Area:
        current_channel().area = single(v);
        break;
      case Key::Gain:
        current_channel().gain = single(v);
        break;
      case Key::OffsetX:
        current_channel().offset_x = single(v);
        break;
      case Key::OffsetY:
        current_channel().offset_y = single(v);
        break;
      case Key::AntennaDelay:
        setup_channel().antenna_delay = single(v);
        break;
      case Key::AliasDelay:
        current_channel().alias_delay = single(v);
        break;
      case Key::TxSideX:
        current_channel().tx_side_x = single(v);
        break;
      case Key::TxSideY:
        current_channel().tx_side_y = single(v);
        break;
      case Key::TxTurns:
        setup_channel().tx_turns = whole(v);
        break;
      case Key::TxFrequency:
        current_channel().tx_frequency = single(v);
        break;
      case Key::TxDelay:
        setup_channel().tx_delay = single(v);
        break;
      case Key::MapSheets:
        h_.map_sheets = v;
        break;
      case Key::Projection:
        h_.projection = v;
        break;
      case Key::Zone:
        h_.zone = whole(v);
        break;
      case Key::Hemisphere:
        h_.hemisphere = v;
        break;
      case Key::Datum:
        h_.datum = v;
        break;
      case Key::Spheroid:
        h_.spheroid = v;
        break;
      case Key::Azimuth:
        h_.grid_azimuth = single(v);
        break;
      case Key::LocalX:
        h_.local_x_origin = number(v);
        break;
      case Key::LocalY:
        h_.local_y_origin = number(v);
        break;
      case Key::MapX:
        h_.map_x_origin = number(v);
        break;
      case Key::MapY:
        h_.map_y_origin = number(v);
        break;
      case Key::MaskDescription:
        h_.thresholds.description = v;
        break;
      case Key::MaskFileName:
        h_.thresholds.file_name = v;
        break;
      case Key::UserOverrides:
        h_.user_overrides = whole(v);
        break;
      case Key::MinCurrent:
        // The four threshold slots follow the order in which the writer puts them: minimum
        // current, maximum current, minimum cycles and minimum repeats.
        h_.thresholds.values[0] = single(v);
        break;
      case Key::MaxCurrent:
        h_.thresholds.values[1] = single(v);
        break;
      case Key::MinCycles:
        h_.thresholds.values[2] = single(v);
        break;
      case Key::MinRepeats:
        h_.thresholds.values[3] = single(v);
        break;
      case Key::SurveyElevation:
        h_.survey_elevation = single(v);
        break;
      case Key::TopoComment:
        h_.topo_comment = v;
        break;
      case Key::ElevationCount:
        // The points follow on the next lines, so they are read here rather than by parse().
        elevations(whole(v));
        break;
      case Key::UserComments:
        user_comments();
        break;
    }
  }

  std::istream& in_;
  SurveyHeader h_;
  // This is set by block_marker() and user_comments() when they have read one line too far.
  std::optional<std::string> pending_;  // a line read ahead, to be handled next
  // Empty (no value) before the first marker and after the end marker. It holds an empty string
  // when a marker was cut off before its title.
  std::optional<std::string> open_section_;      // the section being read, until the end marker
  // The entries are zero for any slot whose name was never read.
  std::array<long, kMaxChannels> name_lines_{};  // where each channel's name was read
  // A file without a version in its title is read as an old file.
  std::string version_ = "V1.00";
  // A value of 0 means no Channel Number has been read yet; current_channel() then uses channel 1.
  int channel_ = 0;
  int keys_ = 0;
  long line_number_ = 0;
};

}  // namespace

// A new Reader is made for each call, so no state carries over from one file to the next.
HeaderFileParse parse_header_file(std::istream& in) { return Reader(in).run(); }

int read_header_file(const std::string& path, SurveyHeader& header, std::string& header_path,
                     Interaction& ui) {
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  // A directory can sometimes be opened as a stream, so it is rejected separately. Errors from
  // is_directory are held in ec and read as "not a directory".
  if (!in || std::filesystem::is_directory(path, ec)) {
    ui.message(kReadFailed);
    return -1;
  }
  HeaderFileParse parsed = parse_header_file(in);
  // Returns 0 only on Read, and only then are header and header_path changed. Every other outcome
  // shows one message and returns -1.
  switch (parsed.status) {
    case HeaderFileStatus::Read:
      header = std::move(parsed.header);
      header_path = path;
      return 0;
    case HeaderFileStatus::NotAHeader:
      ui.message(kNotAHeader);
      return -1;
    case HeaderFileStatus::Unreadable:
      break;
  }
  // Only an Unusable problem carries text; every other failure gets the plain message.
  if (!parsed.problem.empty()) {
    ui.message(std::string(kReadFailed) + " " + path + "\nLine " +
               std::to_string(parsed.line_number) + ": " + parsed.problem);
    return -1;
  }
  ui.message(kReadFailed);
  return -1;
}

std::optional<std::string> choose_header_file_to_read(Interaction& ui) {
  FileChoice choice;
  // Each pair in the filter is a description followed by a pattern, separated by "|".
  choice.filter = "Survey Header Files (*.emh)|*.emh|All files (*.*)|*.*";
  choice.title = "Enter Name of Survey Header File to Read";
  choice.proposed_path = "*.emh";
  const std::optional<std::string> chosen = ui.choose_open_file(choice);
  if (!chosen || chosen->empty()) return std::nullopt;
  std::error_code ec;
  // A filesystem error counts as a missing file, because it is held in ec.
  if (!std::filesystem::is_regular_file(*chosen, ec)) {
    ui.message("The specified file does not exist");
    return std::nullopt;
  }
  return chosen;
}

}  // namespace veldar::survey

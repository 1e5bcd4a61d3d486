/*
 * Reads an Amira-style text file of time-domain readings into the host's ImportState. The file has
 * a title line, a line of keyword pairs and a line of column names, then data rows and backslash
 * lines. Header pairs and each row's columns go through the same apply, which fills keyword
 * fields, window slots and error flags. data_row then converts the windows to V/A, chooses any
 * skip reason and fills st_.data. In the store pass it hands the block to the host; in the other
 * pass it learns input channels. A Fatal ends the file, and run reports it as a fatal outcome.
 */
#include "import/amira_reader.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "common/null_values.hpp"
#include "common/numbers.hpp"
#include "common/text.hpp"
#include "import/change_reports.hpp"
#include "import/sirotem_reader.hpp"

namespace veldar::import {

namespace {

// Thrown to abandon the whole file; run catches it.
struct Fatal {
  std::string text;
};

constexpr std::string_view kAmiraDelimiters = " ,';\t:=";

// Ramp times are written with three decimals: a difference below half the last digit is none.
constexpr double kRampTolerance = 0.0005;

std::string on_line(long n) { return "on line : " + std::to_string(n); }

// Cuts text to 64 characters plus "... " for messages.
std::string shown(const std::string& text) {
  constexpr std::size_t kLongest = 64;
  return text.size() <= kLongest ? text : text.substr(0, kLongest) + "... ";
}

// rfind from position 0 can only match at the start.
bool starts_with(const std::string& s, std::string_view p) { return s.rfind(p, 0) == 0; }

constexpr std::size_t kLongestLine = 1024 * 1024;

// Logical lines: empty lines skipped, a line ending in "&" joined with the next, tabs as blanks.
// `start` is the file line on which the last logical line began.
class LogicalLines {
 public:
  explicit LogicalLines(std::istream& in) : in_(in) {}
  // Blank lines are skipped. count_ counts physical lines, and start_ is where the logical line
  // began, for messages. A trailing "&" is dropped and the next physical line appended; for
  // example "CH1=1 &" then "CH2=2" gives "CH1=1 CH2=2". An "&" on the last line is simply dropped.
  bool next(std::string& out) {
    std::string line;
    for (;;) {
      if (!read_line(in_, line)) return false;
      ++count_;
      if (!trim(without_tabs(line)).empty()) break;
    }
    start_ = count_;
    out = without_tabs(line);
    for (;;) {
      const std::string r = rtrim(out);
      if (r.empty() || r.back() != '&') break;
      // Continuations are for a header or a row too long for one line, not for a whole file.
      if (r.size() > kLongestLine) {
        throw Fatal{"The line continued by \"&\" is too long " + on_line(start_)};
      }
      out = r.substr(0, r.size() - 1);
      std::string more;
      if (!read_line(in_, more)) break;
      ++count_;
      out += without_tabs(more);
    }
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return true;
  }
  long start() const { return start_; }
  long count() const { return count_; }

 private:
  // Tabs become blanks and a trailing carriage return is removed, so CRLF files read like LF
  // files.
  static std::string without_tabs(std::string s) {
    std::replace(s.begin(), s.end(), '\t', ' ');
    if (!s.empty() && s.back() == '\r') s.pop_back();
    return s;
  }
  std::istream& in_;
  long count_ = 0;
  long start_ = 0;
};

// A coordinate or station: a final E or N is dropped, a final W or S negates.
std::optional<double> coordinate(std::string text) {
  // For example "12.5W" gives -12.5 and "300N" gives 300.
  text = trim(text);
  double sign = 1.0;
  if (!text.empty()) {
    const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(text.back())));
    if (last == 'E' || last == 'N') text.pop_back();
    else if (last == 'W' || last == 'S') {
      text.pop_back();
      sign = -1.0;
    }
  }
  const std::optional<double> v = parse_number(text);
  // A value beyond float range counts as invalid, since the values are stored as floats.
  if (!v || !std::isfinite(static_cast<float>(*v))) return std::nullopt;
  return *v * sign;
}

std::optional<double> single(const std::string& text) {
  const std::optional<double> v = parse_number(text);
  if (!v || !std::isfinite(static_cast<float>(*v))) return std::nullopt;
  return v;
}

// The configuration named by a CONFIG value.
std::string configuration_of(const std::string& value) {
  // Prefixes are tested in this order; for example "FIXED LOOP" gives Fixed Loop and "INLOOP"
  // gives In Loop. Text matching none is returned trimmed but otherwise unchanged.
  const std::string u = to_upper(trim(value));
  if (starts_with(u, "COIN")) return "Coincident Loop";
  if (starts_with(u, "DOWN") || starts_with(u, "DRIL") || starts_with(u, "BORE") ||
      u.find("DHR") != std::string::npos) {
    return "Downhole";
  }
  if (starts_with(u, "FIX") || u.find("SRX") != std::string::npos) return "Fixed Loop";
  if (starts_with(u, "MOV")) return "Moving Loop";
  if (starts_with(u, "IN") || u.find("ILR") != std::string::npos) return "In Loop";
  if (starts_with(u, "SLN")) return "Slingram";
  if (starts_with(u, "LOT")) return "LOTEM";
  return trim(value);
}

// The window number of a "CHn" column, 0 when the name is no window column, -1 when its number
// is not one of a reading's windows.
int window_column(const std::string& name) {
  // For example "CH5" gives 5, "CH0" or "CH2.5" gives -1, and "CHANNEL" or "X" gives 0.
  if (!starts_with(name, "CH") || starts_with(name, "CHAN")) return 0;
  const std::optional<double> v = parse_number(name.substr(2));
  if (!v || *v != std::floor(*v) || *v < 1 || *v > kMaxWindows) return -1;
  return static_cast<int>(*v);
}

// How the values of a file are to be made V/A.
enum class Units { MicroVoltsPerAmp, MilliVoltsPerAmp, VoltsPerAmp, NanoVoltsPerAmpSquareMetre };

// One reader handles one file in one pass. store_ fixes whether this is the store pass, and every
// keyword field persists from row to row until a later row changes it.
class AmiraReader {
 public:
  AmiraReader(std::istream& in, ImportHost& host, std::string data_path)
      : lines_(in),
        host_(host),
        st_(host.state()),
        store_(st_.mode == PassMode::Store),
        data_path_(std::move(data_path)) {}

  // lines_read is the count of physical lines, also after a Fatal.
  ReaderOutcome run() {
    ReaderOutcome out;
    try {
      read_file();
    } catch (const Fatal& f) {
      out.fatal = true;
      out.fatal_text = f.text;
    }
    out.lines_read = lines_.count();
    return out;
  }

 private:
  // Whether a title of our own output names a RAW output. The value follows " USING : ", so a
  // database or channel whose name holds "RAW" does not make a reduced output look like one.
  static bool raw_title(const std::string& upper_title) {
    // The search is for the last " USING : ", which is 9 characters long; for example "... USING :
    // RAW" counts as raw.
    const auto using_at = upper_title.rfind(" USING : ");
    if (using_at == std::string::npos) return upper_title.find("RAW") != std::string::npos;
    return trim(upper_title.substr(using_at + 9)) == "RAW";
  }

  void read_file() {
    start_block_state();
    ++st_.counters.blocks_read;
    st_.counters.block_number = std::to_string(st_.block.block_number);
    ++st_.summary.header_blocks;

    std::string title;
    if (!lines_.next(title)) return;
    const std::string upper_title = to_upper(title);
    // own_ marks a file this program wrote that is not raw output. Only such files take "\RAW"
    // rows, and their channels are raw channel 1.
    own_ = upper_title.find("VELDAR") != std::string::npos && !raw_title(upper_title);
    if (own_ && !store_ && learn_input_channel(st_, "RAW")) {
      log_block(" Component field found: RAW");
    }
    std::string header;
    if (lines_.next(header)) apply_pairs(header, lines_.start());
    std::string names_line;
    if (lines_.next(names_line)) {
      // Column names are upper-cased, so apply can match keywords without regard to case.
      std::string rest = to_upper(names_line);
      while (!rest.empty()) columns_.push_back(next_amira_token(rest));
    }
    first_column_ = 0;
    last_column_ = 0;
    // These are the smallest and largest CH numbers; for example columns STATION, CH3, CH4, CH10
    // give 3 and 10.
    for (const std::string& c : columns_) {
      const int w = window_column(c);
      if (w < 0) throw Fatal{"Channel column definitions are invalid " + shown(c)};
      if (w == 0) continue;
      if (first_column_ == 0 || w < first_column_) first_column_ = w;
      last_column_ = std::max(last_column_, w);
    }
    // At least one window column is required.
    if (first_column_ == 0) throw Fatal{"Channel column definitions are invalid "};
    // The channel file is read after the column line, so its pairs apply and its DELAY rows
    // replace any times.
    if (!channel_file_.empty()) read_channel_file();
    // Runs after the header and channel-file pairs have set LOOPAREA or LSIDE.
    loop_size();

    header_block();
    std::string line;
    while (lines_.next(line)) {
      data_line(line);
      // Lets the host update its counters once per logical line.
      host_.counters_changed();
    }
  }

  // These are the defaults for each file; tx_side_x is not reset, so loop_size can compare against
  // it.
  void start_block_state() {
    BlockState& b = st_.block;
    b.block_number = 0;
    b.reading_time = DateTime{};
    b.operator_id = "1";
    b.tx_id.clear();
    b.a_spacing = 100.0f;
    b.voltage = kBlank;
    b.duty_cycle = 50.0f;
    b.rx_moment = 0.0f;
    b.tx_turns = 1;
    b.tx_delay = 0.0f;
    b.alias_filter = "IN";
    b.machine_eprom.clear();
    b.sampling_delay = 0.0f;
    b.alias_delay = 0.0f;
    b.tx_current = kBlank;
    b.rx_delay = 0.0f;
    b.frequency = 0.0f;
    b.configuration = "In Loop";
    b.software_version.clear();
    st_.receivers.clear();
  }

  std::string block_prefix() const { return "Block : " + std::to_string(st_.block.block_number); }
  void log_block(const std::string& text) { host_.log(block_prefix() + text); }

  void report(const std::string& key, const std::string& first, const std::string& changed,
              const std::string& value) {
    if (const auto text = previous_.note(key, first, changed, value)) log_block(*text);
  }

  // A keyword error: its message once per keyword and pass; the row it stands in is not taken.
  void keyword_error(const std::string& keyword, const std::string& text, const std::string& value,
                     long line) {
    // row_error_ is set on every error, even when the message has already been shown, so each bad
    // row is still skipped.
    row_error_ = true;
    if (!reported_.insert(keyword).second) return;
    host_.ui().message(text + shown(value) + " " + on_line(line));
  }

  // Keyword and value pairs, applied in order: a keyword followed by "=", ":" or a blank, then
  // its value. A free-text value written after "=" ("INSTRUMENT=Zonge GDP-32") runs to the next
  // "KEYWORD=", and a time keeps its colons ("TIME=10:22:05").
  void apply_pairs(const std::string& text, long line) {
    const std::vector<Token> t = tokens(text);
    for (std::size_t i = 0; i < t.size();) {
      const Token& key = t[i++];
      const std::string keyword = to_upper(key.text);
      std::string value = i < t.size() ? t[i++].text : std::string();
      if (keyword == "TIME") {
        while (i < t.size() && t[i - 1].ended_by == ':') value += ":" + t[i++].text;
      } else if (key.ended_by == '=' && free_text(keyword)) {
        while (i < t.size() && t[i].ended_by != '=' && t[i].ended_by != ':' &&
               t[i - 1].ended_by != '=' && t[i - 1].ended_by != ':') {
          value += " " + t[i++].text;
        }
      }
      // A keyword with an empty value is still applied, so text keywords report it.
      if (keyword.empty() && value.empty()) continue;
      apply(keyword, value, line);
    }
  }

  struct Token {
    std::string text;
    char ended_by = ' ';  // '=' or ':' when one follows the token, else ' '
  };

  // The tokens of a line as next_amira_token gives them, each with the separator after it.
  static std::vector<Token> tokens(const std::string& text) {
    // Only "=" and ":" are recorded as ended_by, and blanks before a separator belong to it. For
    // example "LINE = 10" gives LINE ('=') and then 10; two separators in a row give an empty
    // token.
    auto separator = [](char c) { return kAmiraDelimiters.find(c) != std::string_view::npos; };
    std::vector<Token> out;
    std::size_t p = 0;
    const std::size_t n = text.size();
    for (;;) {
      while (p < n && text[p] == ' ') ++p;
      if (p >= n) break;
      const std::size_t start = p;
      while (p < n && !separator(text[p])) ++p;
      Token t{text.substr(start, p - start), ' '};
      // The separator that ends the token, after any blanks ("LINE = 10", "1 , 2").
      std::size_t q = p;
      while (q < n && text[q] == ' ') ++q;
      if (q < n && separator(text[q])) {
        if (text[q] == '=' || text[q] == ':') t.ended_by = text[q];
        p = q + 1;
      } else {
        p = q;
      }
      out.push_back(std::move(t));
    }
    return out;
  }

  // Free text is used only when "=" follows the keyword.
  static bool free_text(const std::string& keyword) {
    for (const char* k : {"INST", "INSTRUMENT", "TEMINST", "TX_TYPE", "PROJECT", "OPERATOR",
                          "DATATYPE"}) {
      if (keyword == k) return true;
    }
    return false;
  }

  // A number for `keyword`, or nullopt after its error.
  std::optional<double> number(const std::string& keyword, const std::string& value,
                               const std::string& text, long line) {
    const std::optional<double> v = single(value);
    if (!v) keyword_error(keyword, text, value, line);
    return v;
  }

  bool text_value(const std::string& keyword, const std::string& value, const std::string& text,
                  long line) {
    if (!trim(value).empty()) return true;
    keyword_error(keyword, text, value, line);
    return false;
  }

  // Header pairs and data columns both go through here, so a column named LINE or STATION sets
  // that value for each row. Window columns are tested first, and unknown keywords are ignored.
  void apply(const std::string& k, const std::string& value, long line) {
    auto is = [&k](std::initializer_list<const char*> names) {
      for (const char* n : names) {
        if (k == n) return true;
      }
      return false;
    };
    BlockState& b = st_.block;
    if (const int w = window_column(k); w != 0) {
      if (w < 0) throw Fatal{"Channel column definitions are invalid " + shown(k)};
      window_value(w, value, line);
    } else if (is({"BOREHOLE", "HOLE", "LINE", "PROFILE"})) {
      if (text_value(k, value, k + " is not correctly defined ", line)) {
        b.survey_line = trim(value);
        report("line", " Line number is ", " Line number has changed to ", b.survey_line);
      }
    } else if (is({"STATION", "STN", "READING", "SOUNDING"})) {
      if (trim(value).empty()) {
        // An empty station is 0.
        station_ = 0.0;
      } else if (const std::optional<double> v = coordinate(value)) {
        station_ = *v;
      } else {
        keyword_error(k, k + " number is not correctly defined ", value, line);
      }
    } else if (is({"EAST", "X"})) {
      // Eastings and northings are only checked, not kept.
      if (!coordinate(value)) keyword_error(k, "Easting is not correctly defined ", value, line);
    } else if (is({"NORTH", "NRTH", "Y"})) {
      if (!coordinate(value)) keyword_error(k, "Northing is not correctly defined ", value, line);
    } else if (is({"AZIM", "AZIMUTH"})) {
      number(k, value, "Azimuth is not correctly defined ", line);
    } else if (is({"C", "COMPONENT"})) {
      if (text_value(k, value, "Component is not correctly defined ", line)) {
        component_ = trim(value).substr(0, kInputNameWidth);
      }
    } else if (k == "CHANNELFILE") {
      if (text_value(k, value, "Channel file is not correctly defined ", line)) {
        channel_file_ = trim(value);
        log_block(" Channel file found: " + channel_file_);
      }
    } else if (is({"CONFIG", "CONFIGURATION", "LAYOUT", "TYPE", "SURVEY_TYPE", "ARRAY"})) {
      if (text_value(k, value, "Configuration is not correctly defined ", line)) {
        const std::string c = configuration_of(value);
        // The first configuration is logged as found, and a later different one as a change.
        if (!configuration_named_) {
          log_block("Survey Configuration is " + c);
        } else if (c != b.configuration) {
          log_block("Survey Configuration has changed from " + b.configuration + " to : " + c);
        }
        b.configuration = c;
        configuration_named_ = true;
      }
    } else if (is({"CURR", "CURRENT", "CUR"})) {
      if (const auto v = number(k, value, "Current is not correctly defined ", line)) {
        b.tx_current = static_cast<float>(*v);
      }
    } else if (k == "CYCLES") {
      if (const auto v = number(k, value, "Number of Cycles is invalid ", line)) {
        // The 1e9 bound keeps the rounded value within int32; round_half_even turns 2.5 into 2.
        if (std::fabs(*v) <= 1e9) b.cycles = static_cast<std::int32_t>(round_half_even(*v));
        else keyword_error(k, "Number of Cycles is invalid ", value, line);
      }
    } else if (k == "DATATYPE") {
      text_value(k, value, "Data type is not correctly defined ", line);
    } else if (k == "DATE") {
      if (!parse_date(value)) keyword_error(k, "Date is not correctly defined ", value, line);
    } else if (is({"DELAY", "DEL"})) {
      // Each DELAY pair appends one window time of zero width.
      if (const auto v = number(k, value, "DELAY is invalid ", line)) add_time(*v, 0.0, line);
    } else if (k == "DEPTH") {
      number(k, value, "Depth is not correctly defined ", line);
    } else if (k == "DIP") {
      number(k, value, "Dip is not correctly defined ", line);
    } else if (is({"DIST", "DIST_ABS", "DISTANCE"})) {
      number(k, value, "Distance is not correctly defined ", line);
    } else if (is({"ELEV", "ELEVATION", "Z"})) {
      number(k, value, "Elevation is not correctly defined ", line);
    } else if (is({"F", "FREQUENCY"})) {
      if (text_value(k, value, "Frequency is not correctly defined ", line)) {
        frequency_text_ = trim(value);
      }
    } else if (k == "FREQ") {
      if (const auto v = number(k, value, "Frequency is not correctly defined ", line)) {
        base_frequency_ = static_cast<float>(*v);
      }
    } else if (k == "FILTER") {
      if (text_value(k, value, "Filter is not correctly defined ", line)) {
        b.notch_filter = trim(value).substr(0, 10);
      }
    } else if (is({"G", "GAIN"})) {
      // The gain is kept as its trimmed text once it parses as a number.
      if (number(k, value, "Gain is not correctly defined ", line)) gain_ = trim(value);
    } else if (is({"INIT", "INIT_DELAY", "INITDELAY"})) {
      if (const auto v = number(k, value, "Initial delay is not correctly defined ", line)) {
        b.tx_delay = static_cast<float>(*v);
        report("txdelay", " Tx delay is ", " Tx delay has changed to ", format_general(b.tx_delay));
      }
    } else if (is({"INST", "INSTRUMENT", "TEMINST"})) {
      if (text_value(k, value, "Instrument is not correctly defined ", line)) {
        instrument_ = trim(value);
        report("inst", " Instrument type is ", " Instrument type is ", instrument_);
      }
    } else if (k == "JOBNUM") {
      if (text_value(k, value, "Job number is not correctly defined ", line)) {
        b.job_number = trim(value).substr(0, 10);
      }
    } else if (k == "LOOP") {
      number(k, value, "Loop number is not correctly defined ", line);
    } else if (is({"LOOPAREA", "TXAREA"})) {
      if (const auto v = number(k, value, "Tx area is not correctly defined ", line)) {
        loop_area_ = *v;
      }
    } else if (k == "LSIDE") {
      if (const auto v = number(k, value, "Loop side is not correctly defined ", line)) {
        loop_side_ = *v;
      }
    } else if (is({"NCH", "NUMTIMES"})) {
      number(k, value, "Number of times is not correctly defined ", line);
    } else if (k == "OFFTIME") {
      if (number(k, value, "Transmitter offtime is not correctly defined ", line)) {
        report("offtime", " Tx turn off is ", " Tx turn off has changed to ", trim(value));
      }
    } else if (k == "ONTIME") {
      if (number(k, value, "Transmitter ontime is not correctly defined ", line)) {
        report("ontime", " Tx turn on is ", " Tx turn on has changed to ", trim(value));
      }
    } else if (k == "OPERATOR") {
      if (text_value(k, value, "Operator is not correctly defined ", line)) {
        b.operator_id = trim(value).substr(0, 10);
      }
    } else if (k == "PROJECT") {
      text_value(k, value, "Project is not correctly defined ", line);
    } else if (is({"RAMP", "RMP", "TURNOFF"})) {
      if (const auto v = number(k, value, "Transmitter turnoff time is not correctly defined ",
                                line)) {
        // Checked against the survey's ramp times in header_block.
        turn_off_ = *v;
        report("turnoff", " Tx turn off is ", " Tx turn off has changed to ", format_general(*v));
      }
    } else if (is({"RISETIME", "TURNON"})) {
      if (const auto v = number(k, value, "Transmitter turnon time is not correctly defined ",
                                line)) {
        turn_on_ = *v;
        report("turnon", " Tx turn on is ", " Tx turn on has changed to ", format_general(*v));
      }
    } else if (k == "RXAREA") {
      if (const auto v = number(k, value, "Transmitter area is not correctly defined ", line)) {
        rx_area_ = *v;
      }
    } else if (k == "RXDELAY") {
      if (const auto v = number(k, value, "Antenna delay is invalid ", line)) {
        b.rx_delay = static_cast<float>(*v);
        report("rxdelay", " Antenna Delay is ", " Antenna Delay has changed to ",
               format_general(b.rx_delay));
      }
    } else if (k == "TIME") {
      if (!parse_time(value)) keyword_error(k, "Time is not correctly defined ", value, line);
    } else if (k == "TX_TYPE") {
      text_value(k, value, "Tx model is not correctly defined ", line);
    } else if (k == "TURNS") {
      if (const auto v = number(k, value, "Trabsmitter turns is not correctly defined ", line)) {
        if (std::fabs(*v) <= 1e9) {
          b.tx_turns = static_cast<std::int32_t>(round_half_even(*v));
          report("turns", " Tx turns is ", " Tx Turns has changed to ", std::to_string(b.tx_turns));
        } else {
          keyword_error(k, "Trabsmitter turns is not correctly defined ", value, line);
        }
      }
    } else if (k == "UNITS") {
      if (text_value(k, value, "Units is not correctly defined ", line)) units(value);
    } else if (is({"XCOLLAR", "YCOLLAR", "ZCOLLAR"})) {
      const char* axis = k == "XCOLLAR" ? "X" : k == "YCOLLAR" ? "Y" : "Z";
      number(k, value, std::string(axis) + " collar location is not correctly defined ", line);
    } else if (starts_with(k, "LV") && k.size() > 2) {
      const char last = k.back();
      if (last != 'X' && last != 'Y' && last != 'Z') {
        keyword_error(k, "loop vertex location is not correctly defined: must end in X, Y or Z ",
                      value, line);
      } else {
        number(k, value, "loop vertex location is not correctly defined " + k + " ", line);
      }
    }
  }

  // "*", anything starting "-999999", or exactly 1e33 makes the slot blank. A number is kept in
  // window_read_, with the slot set to 0 as a mark of presence. An unparsable value leaves the
  // slot blank, as data_row set it, and flags the row. w comes from window_column, so the index is
  // within the arrays.
  void window_value(int w, const std::string& value, long line) {
    const std::string v = trim(value);
    float& slot = window_values_[static_cast<std::size_t>(w - 1)];
    if (v == "*" || starts_with(v, "-999999")) {
      slot = kBlank;
      return;
    }
    const std::optional<double> x = parse_number(v);
    if (!x) {
      keyword_error("CH", "Channel value is not correctly defined ", value, line);
      return;
    }
    if (*x == 1e33) {
      slot = kBlank;
      return;
    }
    window_read_[static_cast<std::size_t>(w - 1)] = *x;
    slot = 0.0f;  // present; made V/A when the row is taken
  }

  // Parentheses and case are ignored. Unknown unit text leaves the previous units, which start as
  // µV/A.
  void units(const std::string& value) {
    std::string u = trim(value);
    if (!u.empty() && u.front() == '(') u.erase(0, 1);
    if (!u.empty() && u.back() == ')') u.pop_back();
    u = to_upper(trim(u));
    if (u == "UV/A") units_ = Units::MicroVoltsPerAmp;
    else if (u == "MV/A") units_ = Units::MilliVoltsPerAmp;
    else if (u == "V/A") units_ = Units::VoltsPerAmp;
    else if (u == "NV/AM^2" || u == "NV/AM2" || u == "NV/AM\xC2\xB2") {
      units_ = Units::NanoVoltsPerAmpSquareMetre;
    }
  }

  void add_time(double centre, double width, long line) {
    if (times_.size() >= static_cast<std::size_t>(kMaxWindows)) {
      throw Fatal{"More than 64 window times are given " + on_line(line)};
    }
    times_.push_back({static_cast<float>(centre), static_cast<float>(width)});
  }

  // Where a named channel file is: a bare name beside the data file first.
  std::string channel_file_path() const {
    // A bare name is looked for beside the data file first; otherwise the name is used as given.
    const std::filesystem::path named(channel_file_);
    if (!named.has_parent_path()) {
      const std::filesystem::path beside =
          std::filesystem::path(data_path_).parent_path() / named;
      std::error_code ec;
      if (std::filesystem::is_regular_file(beside, ec)) return beside.string();
    }
    return channel_file_;
  }

  void read_channel_file() {
    const std::string path = channel_file_path();
    std::error_code ec;
    std::ifstream in;
    // The file is opened only if it is a regular file; anything else is fatal.
    if (std::filesystem::is_regular_file(path, ec)) in.open(path, std::ios::binary);
    if (!in.is_open()) throw Fatal{"The specified channel file does not exist " + path};
    LogicalLines lines(in);
    std::string line;
    // The layout is a title, a line of pairs, a column line starting with DELAY, then rows of a
    // centre and an optional width. A file that ends early leaves the times as they were.
    if (!lines.next(line)) return;  // the title
    if (!lines.next(line)) return;
    apply_pairs(line, lines.start());
    if (!lines.next(line)) return;
    std::string rest = to_upper(line);
    // "DELAY" alone, or followed by the width column this program writes.
    if (next_amira_token(rest) != "DELAY") {
      throw Fatal{"The specified channel file does not have the correct column format : " +
                  shown(trim(line))};
    }
    // The times are cleared only after the column line checks out.
    times_.clear();
    while (lines.next(line)) {
      std::string tokens = line;
      const std::string delay = next_amira_token(tokens);
      const std::optional<double> centre = single(delay);
      if (!centre) throw Fatal{"DELAY is invalid " + shown(delay) + " " + on_line(lines.start())};
      const std::optional<double> width = single(next_amira_token(tokens));
      // A missing or invalid width counts as 0.
      add_time(*centre, width ? *width : 0.0, lines.start());
    }
  }

  void loop_size() {
    float side = 0.0f;
    // The area comes before the side, and its square root is the side; for example 10000 gives
    // 100.
    if (loop_area_ > 0.0) side = static_cast<float>(std::sqrt(loop_area_));
    else if (loop_side_ > 0.0) side = static_cast<float>(loop_side_);
    if (side <= 0.0f) return;
    BlockState& b = st_.block;
    // The side is set the first time. A later different side replaces it only under the kSkipData
    // loop policy.
    if (b.tx_side_x == 0.0f) {
      b.tx_side_x = b.tx_side_y = side;
      log_block(" Tx SideX is " + format_general(side));
    } else if (host_.policies().tx_loop == kSkipData && side != b.tx_side_x) {
      b.tx_side_x = b.tx_side_y = side;
      log_block(" Tx SideX has changed to " + format_general(side));
    }
  }

  void header_block() {
    ++st_.counters.header_count;
    st_.counters.operator_id = st_.block.operator_id;
    st_.counters.job_number = st_.block.job_number;
    // Only the store pass checks the survey and stores the header.
    if (!store_) return;
    if (const survey::SurveyHeader* s = host_.survey()) {
      // A file that names no configuration contradicts none.
      const std::string mine = trim(st_.block.configuration.substr(0, 10));
      // The comparison uses the first 10 characters, ignoring case.
      if (configuration_named_ && !equals_ignore_case(mine, trim(s->rx_array.substr(0, 10)))) {
        header_error("Datafile array " + st_.block.configuration + " does not match survey type " +
                     s->rx_array);
      }
      // For example a difference of 0.0004 passes and 0.0006 fails.
      if (turn_off_ && std::fabs(*turn_off_ - s->turn_off) > kRampTolerance) {
        header_error("Transmitter turn off does not match");
      }
      if (turn_on_ && std::fabs(*turn_on_ - s->turn_on) > kRampTolerance) {
        header_error("Transmitter turn on does not match");
      }
    }
    // With a header error, no header is stored, and data_row stores none of the file's rows.
    if (st_.header_error) {
      host_.log("Header Block : " + std::to_string(st_.block.block_number) +
                " not stored because " + st_.reason);
      return;
    }
    std::string error;
    // A line the host does not confirm ends the whole file.
    if (!host_.confirm_line(st_.block.survey_line, error)) throw Fatal{error};
    // The block gets one receiver channel, channel 1.
    ReceiverChannel rc;
    rc.channel = 1;
    rc.serial = -99999;
    rc.passed = kBlank;
    st_.receivers = {rc};
    // A return of 0 means the header was stored.
    if (host_.store_new_header_block() == 0) {
      st_.accepted = true;
      ++st_.summary.headers_stored;
      st_.counters.block_number = std::to_string(st_.block.block_number);
    }
  }

  void header_error(const std::string& reason) {
    add_data_error(st_, reason);
    st_.header_error = true;
  }

  void data_line(std::string line) {
    bool raw_row = false;
    // A line starting with a backslash and holding TIMES anywhere gives the window times after
    // that word. In own files a "\RAW" line becomes a raw row, and any other backslash line is
    // ignored.
    if (starts_with(trim(line), "\\")) {
      const std::string upper = to_upper(line);
      if (const std::size_t at = upper.find("TIMES"); at != std::string::npos) {
        times_line(line.substr(at + 5));
        return;
      }
      if (!own_ || upper.find("\\RAW") == std::string::npos) return;
      const std::size_t slash = line.find('\\');
      // The backslash and the three characters after it become four blanks, so the rest parses
      // like an ordinary row; for example "\RAW 200 1.5" becomes "     200 1.5".
      line.replace(slash, std::min<std::size_t>(4, line.size() - slash), "    ");
      raw_row = true;
    }
    data_row(line, raw_row);
  }

  void times_line(std::string rest) {
    // The list replaces all earlier times; invalid tokens are reported and skipped.
    times_.clear();
    while (!trim(rest).empty()) {
      const std::string token = next_amira_token(rest);
      if (token.empty()) continue;
      const std::optional<double> v = single(token);
      if (!v) {
        keyword_error("TIMES", "DELAY is invalid ", token, lines_.start());
        continue;
      }
      add_time(*v, 0.0, lines_.start());
    }
  }

  void data_row(const std::string& line, bool raw_row) {
    const long n = lines_.start();
    ++st_.summary.data_blocks;
    ++st_.counters.blocks_read;
    row_error_ = false;
    st_.block_error = false;
    // Every window starts blank, so columns missing from this row stay blank.
    window_values_.fill(kBlank);
    std::string rest = line;
    for (const std::string& column : columns_) {
      // When the row runs out before a column, that column is not applied and its keyword keeps
      // the value from earlier rows, for example the station.
      if (trim(rest).empty()) break;
      apply(column, next_amira_token(rest), n);
    }
    const std::string component = raw_row ? std::string("RAW") : component_;
    st_.block.rx_location = static_cast<float>(station_);
    st_.block.tx_location = station_;
    take_frequency();

    // The row's windows: the times belong to the window columns from the first on, unless the
    // times cover every window from 1.
    const std::size_t count = times_.empty() ? static_cast<std::size_t>(last_column_)
                                             : times_.size();
    const int offset = !times_.empty() &&
                               static_cast<int>(times_.size()) == last_column_ - first_column_ + 1
                           ? first_column_ - 1
                           : 0;
    std::vector<float> values(count, kBlank);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t column = i + static_cast<std::size_t>(offset);
      // Absent or out-of-range columns stay blank.
      if (column >= window_values_.size() || !is_present(window_values_[column])) continue;
      // For example 250 µV/A gives 2.5e-4 V/A; 5 nV/Am² with RXAREA 100 gives 5 × 100 × 1e-9 =
      // 5e-7.
      const float v = static_cast<float>(window_read_[column] * unit_factor());
      // A value that is not finite as a float flags the row, so it is skipped.
      if (!std::isfinite(v)) {
        keyword_error("CH", "Channel value is not correctly defined ",
                      format_general(window_read_[column]), n);
        continue;
      }
      values[i] = v;
    }
    report("windows", " Number of windows is ", " Number of windows has changed to ",
           std::to_string(count));

    std::string skip_reason;
    // Skip reasons in order of precedence: no component, any field error, then nV/Am² without a
    // receiver area.
    if (component.empty()) skip_reason = "No component is given for the reading";
    else if (row_error_) skip_reason = "The reading has a field that is not correctly defined";
    else if (units_ == Units::NanoVoltsPerAmpSquareMetre && rx_area_ <= 0.0) {
      skip_reason = "Values in nV/Am^2 need the receiver area (RXAREA)";
      add_data_error(st_, skip_reason);
    }
    if (skip_reason.empty()) {
      // The pass that does not store learns each new input channel here.
      if (!store_ && learn_input_channel(st_, component)) {
        log_block(" Component field found: " + component);
      }
      report_gain(component);
      remember_windows();
      fill_block(component, raw_row, values);
    }
    if (store_ && skip_reason.empty() && !st_.header_error) {
      if (times_.empty()) throw Fatal{"The channel times for this data file are undefined "};
      if (st_.block.frequency == 0.0f) ask_frequency();
      // A line-list row is added only at the start of a new line that is not appended to an
      // existing one.
      if (st_.new_line && !st_.append_line) host_.add_line_list_row();
      st_.new_line = false;
      // A return of 0 means the readings were stored.
      if (host_.store_channel_readings(0, false) == 0) {
        st_.accepted = true;
        ++st_.counters.data_count;
        return;
      }
      ++st_.counters.readings_skipped;
      return;
    }
    if (store_) {
      const std::string why = st_.header_error ? st_.reason : skip_reason;
      host_.log("Data Block : " + std::to_string(st_.block.block_number) + " not stored because " +
                why);
      add_count(st_.summary.blocks_skipped, why);
    }
    // The pass that does not store only counts readings as taken or skipped.
    if (skip_reason.empty() && !st_.header_error) ++st_.counters.data_count;
    else ++st_.counters.readings_skipped;
  }

  double unit_factor() const {
    switch (units_) {
      case Units::MicroVoltsPerAmp: return 1e-6;
      case Units::MilliVoltsPerAmp: return 1e-3;
      case Units::VoltsPerAmp: return 1.0;
      case Units::NanoVoltsPerAmpSquareMetre: return rx_area_ * 1e-9;
    }
    return 1e-6;
  }

  // The frequency of the row from its frequency text (or the SIROTEM window set it names).
  void take_frequency() {
    BlockState& b = st_.block;
    float f = 0.0f;
    if (to_upper(instrument_).find("SIROTEM") == std::string::npos) {
      // The default "U" parses as no number, giving 0. A trailing "HZ" and a leading Z, P, Q or G
      // before a number are removed; for example "G25Hz" gives 25.
      std::string t = frequency_text_.empty() ? "U" : frequency_text_;
      if (t.size() >= 2 && equals_ignore_case(t.substr(t.size() - 2), "HZ")) t.resize(t.size() - 2);
      if (t.size() > 1) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
        if ((c == 'Z' || c == 'P' || c == 'Q' || c == 'G') && parse_number(t.substr(1))) {
          t.erase(0, 1);
        }
      }
      const std::optional<double> v = single(trim(t));
      f = v && *v > 0.0 ? static_cast<float>(*v) : 0.0f;
    } else {
      // The first letter C, E or S picks SIROTEM set 1, 2 or 3.
      const char c = frequency_text_.empty()
                         ? ' '
                         : static_cast<char>(std::toupper(static_cast<unsigned char>(
                               frequency_text_[0])));
      const int set = c == 'C' ? 1 : c == 'E' ? 2 : c == 'S' ? 3 : 0;
      f = sirotem_frequency(set, last_column_);
      // When the set changes, its window table replaces the times, cut to last_column_ windows;
      // rows with the same set keep the times.
      if (set != 0 && set != sirotem_set_) {
        sirotem_set_ = set;
        survey::TimeWindows table = sirotem_window_table(set);
        if (table.size() > static_cast<std::size_t>(last_column_)) table.resize(last_column_);
        times_ = table;
      }
    }
    // A frequency the file gives as a number (FREQ) stands when the text leaves it unknown; the
    // person's answer stands for the rest of the file.
    if (f == 0.0f) f = base_frequency_;
    if (f == 0.0f) f = answered_frequency_;
    b.frequency = f;
    if (f > 0.0f) {
      report("freq", " Frequency is ", " Frequency has changed to ", format_general(f));
    }
  }

  // Called only while storing a row whose frequency is still 0. A cancelled or invalid answer
  // keeps it 0, so the next stored row asks again.
  void ask_frequency() {
    const std::optional<std::string> answer =
        host_.ui().input_box("Enter survey frequency", "", "");
    const std::optional<double> v = answer ? single(trim(*answer)) : std::nullopt;
    if (v && *v > 0.0) {
      answered_frequency_ = static_cast<float>(*v);
      st_.block.frequency = answered_frequency_;
      report("freq", " Frequency is ", " Frequency has changed to ",
             format_general(answered_frequency_));
    }
  }

  void report_gain(const std::string& component) {
    // st_.gains remembers one gain per input channel, and channels outside it are not reported.
    const int input = find_input_channel(st_, component);
    if (input < 0 || static_cast<std::size_t>(input) >= st_.gains.size()) return;
    std::optional<std::string>& memory = st_.gains[static_cast<std::size_t>(input)];
    const std::string position = std::to_string(input + 1);
    if (!memory) log_block(" Gain for input " + position + " is " + gain_);
    else if (*memory != gain_) log_block(" Gain for input " + position + " has changed to " + gain_);
    memory = gain_;
  }

  void remember_windows() {
    survey::TimeWindows& memory = st_.window_memory;
    // The first row's times become the memory.
    if (memory.empty()) {
      memory = times_;
      return;
    }
    const std::size_t common = std::min(memory.size(), times_.size());
    for (std::size_t w = 0; w < common; ++w) {
      const double a = memory[w].centre;
      const double b = times_[w].centre;
      // Later centres are compared relative to |a| + 1; for example 0.1 against 0.106 gives 0.006
      // / 1.1 ≈ 0.0055 > 0.005, so it is an error.
      if (std::fabs(a - b) / (std::fabs(a) + 1.0) > 0.005) {
        add_data_error(st_, "One or more time window has changed");
        break;
      }
    }
    // A longer list of times extends the memory with its extra windows.
    if (times_.size() > memory.size()) {
      memory.insert(memory.end(), times_.begin() + static_cast<long>(memory.size()), times_.end());
    }
    st_.largest_window_count =
        std::max(st_.largest_window_count, static_cast<int>(times_.size()));
  }

  // Each row becomes one block with a single channel. The station is rounded half to even for the
  // Tx and Rx ids.
  void fill_block(const std::string& component, bool raw_row, std::vector<float> values) {
    st_.data = DataBlock{};
    st_.data.windows = times_;
    st_.data.tx_id = static_cast<double>(round_half_even(station_));
    BlockChannel c;
    c.input_name = component;
    const int input = find_input_channel(st_, component);
    // Own files and raw rows use raw channel 1; otherwise the input's position plus one, which is
    // 0 for an unknown input.
    c.raw_channel = own_ || raw_row ? 1 : input + 1;
    c.station = static_cast<float>(station_);
    c.rx_id = static_cast<float>(round_half_even(station_));
    c.gain = gain_;
    c.attenuator = "OUT";
    c.self_potential = kBlank;
    c.contact_resistance = kBlank;
    c.values = std::move(values);
    st_.data.channels.push_back(std::move(c));
  }

  LogicalLines lines_;
  ImportHost& host_;
  ImportState& st_;
  bool store_;
  std::string data_path_;
  bool own_ = false;
  std::vector<std::string> columns_;
  int first_column_ = 0;
  int last_column_ = 0;
  ChangeReports previous_;
  std::set<std::string> reported_;  // keywords whose error was shown in this pass
  bool row_error_ = false;
  std::array<float, kMaxWindows> window_values_{};
  // This holds the numbers read for each window; window_values_ only marks which windows are
  // present until the row converts them.
  std::array<double, kMaxWindows> window_read_{};
  survey::TimeWindows times_;
  // Keyword values.
  std::string component_;
  std::string channel_file_;
  // "U" gives no frequency in take_frequency, so FREQ or an answer is used.
  std::string frequency_text_ = "U";
  std::string instrument_;
  std::string gain_ = "1";
  double station_ = 0.0;
  double loop_area_ = 0.0;
  double loop_side_ = 0.0;
  double rx_area_ = 0.0;
  float base_frequency_ = 0.0f;
  float answered_frequency_ = 0.0f;
  int sirotem_set_ = 0;
  bool configuration_named_ = false;
  std::optional<double> turn_off_;
  std::optional<double> turn_on_;
  Units units_ = Units::MicroVoltsPerAmp;
};

}  // namespace

// Splits off the next token using the Amira delimiters.
std::string next_amira_token(std::string& text) { return next_token(text, kAmiraDelimiters); }

// A new reader is made for each call, so keyword values and reported errors start fresh for each
// file and pass.
ReaderOutcome import_amira_file(std::istream& in, ImportHost& host, const std::string& data_path) {
  AmiraReader reader(in, host, data_path);
  return reader.run();
}

}  // namespace veldar::import

/*
 * Reads a Zonge GDP receiver file block by block, for either a scan pass or a store pass as set by
 * the mode in the shared ImportState. Lines wraps the stream, counts its lines and can hand one
 * back, so a block-number line that ends a list starts the next block. run loops read_block, which
 * reads the block number and type line and dispatches to other_block or tem_block. TEM header
 * blocks fill the shared block fields, and data blocks read channel and window lists into
 * st_.data. A scan pass learns input channels, while a store pass stores readings through the
 * host. File-level errors are thrown as Fatal and end the pass, but block-level errors only mark
 * the block skipped.
 */
#include "import/gdp_reader.hpp"

#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "common/numbers.hpp"
#include "common/text.hpp"
#include "import/change_reports.hpp"

namespace veldar::import {

namespace {

// Samples per window of the receiver's fixed window series.
constexpr std::array<int, 31> kSamples = {1,  1,  1,  1,  1,  1,  2,   2,   2,   3,   3,
                                          5,  6,  7,  9,  11, 15, 19,  23,  29,  36,  47,
                                          58, 72, 92, 116, 145, 184, 231, 289, 369};

// Uses exact float comparisons, so only the listed frequencies have a base. Any other frequency
// gives 0, and every window of more than one sample then gets width 0.
float width_base(float frequency) {
  if (frequency == 0.0625f) return 1.946f;
  if (frequency == 0.125f) return 0.9728f;
  if (frequency == 0.25f) return 0.4864f;
  if (frequency == 0.5f) return 0.2432f;
  if (frequency == 1.0f) return 0.1216f;
  if (frequency == 2.0f) return 0.0606f;
  if (frequency == 4.0f || frequency == 8.0f || frequency == 16.0f || frequency == 32.0f) {
    return 0.0304f;
  }
  return 0.0f;
}

// A fatal error of the file: the pass stops with this text.
struct Fatal {
  std::string text;
};

// The n characters from 1-based column c, as far as the line reaches.
std::string field(const std::string& line, std::size_t c, std::size_t n) {
  // Column 0, or a column past the line's end, gives empty text. substr clips n at the end, so
  // field(line, 5, 4) of a 6-character line gives its last 2 characters.
  if (c == 0 || c > line.size()) return {};
  return line.substr(c - 1, n);
}

bool starts_with(const std::string& s, std::string_view p) { return s.rfind(p, 0) == 0; }

std::string on_line(long n) { return "on line : " + std::to_string(n); }

// The data error of an input channel beyond the input channel table.
constexpr const char* kTooManyInputs =
    "The file has more than 32 input channels; the channels beyond them are not stored";

// The data error of a block that the end of the file cuts short.
constexpr const char* kIncomplete = "Incomplete block at the end of the file";

// Lines numbered from 1 as read; one line can be handed back so that a block line ending a list
// starts the next block.
class Lines {
 public:
  explicit Lines(std::istream& in) : in_(in) {}
  // A handed-back line is returned without being counted again, so count() stays the number of the
  // last line read from the stream.
  bool next(std::string& out) {
    if (pending_) {
      out = std::move(*pending_);
      pending_.reset();
      return true;
    }
    if (!read_line(in_, out)) {
      exhausted_ = true;
      return false;
    }
    ++count_;
    // The stream ends inside a line only when that line has no line end.
    cut_ = in_.eof() && !trim(out).empty();
    return true;
  }
  // A read has met the end of the file.
  bool exhausted() const { return exhausted_; }
  // The last line of the file has no line end, holds more than blanks and was taken, not handed
  // back: it may end in the middle of a value, and a cut number reads like a whole one.
  bool last_line_cut() const { return cut_ && !pending_; }
  // The next line, or empty at the end of the file.
  std::string take() {
    std::string s;
    next(s);
    return s;
  }
  // Only one line can be pending; a second give_back before next replaces the first.
  void give_back(std::string line) { pending_ = std::move(line); }
  long count() const { return count_; }

 private:
  std::istream& in_;
  std::optional<std::string> pending_;
  long count_ = 0;
  bool exhausted_ = false;
  bool cut_ = false;
};

// The offending text as a message shows it: a line of any length must still fit a message box.
std::string shown(const std::string& text) {
  // Text over 64 characters is cut to 64 and marked with "... " so the message stays short.
  constexpr std::size_t kLongest = 64;
  return text.size() <= kLongest ? text : text.substr(0, kLongest) + "... ";
}

// A value that must be numeric: its message names the field, the text and the line.
double checked(const std::string& text, const std::string& description, long line) {
  const std::optional<double> v = parse_number(text);
  if (!v) throw Fatal{description + shown(text) + on_line(line)};
  return *v;
}

// A value with a unit letter.
double checked_unit(std::string text, const std::string& description, long line) {
  // unit_multiplier blanks the unit letter in place, so the copy taken first is the text the error
  // message shows.
  const std::string as_read = text;
  const double m = unit_multiplier(text);
  const std::optional<double> v = parse_number(text);
  if (!v) throw Fatal{description + shown(as_read) + on_line(line)};
  return *v * m;
}

// A value with a unit letter that is kept as a single: beyond a single's range it is as invalid
// as a text that is no number, never an infinity in the database.
std::optional<double> single_with_unit(std::string text) {
  const double m = unit_multiplier(text);
  // parse_single decides whether the text is valid. The value itself comes from parse_number and
  // is scaled in double. The float cast only tests that the scaled result still fits: for example,
  // "5K" gives 5, scaled to 5000, which passes.
  if (!parse_single(text)) return std::nullopt;
  const double scaled = *parse_number(text) * m;
  if (!std::isfinite(static_cast<float>(scaled))) return std::nullopt;
  return scaled;
}

std::string integer_text(double v) { return std::to_string(round_half_even(v)); }

class GdpReader {
 public:
  // store_ is fixed from the pass mode at construction and never changes during the file.
  GdpReader(std::istream& in, ImportHost& host)
      : lines_(in), host_(host), st_(host.state()), store_(st_.mode == PassMode::Store) {}

  ReaderOutcome run() {
    ReaderOutcome out;
    // Each finished block notifies the host so its counters can be redrawn. After a Fatal,
    // lines_read still reports how far the file was read.
    try {
      while (read_block()) {
        host_.counters_changed();
      }
    } catch (const Fatal& f) {
      out.fatal = true;
      out.fatal_text = f.text;
    }
    out.lines_read = lines_.count();
    return out;
  }

 private:
  std::string block_prefix() const { return "Block : " + std::to_string(st_.block.block_number); }
  void log_block(const std::string& text) { host_.log(block_prefix() + text); }

  // A change report: the first value "is", a later different value "has changed to".
  void report(const std::string& key, const std::string& first, const std::string& changed,
              const std::string& value) {
    // previous_ remembers the last value of each key, so only a first value and later changes
    // reach the log.
    if (const auto text = previous_.note(key, first, changed, value)) log_block(*text);
  }

  // One block; false at the end of the file.
  bool read_block() {
    std::string line;
    for (;;) {
      if (!lines_.next(line)) return false;
      // Blank lines and lines starting with four blanks are passed over while looking for the next
      // block line.
      if (!trim(line).empty() && !starts_with(line, "    ")) break;
    }
    const std::optional<double> number = parse_number(field(line, 1, 4));
    // A block number field that is not numeric gives block 0 rather than an error.
    st_.block.block_number = static_cast<std::int32_t>(number ? round_half_even(*number) : 0);
    ++st_.counters.blocks_read;
    st_.counters.block_number = std::to_string(st_.block.block_number);
    // ended_ records that the block's last line was already consumed or handed back, so
    // skip_rest_of_block must not read on.
    ended_ = false;

    std::string type_line;
    if (!lines_.next(type_line)) return false;
    const long type_line_number = lines_.count();
    // Only TEM and NANO blocks are parsed for data; every other type is only logged.
    if (!starts_with(type_line, "TEM") && !starts_with(type_line, "NANO")) {
      other_block(type_line);
    } else {
      tem_block(type_line, type_line_number);
    }
    // Runs after both branches, so any lines a block did not parse are dropped up to the blank
    // line or the next block line.
    skip_rest_of_block();
    return true;
  }

  void other_block(const std::string& type_line) {
    struct Kind {
      const char* type;
      const char* header;
      const char* block;
    };
    static constexpr Kind kKinds[] = {
        {"CR", " - Complex Resistivity Header Block", " - Complex Resistivity Block"},
        {"RIP", " - Reference Phase IP Header Block", " - Reference Phase IP Block"},
        {"TDIP", " - Time Domain IP Header Block", " - Time Domain IP Block"},
        {"CSAM", " - CSAMT Header Block", " - CSAMT Block"},
    };
    // SYNC blocks have no system check or calibration form, so they are tested before the table.
    if (starts_with(type_line, "SYNC")) {
      const std::string third = take_third();
      if (starts_with(third, "OPER")) {
        log_block(" - Synchronisation Header Block");
        ++st_.counters.header_count;
      } else if (starts_with(third, "Tx")) {
        log_block(" - Synchronisation Block");
      }
      return;
    }
    for (const Kind& k : kKinds) {
      if (!starts_with(type_line, k.type)) continue;
      const std::string third = take_third();
      if (starts_with(third, "OPER")) {
        log_block(k.header);
        ++st_.counters.header_count;
      } else if (starts_with(third, "Tx") && third.find("ISys") != std::string::npos) {
        log_block(" - System Check Block");
      } else if (starts_with(third, "Tx") && third.find("ICal") != std::string::npos) {
        log_block(" - Calibration Block");
      } else {
        log_block(k.block);
      }
      return;
    }
    log_block(" - Non-TEM Block");
  }

  // The third line of a block; a blank one or a block line ends the block there.
  std::string take_third() {
    std::string third;
    if (!lines_.next(third)) {
      ended_ = true;
      return {};
    }
    // A block line here means the block had only two lines. It is handed back so read_block starts
    // the next block with it.
    if (is_gdp_block_line(third)) {
      lines_.give_back(third);
      ended_ = true;
      return {};
    }
    // A blank third line also ends the block, but it is still returned, so callers see empty text.
    if (trim(third).empty()) ended_ = true;
    return third;
  }

  // Step 9: lines up to a blank line, a block line (kept for the next block) or the end.
  void skip_rest_of_block() {
    if (ended_) return;
    std::string line;
    while (lines_.next(line)) {
      if (trim(line).empty()) return;
      if (is_gdp_block_line(line)) {
        lines_.give_back(std::move(line));
        return;
      }
    }
  }

  void tem_block(const std::string& type_line, long type_line_number) {
    // block_error starts clear for each TEM block. The reason is kept while a header error lasts,
    // so later data blocks still name why they are skipped.
    st_.block_error = false;
    if (!st_.header_error) st_.reason.clear();
    const std::string third = take_third();
    // System check and calibration blocks return before the type line is read, so their date,
    // voltage and configuration never touch the survey span or the block fields.
    if (starts_with(third, "Tx") && third.find("ISys") != std::string::npos) {
      log_block(" - System Check Block");
      return;
    }
    if (starts_with(third, "Tx") && third.find("ICal") != std::string::npos) {
      log_block(" - Calibration Block");
      return;
    }
    const bool flagged = read_type_line(type_line, type_line_number);
    if (starts_with(third, "OPER")) {
      header_block(third, flagged);
    } else {
      data_block(third, flagged);
    }
  }

  // The type line: version, operator flag, date and time, voltage, configuration. True when
  // the operator flagged the block.
  bool read_type_line(const std::string& line, long n) {
    st_.block.software_version = trim(field(line, 5, 4));
    // Column 9 holds the operator's flag, and a shorter line counts as not flagged.
    const char flag = line.size() >= 9 ? line[8] : ' ';
    const bool flagged = flag == 'X' || flag == 'x';
    if (flagged) {
      st_.reason = "Block flagged by operator";
      add_data_error(st_, st_.reason);
      st_.block_error = true;
      ++st_.counters.blocks_skipped;
    }
    // The text after column 9 is read as blank-separated words in a fixed order: date, time,
    // voltage and configuration code.
    std::string rest = line.size() > 9 ? trim(line.substr(9)) : std::string();
    auto take_word = [&rest]() {
      const std::size_t blank = rest.find(' ');
      std::string word = rest.substr(0, blank);
      rest = blank == std::string::npos ? std::string() : ltrim(rest.substr(blank));
      return word;
    };
    const std::string date_text = take_word();
    const std::optional<DateTime> date = parse_block_date(date_text);
    if (!date) throw Fatal{"Survey Date is invalid " + date_text + " " + on_line(n)};
    const std::string time_text = take_word();
    const std::optional<DateTime> time = parse_time(time_text);
    if (!time) throw Fatal{"Survey Time is invalid " + time_text + " " + on_line(n)};
    // The date and time serials are added to give one reading time, and the survey start and
    // finish widen to cover it.
    st_.block.reading_time = DateTime{date->serial + time->serial};
    st_.counters.reading_date = format_general_date(st_.block.reading_time);
    if (st_.survey_start.empty() || st_.block.reading_time < st_.survey_start) {
      st_.survey_start = st_.block.reading_time;
    }
    if (st_.survey_finish.empty() || st_.block.reading_time > st_.survey_finish) {
      st_.survey_finish = st_.block.reading_time;
    }
    std::string volt_text = take_word();
    // The last character of the voltage word is dropped before parsing, so a word such as "12.4V"
    // reads as 12.4.
    if (!volt_text.empty()) volt_text.pop_back();
    const std::optional<double> volts = parse_number(volt_text);
    if (!volts) throw Fatal{"Survey Voltage is invalid " + volt_text + " " + on_line(n)};
    st_.block.voltage = static_cast<float>(*volts);
    // A low voltage only adds a warning to the log; the block is still used.
    if (*volts < 11.0) {
      log_block(" - Warning low GDP voltage (< 11.0 V)" + volt_text + " " + on_line(n));
    }
    const std::string code = take_word();
    std::string configuration = code;
    // Known codes are spelled out, and any other code is kept as written.
    if (code == "INL") configuration = "In Loop";
    if (code == "FXL") configuration = "Fixed Loop";
    if (code == "MVL") configuration = "Moving Loop";
    if (code == "LOT") configuration = "LOTEM";
    if (code == "COL") configuration = "Coincident Loop";
    if (!configuration_seen_) {
      log_block("Survey Configuration is " + configuration);
      configuration_seen_ = true;
    } else if (configuration != st_.block.configuration && usable_header_) {
      log_block("Survey Configuration has changed from " + st_.block.configuration + " to : " +
                configuration);
    }
    st_.block.configuration = configuration;
    return flagged;
  }

  // Splits the text on dashes into three whole numbers of at most four digits each. The third part
  // runs to the end, so an extra dash makes it fail. A year of 0-49 becomes 20xx and 50-99 becomes
  // 19xx: "97-03-14" gives 1997, 3, 14 before make_date checks the date.
  static std::optional<DateTime> parse_block_date(const std::string& text) {
    int parts[3] = {0, 0, 0};
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
      const std::size_t dash = i < 2 ? text.find('-', start) : text.size();
      if (dash == std::string::npos) return std::nullopt;
      const std::optional<double> v = parse_number(text.substr(start, dash - start));
      if (!v || *v != std::floor(*v) || std::fabs(*v) > 9999) return std::nullopt;
      parts[i] = static_cast<int>(*v);
      start = dash + 1;
    }
    int year = parts[0];
    if (year >= 0 && year < 50) year += 2000;
    else if (year >= 50 && year < 100) year += 1900;
    return make_date(year, parts[1], parts[2]);
  }

  // The store pass's check of the block's configuration against the survey's array type.
  void check_configuration() {
    // The scan pass, and a store pass without a survey, skip this check.
    if (!store_ || host_.survey() == nullptr) return;
    if (!equals_ignore_case(trim(st_.block.configuration), trim(host_.survey()->rx_array))) {
      st_.reason = "Survey array type does not match";
      add_data_error(st_, st_.reason);
      st_.header_error = true;
    }
  }

  void header_block(const std::string& oper, bool flagged) {
    ++st_.summary.header_blocks;
    // A flagged header neither becomes usable nor clears an earlier header error, but its fields
    // are still read and reported below.
    if (!flagged) {
      usable_header_ = true;
      st_.header_error = false;
      st_.reason.clear();
    }
    ++st_.counters.header_count;
    check_configuration();
    const long oper_n = lines_.count();
    std::string a_spacing;
    // The operator line has two column layouts, and "TX ID" at column 11 selects the one with the
    // narrower operator field.
    if (to_upper(field(oper, 11, 5)) == "TX ID") {
      st_.block.operator_id = trim(field(oper, 6, 4));
      st_.block.tx_id = trim(field(oper, 17, 5));
      a_spacing = field(oper, 27, 7);
    } else {
      st_.block.operator_id = trim(field(oper, 6, 9));
      st_.block.tx_id = trim(field(oper, 22, 5));
      a_spacing = field(oper, 32, 7);
    }
    const double spacing = checked(a_spacing, "A Spacing is invalid : ", oper_n);
    // A zero or negative spacing ends the whole pass, not just this block.
    if (spacing <= 0.0) throw Fatal{"A Spacing is not positive : " + a_spacing + on_line(oper_n)};
    st_.block.a_spacing = static_cast<float>(spacing);
    report("a", " A spacing is ", " A spacing has changed to ", trim(a_spacing));

    const std::string line4 = lines_.take();
    st_.block.job_number = trim(field(line4, 5, 5));
    // The line name joins the trimmed eight-character field with the single character at column
    // 25, upper-cased.
    st_.block.survey_line = to_upper(trim(field(line4, 16, 8)) + field(line4, 25, 1));
    report("line", " Line number is ", " Line number has changed to ", st_.block.survey_line);

    const std::string line5 = lines_.take();
    const long n5 = lines_.count();
    const std::string duty = field(line5, 1, 3);
    st_.block.duty_cycle = static_cast<float>(checked(duty, "Duty cycle is invalid ", n5));
    report("duty", " Duty Cycle is ", " Duty Cycle has changed to ", trim(duty));
    const std::string moment = field(line5, 9, 7);
    st_.block.rx_moment = static_cast<float>(checked(moment, "Receiver moment is invalid ", n5));
    report("moment", " Rx Moment is ", " Rx Moment has changed to ", trim(moment));
    const std::string side_x = field(line5, 20, 5);
    st_.block.tx_side_x = static_cast<float>(checked(side_x, "Tx side x is invalid ", n5));
    report("sidex", " Tx SideX is ", " Tx SideX has changed to ", trim(side_x));
    const std::string side_y = field(line5, 29, 5);
    st_.block.tx_side_y = static_cast<float>(checked(side_y, "Tx side y is invalid ", n5));
    report("sidey", " Tx SideY is ", " Tx SideY has changed to ", trim(side_y));
    const std::string turns = field(line5, 37, 3);
    st_.block.tx_turns =
        static_cast<std::int32_t>(round_half_even(checked(turns, "Tx turns is invalid ", n5)));
    report("turns", " Tx turns is ", " Tx Turns has changed to ", trim(turns));

    const std::string line6 = lines_.take();
    const long n6 = lines_.count();
    const std::string tx_delay = field(line6, 9, 5);
    const float tx_delay_ms =
        static_cast<float>(checked(tx_delay, "Transmitter Delay is invalid ", n6) / 1000.0);
    const std::string* before = previous_.last("txdelay");
    // A changed transmitter delay text clears the remembered windows. The next clean block then
    // starts a new series instead of reporting changed windows.
    if (before != nullptr && *before != trim(tx_delay)) st_.window_memory.clear();
    st_.block.tx_delay = tx_delay_ms;
    report("txdelay", " Tx Delay is ", " Tx Delay has changed to ", trim(tx_delay));
    const std::string rx_delay = field(line6, 28, 5);
    st_.block.rx_delay =
        static_cast<float>(checked(rx_delay, "Antenna delay is invalid ", n6) / 1000.0);
    report("rxdelay", " Antenna Delay is ", " Antenna Delay has changed to ", trim(rx_delay));
    // An empty field here is settled by check_alias_filter.
    st_.block.alias_filter = trim(field(line6, 39, 4));

    read_receiver_lines();
    st_.counters.operator_id = st_.block.operator_id;
    st_.counters.job_number = st_.block.job_number;

    // Compares exactly with the survey's duty cycle; a mismatch makes this header and the data
    // under it unusable in the store pass.
    if (store_ && host_.survey() != nullptr && st_.block.duty_cycle != host_.survey()->duty_cycle) {
      st_.reason = "Duty cycle does not match";
      add_data_error(st_, st_.reason);
      st_.header_error = true;
    }
    check_alias_filter(n6);
    // A header whose last line lost its line end is not stored, because its last value may be cut.
    if (lines_.last_line_cut()) {
      incomplete_block("last line without a line end");
      st_.header_error = true;
    }

    // A flagged header already carries block_error from read_type_line, so store_header declines
    // it before the flag handling below.
    if (store_) store_header();
    if (flagged) {
      // The data blocks that follow were recorded under the set-up the operator rejected, and
      // this header, its line included, is not stored: filed under the previous header they
      // would land on another line. They are skipped, naming the header.
      st_.header_error = true;
      add_data_error(st_, "Header block " + std::to_string(st_.block.block_number) +
                              " was flagged by the operator");
    }
  }

  void store_header() {
    if (st_.header_error || st_.block_error) {
      host_.log("Header Block : " + std::to_string(st_.block.block_number) + " not stored because " +
                st_.reason);
      return;
    }
    std::string error;
    // A line the host does not confirm ends the pass with the host's own text.
    if (!host_.confirm_line(st_.block.survey_line, error)) throw Fatal{error};
    // A zero return from the host counts as stored and marks the import as accepted.
    if (host_.store_header_block() == 0) {
      st_.accepted = true;
      ++st_.summary.headers_stored;
    }
  }

  void check_alias_filter(long n6) {
    ChangePolicies& p = policies();
    // Any policy other than kSkipData forces the filter to IN, whatever the file says.
    if (p.alias_filter != kSkipData) {
      st_.block.alias_filter = "IN";
    } else if (st_.block.alias_filter.empty()) {
      // The scan pass only reads: the question belongs to the store pass, which asks it once.
      if (!store_) return;
      // The shared ask flag is cleared once asked, so the question is asked once. A Yes also
      // switches the policy to kIgnoreChange. alias_answer_in_ keeps the answer for later blank
      // fields in this file, where No or Cancel give OUT.
      if (st_.ask.alias_filter) {
        st_.ask.alias_filter = false;
        const Answer a = host_.ui().ask_yes_no_cancel(
            "The Alias Filter setting is not present in the datafile, do you wish to proceed "
            "with Alias set to IN");
        alias_answer_in_ = a == Answer::Yes;
        if (alias_answer_in_) p.alias_filter = kIgnoreChange;
      }
      st_.block.alias_filter = alias_answer_in_ ? "IN" : "OUT";
    }
    // Only under kSkipData does a filter other than IN make the header unusable.
    if (!equals_ignore_case(st_.block.alias_filter, "IN") && p.alias_filter == kSkipData) {
      st_.reason = " Alias filter is not IN";
      add_data_error(st_, st_.reason);
      st_.header_error = true;
      log_block("Alias filter is not IN " + on_line(n6));
    }
  }

  ChangePolicies& policies() { return host_.policies(); }

  // The next line of a list (receiver, channel or window lines); false where the list ends: at
  // the end of the file, a blank line, or a block line, which is handed back to start the next
  // block.
  bool next_list_line(std::string& line) {
    if (!lines_.next(line) || trim(line).empty()) {
      ended_ = true;
      return false;
    }
    if (is_gdp_block_line(line)) {
      lines_.give_back(std::move(line));
      ended_ = true;
      return false;
    }
    return true;
  }

  void read_receiver_lines() {
    st_.receivers.clear();
    std::string line;
    while (next_list_line(line)) {
      const std::size_t eprom = line.find("EPROM");
      // An EPROM line ends the receiver list, and the text after the mark is kept as the machine's
      // EPROM text.
      if (eprom != std::string::npos) {
        st_.block.machine_eprom =
            eprom + 1 > 6 ? trim(line.substr(eprom + 6 > line.size() ? line.size() : eprom + 6))
                          : trim(field(line, 7, 12));
        return;
      }
      // ROBUST lines are passed over without being parsed as receivers.
      if (contains_ignore_case(line, "ROBUST")) continue;
      receiver_line(line, lines_.count());
    }
    ended_ = true;
  }

  void receiver_line(const std::string& line, long n) {
    std::vector<std::string> tokens;
    std::size_t pos = 0;
    // Splits on blanks only, so runs of blanks give no empty tokens.
    while (pos < line.size()) {
      const std::size_t start = line.find_first_not_of(' ', pos);
      if (start == std::string::npos) break;
      const std::size_t end = line.find(' ', start);
      tokens.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
      pos = end == std::string::npos ? line.size() : end;
    }
    const std::string number_text = tokens.empty() ? std::string() : tokens[0];
    const double number = checked(number_text, "Channel Number is invalid ", n);
    // Marks the column just past the first place the channel number text occurs. The filter and
    // the error text are cut from there.
    const std::size_t after_number = line.find(number_text) + number_text.size();
    // A channel number of 25 or more ends the pass.
    if (number >= 25) {
      throw Fatal{"Invalid channel number " + number_text + " encountered : " +
                  trim(line.substr(after_number)) + on_line(n)};
    }
    ReceiverChannel r;
    r.channel = static_cast<std::int32_t>(round_half_even(number));
    r.filter_type = tokens.size() > 1 ? tokens[1].substr(0, 10) : std::string();
    const std::size_t sn = line.find("S/N");
    std::size_t filter_start = after_number;
    if (tokens.size() > 1) filter_start = line.find(tokens[1], after_number) + tokens[1].size();
    // The filter is the text between the filter type and "S/N", cut to 20 characters. It stays
    // empty when no "S/N" follows the filter type.
    if (sn != std::string::npos && sn > filter_start) {
      r.filter = trim(line.substr(filter_start, sn - filter_start)).substr(0, 20);
    }
    std::size_t k = 0;
    while (k < tokens.size() && tokens[k].rfind("S/N", 0) != 0) ++k;
    // "S/N 1234" or "S/N1234"
    std::string serial;
    std::size_t serial_index = k;
    // The serial follows "S/N" in the same token or in the next one, and the passed value is two
    // tokens after the serial. For example, the tokens "S/N", "1234", "x", "0.95" give serial 1234
    // and passed 0.95.
    if (k < tokens.size()) {
      if (tokens[k].size() > 3) {
        serial = tokens[k].substr(3);
      } else if (k + 1 < tokens.size()) {
        serial = tokens[k + 1];
        serial_index = k + 1;
      }
    }
    r.serial = static_cast<std::int32_t>(round_half_even(checked(serial, "S/N is invalid ", n)));
    const std::string passed = serial_index + 2 < tokens.size() ? tokens[serial_index + 2] : "";
    r.passed = static_cast<float>(checked(passed, "Passed is invalid ", n));
    // Receivers past kMaxBlockChannels are parsed and checked but not kept.
    if (st_.receivers.size() < static_cast<std::size_t>(kMaxBlockChannels)) {
      st_.receivers.push_back(std::move(r));
    }
  }

  void data_block(const std::string& third, bool flagged) {
    ++st_.summary.data_blocks;
    // A data block before any usable header cannot be filed, so it is only counted as skipped.
    if (!usable_header_) {
      add_count(st_.summary.blocks_skipped, "No usable header block before it");
      return;
    }
    check_configuration();
    const long n3 = lines_.count();
    const std::string tx_text = field(third, 4, 8);
    const double tx = checked(tx_text, "Transmitter location is invalid ", n3);
    const std::string rx_text = field(third, 16, 8);
    const double rx = checked(rx_text, "Receiver location is invalid ", n3);
    st_.block.tx_location = tx;
    st_.block.rx_location = static_cast<float>(rx);
    // st_.data is reset for each data block so that channels and windows from the previous block
    // never carry over.
    st_.data = DataBlock{};
    // The block keeps the transmitter location in full, while the data block's id is its rounded
    // value.
    st_.data.tx_id = static_cast<double>(round_half_even(tx));
    st_.block.notch_filter = trim(field(third, 27, 5));
    // A notch setting other than OUT puts the block in error, not the header.
    if (!equals_ignore_case(st_.block.notch_filter, "OUT")) {
      st_.reason = "Notch filter is not OUT ";
      add_data_error(st_, st_.reason);
      st_.block_error = true;
      log_block("Notch filter is not OUT " + on_line(n3));
    }

    std::string setup;
    // Blank lines before the set-up line are skipped, and reaching the end of the file here ends
    // the pass.
    for (;;) {
      if (!lines_.next(setup)) {
        throw Fatal{"Unexpected EOF " + on_line(lines_.count())};
      }
      if (!trim(setup).empty()) break;
    }
    const long ns = lines_.count();
    const std::string freq = field(setup, 1, 5);
    st_.block.frequency = static_cast<float>(checked(freq, "Base Frequency is invalid ", ns));
    report("freq", " Frequency is ", " Frequency has changed to ", trim(freq));
    st_.block.cycles = static_cast<std::int32_t>(
        round_half_even(checked(field(setup, 9, 6), "Number of Cycles is invalid ", ns)));
    st_.block.tx_current =
        static_cast<float>(checked(field(setup, 28, 5), "Transmitter Current is invalid ", ns));
    st_.block.sampling_delay = static_cast<float>(
        checked_unit(field(setup, 34, 6), "Sampling delay is invalid ", ns) * 1000.0);
    report("sampling", " Sampling Delay is ", " Sampling Delay has changed to ",
           format_general(st_.block.sampling_delay));
    st_.block.alias_delay = static_cast<float>(
        checked_unit(field(setup, 41, 5), "Anti-alias delay is invalid ", ns) * 1000.0);
    report("alias", " Anti-alias Delay is ", " Anti-alias Delay has changed to ",
           format_general(st_.block.alias_delay));

    bool has_windows = false;
    long channel_count = 0;
    std::string line;
    for (;;) {
      if (!next_list_line(line)) break;
      // "Wn" in columns 3-4 heads the window list and ends the channel list.
      if (field(line, 3, 2) == "Wn") {
        has_windows = true;
        break;
      }
      ++channel_count;
      channel_line(line, lines_.count(), flagged, static_cast<int>(channel_count));
    }
    // Channel lines past the limit were still checked by channel_line but not kept.
    if (channel_count > kMaxBlockChannels) {
      st_.reason = "Data block has more than 32 channels";
      add_data_error(st_, st_.reason);
      st_.block_error = true;
    }
    // Channel lines that run into the end of the file are a cut block, not an aborted reading.
    if (channel_count == 0 && (has_windows || !lines_.exhausted())) {
      st_.reason = "Reading was aborted by the operator";
      add_data_error(st_, st_.reason);
      st_.block_error = true;
    }
    // A block without a "Wn" line gets no windows, and check_end_of_file sees 0 window lines.
    const int window_lines = has_windows ? read_windows() : 0;
    check_end_of_file(has_windows, window_lines);
    finish_data_block(channel_count);
  }

  // A data block whose lists run into the end of the file may have lost its last lines or the
  // end of its last value. It is whole only when its last line has its line end and it has as
  // many windows as the last block of the same set-up (the receiver writes the same window
  // series for it); a block of a set-up not seen before can only be taken as it is.
  void check_end_of_file(bool has_windows, int window_lines) {
    const std::pair<float, float> setup{st_.block.frequency, st_.block.tx_delay};
    // A block that ended before the end of the file is whole, and it becomes the reference for its
    // frequency and transmitter delay.
    if (!lines_.exhausted()) {
      window_lines_by_setup_[setup] = {st_.block.block_number, window_lines};
      return;
    }
    std::string why;
    if (lines_.last_line_cut()) {
      why = "last line without a line end";
    } else if (!has_windows || window_lines == 0) {
      why = "no window lines";
    } else if (const auto it = window_lines_by_setup_.find(setup);
               it != window_lines_by_setup_.end() && window_lines < it->second.second) {
      why = std::to_string(window_lines) + " windows, " + std::to_string(it->second.second) +
            " in block " + std::to_string(it->second.first);
    }
    if (why.empty()) return;
    incomplete_block(why);
    st_.block_error = true;
  }

  void incomplete_block(const std::string& why) {
    st_.reason = kIncomplete;
    add_data_error(st_, st_.reason);
    log_block(std::string(" - ") + kIncomplete + " (" + why + ") " + on_line(lines_.count()));
  }

  void channel_line(std::string line, long n, bool block_flagged, int position) {
    // An X in the second column flags the channel. It is blanked so that the channel number still
    // parses.
    const bool flagged = line.size() >= 2 && (line[1] == 'X' || line[1] == 'x');
    if (flagged) line[1] = ' ';
    if (flagged || block_flagged) st_.block_error = true;
    std::string rest = line;
    const std::string number_text = next_token(rest);
    const double number = checked(number_text, "Channel Number is invalid ", n);
    const std::string component = next_token(rest);
    const std::vector<std::string> t = split_tokens(rest);
    // At least eight fields must follow the channel number and component.
    if (t.size() <= 7) {
      throw Fatal{"Reading data line does not contain enough data " + rest + on_line(n)};
    }
    const std::string station_text = t[0];
    const double station = checked(station_text, "Station is invalid ", n);
    // These fields are only checked for being numeric; their values are not kept.
    checked_unit(t[1], "V/P value is invalid ", n);
    checked_unit(t[2], "Sample Window Time is invalid ", n);
    checked_unit(t[3], "Apparent Resistivity value is invalid ", n);
    std::string gain = t[4];
    std::string attenuator;
    // The gain's last character is read as the attenuator letter and always blanked. For example,
    // "10I" gives gain "10" and attenuator IN, while any other letter gives no attenuator.
    if (!gain.empty()) {
      const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(gain.back())));
      if (letter == 'I') attenuator = "IN";
      if (letter == 'O') attenuator = "OUT";
      gain.back() = ' ';
    }
    gain = trim(gain);
    checked(gain, "Gain value is invalid ", n);
    checked_unit(t[5], "Standard Error value is invalid ", n);
    const double sp = checked_unit(t[6], "Self Potential value is invalid ", n);
    // Applies the unit letter first, then divides by 1000.
    const double contact = checked_unit(t[7], "Contact Resistance value is invalid ", n) / 1000.0;
    // Channels past kMaxBlockChannels are validated in full but not kept.
    if (position > kMaxBlockChannels) return;

    BlockChannel c;
    c.raw_channel = static_cast<std::int32_t>(round_half_even(number));
    c.flagged = flagged;
    c.station = static_cast<float>(station);
    c.rx_id = static_cast<float>(station);
    c.gain = gain;
    c.attenuator = attenuator;
    c.self_potential = static_cast<float>(sp);
    c.contact_resistance = static_cast<float>(contact);
    std::string suffix = receiver_suffix(c, station_text);
    // The name joins the component, the position, the transmitter delay and the frequency (each
    // times 1000 and rounded) and the station suffix. For example, component Z, position 3, delay
    // 0.5, frequency 4 and no suffix give "Z_3_500_4000".
    std::string name = component + "_" + std::to_string(position) + "_" +
                       integer_text(static_cast<double>(st_.block.tx_delay) * 1000.0) + "_" +
                       integer_text(static_cast<double>(st_.block.frequency) * 1000.0) + suffix;
    c.input_name = name.substr(0, kInputNameWidth);
    st_.data.channels.push_back(std::move(c));
  }

  // The receiver position rule: what the channel's station adds to its input channel name, and
  // the station and receiver id the channel is stored with.
  std::string receiver_suffix(BlockChannel& c, const std::string& station_text) {
    const int d = host_.rx_id_chars();
    const float rx = st_.block.rx_location;
    // With one or two id characters, the last d characters of the station text become the suffix
    // and are zeroed to form the receiver id. For example, d = 1 and "1234" give suffix "4" and
    // rx_id 1230. The station then becomes the header's location.
    if (d == 1 || d == 2) {
      const std::string text = trim(station_text);
      const std::size_t keep = text.size() > static_cast<std::size_t>(d) ? text.size() - d : 0;
      std::string zeroed = text.substr(0, keep) + std::string(text.size() - keep, '0');
      const std::optional<double> v = parse_number(zeroed);
      c.rx_id = v ? static_cast<float>(*v) : c.station;
      const std::string suffix = trim(text.substr(keep));
      c.station = rx;
      return suffix;
    }
    // A station equal to the header location needs no suffix and keeps its own station and id.
    if (c.station == rx) return {};
    const long long rounded = round_half_even(c.station);
    // The double modulo keeps the digit in 0-9 for negative stations; for example, -1234 gives 6.
    const long long digit = ((rounded % 10) + 10) % 10;
    // A station too large for whole numbers has no tens that could match the header's location.
    long long tens = 0;
    const bool whole = !__builtin_mul_overflow(round_half_even(c.station / 10.0), 10LL, &tens);
    // A station whose tens equal the header location is split into id and digit; for example,
    // station 1234 at location 1230 gives rx_id 1230 and suffix "4".
    if (whole && round_half_even(rx) == tens) {
      c.rx_id = static_cast<float>(rounded - digit);
      c.station = rx;
      return std::to_string(digit);
    }
    // The mismatch question is asked once for the import state, and its answer then decides every
    // later mismatch.
    if (st_.ask.rx_id) {
      st_.ask.rx_id = false;
      const std::string q = block_prefix() + " Receiver location " + format_general(c.station) +
                            " in data block does not match the location " + format_general(rx) +
                            " from the header.\n"
                            "Do you wish to use the difference in the station number to define "
                            "a new data channel?";
      st_.rx_id_use_difference = host_.ui().ask_yes_no(q) == Answer::Yes;
    }
    // Without a Yes, the channel keeps its own station and id and gets no suffix.
    if (!st_.rx_id_use_difference) return {};
    c.rx_id = static_cast<float>(round_half_even(rx));
    c.station = rx;
    return std::to_string(digit);
  }

  // The window lines; their number, also beyond the most a block keeps.
  int read_windows() {
    std::string line;
    int count = 0;
    const std::size_t channels = st_.data.channels.size();
    for (;;) {
      if (!next_list_line(line)) break;
      const long n = lines_.count();
      ++count;
      std::string rest = line;
      const std::string centre_text = next_token(rest);
      const std::optional<double> time = single_with_unit(centre_text);
      if (!time) throw Fatal{"Window time is invalid " + shown(centre_text) + on_line(n)};
      // The centre is scaled by 1000 and shifted by the header's antenna delay.
      const double centre = *time * 1000.0 + st_.block.rx_delay;
      for (std::size_t j = 0; j < channels; ++j) {
        const std::string value_text = next_token(rest);
        const std::optional<double> value = single_with_unit(value_text);
        if (!value) throw Fatal{"Decay value " + shown(value_text) + " is invalid " + on_line(n)};
        // Windows past kMaxWindows are still parsed and checked, but their values are not stored.
        if (count <= kMaxWindows) st_.data.channels[j].values.push_back(static_cast<float>(*value));
      }
      if (count <= kMaxWindows) {
        st_.data.windows.push_back({static_cast<float>(centre), 0.0f});
      }
    }
    // Widths cover only the stored windows, in the receiver's fixed series order.
    const std::vector<float> widths =
        gdp_window_widths(st_.block.frequency, static_cast<int>(st_.data.windows.size()));
    for (std::size_t w = 0; w < st_.data.windows.size(); ++w) st_.data.windows[w].width = widths[w];
    if (count > kMaxWindows) {
      st_.reason = "Data block has more than 64 time windows";
      add_data_error(st_, st_.reason);
      st_.block_error = true;
    }
    return count;
  }

  void finish_data_block(long channel_count) {
    const int windows = static_cast<int>(st_.data.windows.size());
    const int channels = static_cast<int>(channel_count);
    // Channel and window counts are logged when first seen and again only when they change.
    if (!channels_seen_) {
      log_block(" Number of data channels is " + std::to_string(channels));
    } else if (channels != last_channels_) {
      log_block(" Number of data channels has changed to " + std::to_string(channels));
    }
    if (!windows_seen_) {
      log_block(" Number of windows is " + std::to_string(windows));
    } else if (windows != last_windows_) {
      log_block(" Number of windows has changed to " + std::to_string(windows));
    }
    channels_seen_ = windows_seen_ = true;
    last_channels_ = channels;
    last_windows_ = windows;
    // The scan pass records the largest window count, and the store pass uses it as the survey's
    // count when none is set.
    if (!store_ && windows > st_.largest_window_count) st_.largest_window_count = windows;

    const bool errors = st_.block_error || st_.header_error;
    // Input channels are learned from every block whose channel lines were read, errors or
    // not: a file whose every block carries an error (a filter setting a policy may ignore)
    // must still offer its channels to the identification form.
    if (!store_) learn_channels();
    if (!errors) {
      // Only error-free blocks update the window memory and the gain memory of each input.
      remember_windows();
      // Gains are compared by channel position, for at most as many inputs as st_.gains holds.
      for (std::size_t j = 0; j < st_.data.channels.size() && j < st_.gains.size(); ++j) {
        const std::string& gain = st_.data.channels[j].gain;
        std::optional<std::string>& memory = st_.gains[j];
        const std::string position = std::to_string(j + 1);
        if (!memory) {
          log_block(" Gain for input " + position + " is " + gain);
        } else if (*memory != gain) {
          log_block(" Gain for input " + position + " has changed to " + gain);
        }
        memory = gain;
      }
    }
    if (store_) {
      if (errors) {
        if (!st_.reason.empty()) {
          host_.log("Data Block : " + std::to_string(st_.block.block_number) +
                    " not stored because " + st_.reason);
        }
        // Only a channel flagged "X" makes a block unusable without a reason.
        add_count(st_.summary.blocks_skipped,
                  st_.reason.empty() ? "Channel flagged by the operator" : st_.reason);
      } else {
        // A new line gets its line-list row before its first stored block, unless append_line is
        // set.
        if (st_.new_line && !st_.append_line) host_.add_line_list_row();
        st_.new_line = false;
        if (st_.survey_window_count == 0) st_.survey_window_count = st_.largest_window_count;
        // A zero return from the host counts as stored.
        if (host_.store_channel_readings(1, true) == 0) st_.accepted = true;
      }
    }
    if (errors) {
      ++st_.counters.readings_skipped;
    } else {
      ++st_.counters.data_count;
    }
  }

  void learn_channels() {
    for (const BlockChannel& c : st_.data.channels) {
      // Names already in the table are skipped, and a false return from learn_input_channel means
      // the table had no room.
      if (find_input_channel(st_, c.input_name) >= 0) continue;
      if (learn_input_channel(st_, c.input_name)) {
        log_block(" Channel field found: " + c.input_name);
        continue;
      }
      // The table is full: the channel's readings can never be stored, so it is said, once.
      if (!not_kept_.insert(c.input_name).second) continue;
      log_block(" Channel field found: " + c.input_name + " is not kept: " + kTooManyInputs);
      const std::string reason = st_.reason;  // the block's own reason stays
      add_data_error(st_, kTooManyInputs);
      st_.reason = reason;
    }
  }

  void remember_windows() {
    survey::TimeWindows& memory = st_.window_memory;
    const survey::TimeWindows& now = st_.data.windows;
    if (memory.empty()) {
      memory = now;
      return;
    }
    // A changed window is reported as a data error, but the block is still used.
    if (survey::first_changed_window(memory, now) >= 0) {
      add_data_error(st_, "One or more time window has changed");
    }
    // The memory grows with the extra windows only when the block has more windows than the
    // survey's count.
    if (now.size() > memory.size() &&
        static_cast<int>(now.size()) > st_.survey_window_count) {
      memory.insert(memory.end(), now.begin() + static_cast<long>(memory.size()), now.end());
    }
  }

  Lines lines_;
  ImportHost& host_;
  ImportState& st_;
  bool store_;
  bool ended_ = false;
  // Set by the first header that is not flagged, and stays set for the rest of the file.
  bool usable_header_ = false;
  bool configuration_seen_ = false;
  bool channels_seen_ = false;
  bool windows_seen_ = false;
  int last_channels_ = 0;
  int last_windows_ = 0;
  // Answer to the alias question, reused for later blocks whose filter field is blank.
  bool alias_answer_in_ = false;
  ChangeReports previous_;
  std::set<std::string> not_kept_;  // input channels beyond the table, reported
  // Block number and window lines of the last whole data block of each frequency and
  // transmitter delay.
  std::map<std::pair<float, float>, std::pair<std::int32_t, int>> window_lines_by_setup_;
};

}  // namespace

double unit_multiplier(std::string& text) {
  // Recognises U, M or K as the last character in either case, blanks it in place and returns its
  // factor. For example, "2.5m" becomes "2.5 " with 0.001. Any other ending is left as it is, with
  // factor 1.
  if (text.empty()) return 1.0;
  const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(text.back())));
  double m = 1.0;
  if (last == 'U') m = 0.000001;
  else if (last == 'M') m = 0.001;
  else if (last == 'K') m = 1000.0;
  else return 1.0;
  text.back() = ' ';
  return m;
}

std::vector<float> gdp_window_widths(float frequency, int count) {
  // A window of one sample is 0.01 wide, and a longer one is base times its samples; windows past
  // the series keep 0. For example, at frequency 1, window 6 has 2 samples, giving 0.2432.
  std::vector<float> widths(static_cast<std::size_t>(count > 0 ? count : 0), 0.0f);
  const float base = width_base(frequency);
  for (int w = 0; w < count; ++w) {
    if (w >= static_cast<int>(kSamples.size())) break;  // beyond the receiver's series
    const int samples = kSamples[static_cast<std::size_t>(w)];
    widths[static_cast<std::size_t>(w)] = samples == 1 ? 0.01f : base * static_cast<float>(samples);
  }
  return widths;
}

bool is_gdp_block_line(const std::string& line) {
  // Trailing blanks are trimmed, so a four-character number followed by blanks still counts as a
  // block line.
  const std::string r = rtrim(line);
  return r.size() == 4 && parse_number(r).has_value();
}

ReaderOutcome import_gdp_file(std::istream& in, ImportHost& host) {
  GdpReader reader(in, host);
  return reader.run();
}

}  // namespace veldar::import

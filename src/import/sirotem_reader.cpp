/*
 * Reads a SIROTEM dump into the import state, one block at a time, for either the scan pass or the
 * store pass. Records sit between "[" and "]" and may run over several lines, with "/" starting a
 * comment. The first token of a record gives its number: 0 opens a header, and any other number is
 * a channel. A header sets the block's set-up, window set and frequency, and stores the header.
 * The channel records that follow are gathered into the block until the next header or the end of
 * the file, when finish_block checks the windows and stores the readings. A Fatal thrown anywhere
 * inside ends the reading in run.
 */
#include "import/sirotem_reader.hpp"

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "common/null_values.hpp"
#include "common/numbers.hpp"
#include "common/text.hpp"
#include "import/change_reports.hpp"

namespace veldar::import {

namespace {

// Thrown only inside this reader and caught in run, which turns its text into the outcome's fatal
// message; exceptions of any other type pass through run.
struct Fatal {
  std::string text;
};

std::string on_line(long n) { return "on line : " + std::to_string(n); }

// The offending text as a message shows it: a record of any length must still fit a message.
std::string shown(const std::string& text) {
  // For example, a 100-character record shows as its first 64 characters followed by "... ".
  constexpr std::size_t kLongest = 64;
  return text.size() <= kLongest ? text : text.substr(0, kLongest) + "... ";
}

// A value the record must hold as a number that a single keeps.
double checked(const std::string& text, const std::string& description, long line) {
  const std::optional<double> v = parse_number(text);
  // A value that parses but overflows a float, such as 1e40, becomes infinite when narrowed and is
  // fatal like text that does not parse.
  if (!v || !std::isfinite(static_cast<float>(*v))) {
    throw Fatal{description + shown(text) + " " + on_line(line)};
  }
  return *v;
}

// A whole number from `low` to `high`.
int checked_count(const std::string& text, const std::string& description, long line, int low,
                  int high) {
  const std::optional<double> v = parse_number(text);
  // "3.5" fails the whole-number test, and "0" fails when `low` is 1, so both are fatal.
  if (!v || *v != std::floor(*v) || *v < low || *v > high) {
    throw Fatal{description + shown(text) + " " + on_line(line)};
  }
  return static_cast<int>(*v);
}

// Text to the first "/" of a line: the rest is a comment.
std::string without_comment(const std::string& line) {
  // Everything from the first slash on is dropped, even inside a field.
  const std::size_t slash = line.find('/');
  return slash == std::string::npos ? line : line.substr(0, slash);
}

// Blanks and tabs off both ends: a continuation line indented by a tab joins like any other.
std::string trim_line(const std::string& line) {
  // Carriage returns are stripped as well, so files with CRLF line ends read the same.
  const std::size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const std::size_t last = line.find_last_not_of(" \t\r");
  return line.substr(first, last - first + 1);
}

// An unclosed record that has grown past this many characters is fatal, which stops one missing
// "]" from swallowing the rest of the file.
constexpr std::size_t kLongestRecord = 64 * 1024;

// One record: its content between the brackets and the file line it starts on.
struct Record {
  std::string content;
  long line = 0;
};

// Joins the file's physical lines into bracketed records and counts every line read, including the
// skipped ones, so count() is the number of lines consumed so far.
class Records {
 public:
  explicit Records(std::istream& in) : in_(in) {}

  // The next record; false at the end of the file, also when the last record has no "]".
  bool next(Record& r) {
    std::string text;
    for (;;) {
      std::string line;
      if (!read_line(in_, line)) return false;
      ++count_;
      text = trim_line(without_comment(line));
      const std::size_t open = text.find('[');
      if (open != std::string::npos) {
        // Text before the "[" on the opening line is discarded.
        text.erase(0, open);
        break;
      }
    }
    // The record's line is the one holding its "[", even when the content runs on over later
    // lines.
    r.line = count_;
    while (text.find(']') == std::string::npos) {
      // A record holds a header or at most 64 values: text far beyond that is no record, and
      // is not gathered up to the end of the file.
      if (text.size() > kLongestRecord) {
        throw Fatal{"The record is not closed by \"]\" " + on_line(r.line)};
      }
      std::string line;
      if (!read_line(in_, line)) return false;
      ++count_;
      // A blank keeps the last value of one line apart from the first of the next.
      text += ' ';
      text += trim_line(without_comment(line));
    }
    // Anything after the first "]" is dropped, including a second record that begins on the same
    // line.
    text.erase(text.find(']'));
    r.content = text.substr(1);
    return true;
  }
  // run reports this count as lines_read, whether the reading finished or a Fatal ended it.
  long count() const { return count_; }

 private:
  std::istream& in_;
  long count_ = 0;
};

// The channel number of a record: 0 for a header, 1 to 32 for a channel.
int record_number(const Record& r, std::string& rest) {
  // Takes the first token off a copy of the content and leaves the remaining fields in `rest` for
  // the caller.
  rest = r.content;
  const std::string first = next_token(rest);
  const std::optional<double> v = parse_number(first);
  // "1.5", "-1" or a number above kMaxBlockChannels is fatal, and so is such a record before the
  // first header, because every record is checked here.
  if (!v || *v != std::floor(*v) || *v < 0 || *v > kMaxBlockChannels) {
    throw Fatal{"Channel Number is invalid " + shown(first) + " " + on_line(r.line)};
  }
  return static_cast<int>(*v);
}

// Maps the configuration code to a name: 0 to 4 have names, and any other number is kept as
// written.
std::string configuration_name(const std::string& code) {
  const std::string c = trim(code);
  const std::optional<double> v = parse_number(c);
  if (!v) {
    // Text that does not parse but looks numeric, such as "1x", is kept as written, while other
    // text, including an empty field, is taken as "In Loop".
    const bool numeric_start = !c.empty() && (std::isdigit(static_cast<unsigned char>(c[0])) ||
                                              c[0] == '-' || c[0] == '+' || c[0] == '.');
    return numeric_start ? c : "In Loop";
  }
  if (*v == 0) return "In Loop";
  if (*v == 1) return "Fixed Loop";
  if (*v == 2) return "Moving Loop";
  if (*v == 3) return "LOTEM";
  if (*v == 4) return "Coincident Loop";
  return c;
}

class SirotemReader {
 public:
  // The pass mode is read once here, so the choice between scan and store stays fixed for the
  // whole file.
  SirotemReader(std::istream& in, ImportHost& host)
      : records_(in), host_(host), st_(host.state()), store_(st_.mode == PassMode::Store) {}

  ReaderOutcome run() {
    ReaderOutcome out;
    try {
      read_file();
    } catch (const Fatal& f) {
      out.fatal = true;
      out.fatal_text = f.text;
    }
    out.lines_read = records_.count();
    return out;
  }

 private:
  void read_file() {
    // In the store pass the block starts from the survey's base frequency and duty cycle, so a
    // header without a usable window set keeps the survey frequency.
    st_.block.tx_current = kBlank;
    if (store_ && host_.survey() != nullptr) {
      st_.block.frequency = host_.survey()->base_frequency;
      st_.block.duty_cycle = host_.survey()->duty_cycle;
    }
    Record r;
    std::string rest;
    bool have_header = false;
    // Records before the first header are read and their numbers checked, but their values are
    // never used.
    while (records_.next(r)) {
      if (record_number(r, rest) == 0) {
        have_header = true;
        break;
      }
    }
    // The header record that ended the previous block's loop is still in `r` and `rest`, so it is
    // handled on the next turn without being read again.
    while (have_header) {
      header_record(r, rest);
      have_header = false;
      // Each block starts with no channels and an empty slot map, so numbers are matched only
      // within a single block.
      st_.data = DataBlock{};
      channel_slots_.clear();
      while (records_.next(r)) {
        const int k = record_number(r, rest);
        if (k == 0) {
          have_header = true;
          break;
        }
        channel_record(k, rest);
      }
      finish_block();
      host_.counters_changed();
    }
  }

  std::string block_prefix() const { return "Block : " + std::to_string(st_.block.block_number); }
  void log_block(const std::string& text) { host_.log(block_prefix() + text); }

  void report(const std::string& key, const std::string& first, const std::string& changed,
              const std::string& value) {
    // Logs only when ChangeReports returns text for this key and value.
    if (const auto text = previous_.note(key, first, changed, value)) log_block(*text);
  }

  void header_record(const Record& r, std::string rest) {
    const long n = r.line;
    // Slot 0 stays unused so that t[i] is the i-th field after the record number; fields missing
    // at the end stay empty and fail the checks that need them.
    std::vector<std::string> t(23);
    for (std::size_t i = 1; i < t.size() && !rest.empty(); ++i) t[i] = next_token(rest);
    BlockState& b = st_.block;
    st_.header_error = false;
    st_.block_error = false;
    st_.reason.clear();
    ++st_.summary.header_blocks;

    // The date is written month first: characters 4-5, 1-2 and 7-8 give day, month and year.
    const std::string& date_text = t[1];
    std::optional<DateTime> date;
    // Any length other than eight characters is fatal, and the separators at the third and sixth
    // characters are never checked.
    if (date_text.size() == 8) {
      date = parse_date(date_text.substr(3, 2) + "/" + date_text.substr(0, 2) + "/" +
                        date_text.substr(6, 2));
    }
    if (!date) throw Fatal{"Survey Date is invalid " + shown(date_text) + " " + on_line(n)};
    const std::optional<DateTime> time = parse_time(t[2]);
    if (!time) throw Fatal{"Survey Time is invalid " + shown(t[2]) + " " + on_line(n)};
    b.reading_time = DateTime{date->serial + time->serial};
    // An empty start or finish means none is set yet, so the first header sets both.
    if (st_.survey_start.empty() || b.reading_time < st_.survey_start) {
      st_.survey_start = b.reading_time;
    }
    if (st_.survey_finish.empty() || b.reading_time > st_.survey_finish) {
      st_.survey_finish = b.reading_time;
    }
    b.operator_id = t[4].substr(0, 10);
    first_window_ = checked_count(t[5], "First window number is invalid ", n, 1, kMaxWindows);
    window_count_ = checked_count(t[6], "Number of windows is invalid ", n, 0, kMaxWindows);
    checked(t[7], "Gain value is invalid ", n);
    gain_ = trim(t[7]);
    const std::string configuration = configuration_name(t[8]);
    const int receivers =
        checked_count(t[9], "Number of receiver channels is invalid ", n, 0, kMaxBlockChannels);
    // A block number that does not parse, or is larger than 1e9, becomes 0 and is not fatal;
    // otherwise it is rounded half to even.
    const std::string block_text = t[10].substr(0, 4);
    const std::optional<double> block_number = parse_number(block_text);
    b.block_number = block_number && std::fabs(*block_number) < 1e9
                         ? static_cast<std::int32_t>(round_half_even(*block_number))
                         : 0;
    b.job_number = t[11].substr(0, 10);
    b.survey_line = to_upper(t[12]);
    const double location = checked(t[13], "Receiver location is invalid ", n);
    b.rx_location = static_cast<float>(location);
    b.tx_location = location;
    const double cycles = checked(t[14], "Number of Cycles is invalid ", n);
    // Values beyond 1e9 are refused because they would overflow the int32 after rounding.
    if (std::fabs(cycles) > 1e9) {
      throw Fatal{"Number of Cycles is invalid " + shown(t[14]) + " " + on_line(n)};
    }
    b.cycles = static_cast<std::int32_t>(round_half_even(cycles));
    b.notch_filter = trim(t[15]);
    float side = static_cast<float>(checked(t[16], "Tx loop size is invalid ", n));
    b.tx_current = static_cast<float>(checked(t[17], "Transmitter Current is invalid ", n));
    // The field at t[18] is never read.
    const float antenna_delay = static_cast<float>(checked(t[19], "Antenna delay is invalid ", n));
    const std::optional<double> code = parse_number(t[20]);
    const std::optional<double> area = parse_number(t[21]);
    // With no positive side, a positive finite area gives a square loop: an area of 10000 gives a
    // side of 100.
    if (side <= 0.0f && area && *area > 0.0 && std::isfinite(static_cast<float>(*area))) {
      side = static_cast<float>(std::sqrt(*area));
    }

    // The set-up every SIROTEM header implies.
    b.tx_id.clear();
    b.a_spacing = 100.0f;
    b.software_version.clear();
    b.voltage = kBlank;
    b.duty_cycle = 50.0f;
    b.rx_moment = 0.0f;
    b.tx_turns = 1;
    b.tx_delay = 0.0f;
    b.alias_filter = "IN";
    b.machine_eprom.clear();
    b.sampling_delay = 0.0f;
    b.alias_delay = 0.0f;
    // When no side could be found, the block keeps the sides of the previous header, and the
    // "side" report below shows those.
    if (side > 0.0f) {
      b.tx_side_x = side;
      b.tx_side_y = side;
    }
    b.rx_delay = antenna_delay;

    if (!configuration_seen_) {
      log_block("Survey Configuration is " + configuration);
      configuration_seen_ = true;
    } else if (configuration != b.configuration) {
      log_block("Survey Configuration has changed from " + b.configuration + " to : " +
                configuration);
    }
    b.configuration = configuration;
    report("line", " Line number is ", " Line number has changed to ", b.survey_line);
    report("side", " Tx SideX is ", " Tx SideX has changed to ", format_general(b.tx_side_x));
    if (antenna_delay > 0.0f) {
      report("rxdelay", " Antenna Delay is ", " Antenna Delay has changed to ",
             format_general(antenna_delay));
    }
    // A window-set code that is not 1, 2 or 3 gives 0. That keeps the previous table and makes
    // sirotem_frequency return 0, so the frequency is left unchanged too.
    const int set = code && *code == std::floor(*code) && *code >= 1 && *code <= 3
                        ? static_cast<int>(*code)
                        : 0;
    // The table is rebuilt only when the set changes from one header to the next.
    if (set != 0 && set != window_set_) {
      window_table_ = sirotem_window_table(set);
      window_set_ = set;
    }
    const float frequency = sirotem_frequency(set, window_count_);
    // For example, set 1 with 20 windows falls in the first row of kSet1, with a period of 0.01,
    // which gives 1/(4 × 0.01) = 25 Hz.
    if (frequency > 0.0f) {
      report("freq", " Frequency is ", " Frequency has changed to ", format_general(frequency));
      b.frequency = frequency;
    }

    if (store_ && host_.survey() != nullptr) {
      const survey::SurveyHeader& s = *host_.survey();
      if (!equals_ignore_case(trim(configuration), trim(s.rx_array))) {
        header_error("Survey array type does not match");
      }
      if (s.duty_cycle != 50.0f) header_error("Duty cycle does not match");
    }

    ++st_.counters.blocks_read;
    ++st_.counters.header_count;
    st_.counters.block_number = std::to_string(b.block_number);
    st_.counters.reading_date = format_general_date(b.reading_time);
    st_.counters.operator_id = b.operator_id;
    st_.counters.job_number = b.job_number;

    // The receiver list is rebuilt for every header, with one placeholder entry per receiver
    // channel numbered from 1.
    st_.receivers.clear();
    for (int k = 1; k <= receivers; ++k) {
      ReceiverChannel rc;
      rc.channel = k;
      rc.serial = -99999;
      rc.passed = kBlank;
      st_.receivers.push_back(rc);
    }
    if (!store_) return;
    // A header with errors is logged and not stored, but its channel records are still read, and
    // finish_block then skips the block because header_error is set.
    if (st_.header_error) {
      host_.log("Header Block : " + std::to_string(b.block_number) + " not stored because " +
                st_.reason);
      return;
    }
    std::string error;
    // A line that the host refuses to confirm ends the import with the host's own message.
    if (!host_.confirm_line(b.survey_line, error)) throw Fatal{error};
    // Only a zero result counts as stored.
    if (host_.store_header_block() == 0) {
      st_.accepted = true;
      ++st_.summary.headers_stored;
    }
  }

  void header_error(const std::string& reason) {
    add_data_error(st_, reason);
    st_.header_error = true;
  }

  void channel_record(int k, std::string rest) {
    BlockChannel c;
    // Odd and even numbers alternate between values and errors: channel 3 becomes input "2" and
    // channel 4 becomes "Error_2".
    c.input_name = k % 2 == 1 ? std::to_string((k + 1) / 2) : "Error_" + std::to_string(k / 2);
    // The channel's number in the file: two inputs identified with one definition (a value
    // channel and its error channel) must not replace each other's reading.
    c.raw_channel = k;
    c.station = st_.block.rx_location;
    c.rx_id = static_cast<float>(round_half_even(st_.block.rx_location));
    c.gain = gain_;
    c.attenuator = "OUT";
    c.self_potential = kBlank;
    c.contact_resistance = kBlank;
    // Windows that get no value stay blank, and that includes windows before first_window_.
    c.values.assign(static_cast<std::size_t>(window_count_), kBlank);
    for (int item = 1; item <= window_count_ && !rest.empty(); ++item) {
      const std::string text = next_token(rest);
      const std::optional<double> v = decode_sirotem_value(text);
      // Decoded values are divided by one million before they are stored.
      const float stored = v ? static_cast<float>(*v / 1000000.0) : 0.0f;
      // A value that does not decode stops this record; the values read before it are kept and the
      // rest stay blank.
      if (!v || !std::isfinite(stored)) {
        host_.ui().message("Error decoding channel " + std::to_string(item) + " : " + shown(text));
        break;
      }
      // With first_window_ 3 and 10 windows, items 1 to 8 fill windows 3 to 10, and items 9 and 10
      // are dropped because they would fall past the vector.
      const int window = first_window_ + item - 1;
      if (window <= window_count_) c.values[static_cast<std::size_t>(window - 1)] = stored;
    }
    const auto slot = channel_slots_.find(k);
    // A channel number that repeats within one block replaces the earlier reading in the same
    // place.
    if (slot != channel_slots_.end()) {
      st_.data.channels[slot->second] = std::move(c);
    } else {
      channel_slots_.emplace(k, st_.data.channels.size());
      st_.data.channels.push_back(std::move(c));
    }
  }

  void finish_block() {
    // A block with no channel records counts as neither skipped nor read.
    if (st_.data.channels.empty()) return;
    ++st_.summary.data_blocks;
    // The block's windows: the first of the window set.
    if (static_cast<std::size_t>(window_count_) > window_table_.size()) {
      block_error("Number of windows is beyond the window set");
    } else {
      st_.data.windows.assign(window_table_.begin(), window_table_.begin() + window_count_);
    }
    st_.data.tx_id = static_cast<double>(round_half_even(st_.block.rx_location));

    const int windows = static_cast<int>(st_.data.windows.size());
    report("windows", " Number of windows is ", " Number of windows has changed to ",
           std::to_string(window_count_));
    // In the scan pass, the largest count is kept so that the store pass can take it as the
    // survey's window count.
    if (!store_ && windows > st_.largest_window_count) st_.largest_window_count = windows;
    if (!st_.header_error && !st_.block_error) compare_windows();
    // This is read after compare_windows, because that check can set block_error.
    const bool errors = st_.header_error || st_.block_error;

    // Goes through the slots in channel-number order. Every channel carries the header's gain, so
    // a change logged for one input follows a change of header.
    for (const auto& [k, index] : channel_slots_) {
      const BlockChannel& c = st_.data.channels[index];
      if (!store_ && !errors && learn_input_channel(st_, c.input_name)) {
        log_block(" Channel field found: " + c.input_name);
      }
      std::optional<std::string>& memory = st_.gains[static_cast<std::size_t>(k - 1)];
      if (!memory) {
        log_block(" Gain for input " + std::to_string(k) + " is " + c.gain);
      } else if (*memory != c.gain) {
        log_block(" Gain for input " + std::to_string(k) + " has changed to " + c.gain);
      }
      memory = c.gain;
    }

    if (store_) {
      if (errors) {
        host_.log("Data Block : " + std::to_string(st_.block.block_number) +
                  " not stored because " + st_.reason);
        add_count(st_.summary.blocks_skipped, st_.reason);
      } else {
        if (st_.new_line && !st_.append_line) host_.add_line_list_row();
        st_.new_line = false;
        // The survey window count is set once, from the scan's largest count, and only while it is
        // still zero.
        if (st_.survey_window_count == 0) st_.survey_window_count = st_.largest_window_count;
        if (host_.store_sirotem_readings() == 0) st_.accepted = true;
      }
    }
    if (errors) {
      ++st_.counters.readings_skipped;
    } else {
      ++st_.counters.data_count;
    }
  }

  void block_error(const std::string& reason) {
    add_data_error(st_, reason);
    st_.block_error = true;
  }

  // The block's windows against those of the first usable block (and those a scan learned, in
  // the store pass); more windows extend them.
  void compare_windows() {
    // The first block that passes sets the memory. A later block must match it window by window,
    // and a shorter block that matches leaves it as it is.
    survey::TimeWindows& memory = st_.window_memory;
    const survey::TimeWindows& now = st_.data.windows;
    if (memory.empty()) {
      memory = now;
      return;
    }
    if (const int w = survey::first_changed_window(memory, now); w >= 0) {
      add_data_error(st_, "Time window has changed ");
      // The reason is replaced, so the stored-block log names the 1-based number of the first
      // window that changed.
      st_.reason = "Time window " + std::to_string(w + 1) + " has changed";
      st_.block_error = true;
      return;
    }
    if (now.size() > memory.size()) {
      // Only the windows past the end of the memory are appended, which extends it to the longer
      // block.
      memory.insert(memory.end(), now.begin() + static_cast<long>(memory.size()), now.end());
    }
  }

  Records records_;
  ImportHost& host_;
  ImportState& st_;
  bool store_;
  bool configuration_seen_ = false;
  // first_window_ is 1 based and window_count_ holds the header's count of windows; both are set
  // by every header.
  int first_window_ = 1;
  int window_count_ = 0;
  // A value of 0 means no window set has been seen yet, and the table is then empty.
  int window_set_ = 0;
  survey::TimeWindows window_table_;
  std::string gain_;
  ChangeReports previous_;
  std::map<int, std::size_t> channel_slots_;  // channel number -> place in the block
};

// Largest window count and period (s) of each row of a window set's frequency table.
struct Period {
  int up_to;
  double t;
};

// Rows must stay in rising order of up_to, because period() returns the first row that fits.
constexpr Period kSet1[] = {{22, 0.01}, {26, 0.02}, {28, 0.03}, {30, 0.04}, {31, 0.05},
                            {32, 0.06}, {33, 0.07}, {34, 0.08}, {35, 0.09}, {36, 0.11},
                            {37, 0.13}, {38, 0.16}, {39, 0.18}, {40, 0.21}, {41, 0.26},
                            {42, 0.31}, {43, 0.36}, {44, 0.41}, {45, 0.52}, {46, 0.62},
                            {47, 0.72}, {48, 0.82}, {49, 1.03}, {50, 1.23}, {51, 1.44},
                            {52, 1.64}, {53, 2.05}};
constexpr Period kSet2[] = {{26, 0.01}, {31, 0.02}, {34, 0.03}, {36, 0.04}, {37, 0.05},
                            {39, 0.06}, {40, 0.07}, {41, 0.08}, {42, 0.09}, {43, 0.11},
                            {44, 0.12}, {45, 0.13}, {46, 0.16}, {47, 0.18}, {48, 0.21},
                            {49, 0.24}, {50, 0.26}, {51, 0.31}, {52, 0.36}, {53, 0.41}};
constexpr Period kSet3[] = {{12, 0.01}, {16, 0.02}, {19, 0.03}, {21, 0.04}, {23, 0.05},
                            {24, 0.06}, {25, 0.07}, {26, 0.08}, {27, 0.09}, {28, 0.11},
                            {29, 0.12}, {30, 0.13}, {31, 0.16}, {32, 0.18}, {33, 0.21},
                            {34, 0.23}, {35, 0.26}, {36, 0.31}, {37, 0.36}, {38, 0.41},
                            {39, 0.46}, {40, 0.52}, {41, 0.62}, {42, 0.72}, {43, 0.82},
                            {44, 0.92}, {45, 1.03}, {46, 1.23}, {47, 1.44}, {48, 1.64},
                            {49, 1.85}, {50, 2.05}};

template <std::size_t N>
double period(const Period (&table)[N], int windows) {
  // For example, 38 windows in kSet2 pass the rows for 36 and 37 and stop at 39, giving a period
  // of 0.06, which is about 4.17 Hz. A count beyond the last row gives 0.
  for (const Period& p : table) {
    if (windows <= p.up_to) return p.t;
  }
  return 0.0;
}

}  // namespace

survey::TimeWindows sirotem_window_table(int code) {
  int count = 0;
  int group = 0;
  double base = 0.0;
  double first = 0.0;
  switch (code) {
    // The three sets differ in window count, in how many windows share a width before it doubles,
    // and in the first width and centre.
    case 1: count = 53, group = 4, base = 0.05, first = 0.05; break;
    case 2: count = 53, group = 5, base = 0.05, first = 0.05; break;
    case 3: count = 50, group = 5, base = 0.4, first = 0.487; break;
    default: return {};
  }
  survey::TimeWindows w;
  double centre = first;
  double previous_width = 0.0;
  for (int i = 1; i <= count; ++i) {
    // Integer division doubles the width every `group` windows: in set 1, windows 1 to 4 are 0.05
    // wide and window 5 is 0.1 wide.
    const double width = base * std::ldexp(1.0, (i - 1) / group);
    // Adjacent windows abut: in set 1, the centres run 0.05, 0.10, 0.15, 0.20, and then 0.20 +
    // 0.025 + 0.05 = 0.275.
    if (i > 1) centre += previous_width / 2.0 + width / 2.0;
    w.push_back({static_cast<float>(centre), static_cast<float>(width)});
    previous_width = width;
  }
  return w;
}

float sirotem_frequency(int code, int windows) {
  // No windows, or a code other than 1 to 3, gives 0, which header_record takes as no frequency.
  if (windows < 1) return 0.0f;
  double t = 0.0;
  if (code == 1) t = period(kSet1, windows);
  if (code == 2) t = period(kSet2, windows);
  if (code == 3) t = period(kSet3, windows);
  return t > 0.0 ? static_cast<float>(1.0 / (4.0 * t)) : 0.0f;
}

std::optional<double> decode_sirotem_value(const std::string& item) {
  const std::string text = trim(item);
  if (text.empty()) return std::nullopt;
  // The mantissa is the first four characters, or five when the text starts with "-", and the next
  // two characters are a power of ten offset by 3.
  const std::size_t digits = text[0] == '-' ? 5 : 4;
  const std::optional<double> mantissa = parse_number(text.substr(0, digits));
  if (!mantissa) return std::nullopt;
  // A zero mantissa gives 0 whatever follows it.
  if (*mantissa == 0.0) return 0.0;
  if (text.size() <= digits) return std::nullopt;
  const std::string exponent_text = text.substr(digits, 2);
  const std::optional<double> exponent = parse_number(exponent_text);
  // The exponent must be a whole number and must end the text: "1234023" has a seventh character
  // and fails.
  if (!exponent || *exponent != std::floor(*exponent) || text.size() > digits + 2) {
    return std::nullopt;
  }
  // For example, "123402" gives 1234 × 10^(2 − 3) = 123.4, and "-123402" gives −123.4.
  return *mantissa * std::pow(10.0, *exponent - 3.0);
}

ReaderOutcome import_sirotem_file(std::istream& in, ImportHost& host) {
  // A new reader is made for each stream, so its window set, gains and change reports start empty
  // for every file.
  SirotemReader reader(in, host);
  return reader.run();
}

}  // namespace veldar::import

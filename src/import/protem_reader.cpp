/*
 * Reads a PROTEM-style receiver text file in one scan or store pass, where each record is two
 * physical lines joined together. Records typed HDR at columns 19–21 load the transmitter set-up
 * and header date into the shared block state. Records typed OPR become a one-channel data block:
 * its decay values are scaled by gain and paired with the gate times of their frequency and
 * instrument. Any other record can only change the instrument, which later column choices depend
 * on. The scan pass learns input channels and the largest window count; the store pass confirms
 * lines and calls the host's PROTEM header and channel stores. A Fatal thrown anywhere ends the
 * pass with its text.
 */
#include "import/protem_reader.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

#include "common/null_values.hpp"
#include "common/numbers.hpp"
#include "common/text.hpp"
#include "import/change_reports.hpp"

namespace veldar::import {

namespace {

// The receivers' window series: centre and width of 20 gates.
struct Gate {
  // Both values are in the unit of their table; windows_of scales them to ms.
  double centre;
  double width;
};
using GateTable = std::array<Gate, 20>;

// The three high-frequency series are listed in seconds, the two low-frequency ones in ms; every
// window time the database keeps is in ms, so the first three are scaled when filled.
constexpr GateTable kGates285 = {
    {{6.81e-6, 1.625e-6}, {8.7e-6, 2.125e-6},  {1.11e-5, 2.75e-6},  {1.42e-5, 3.375e-6},
     {1.81e-5, 4.375e-6}, {2.31e-5, 5.625e-6}, {2.94e-5, 7.125e-6}, {3.76e-5, 9.125e-6},
     {4.79e-5, 1.163e-5}, {6.11e-5, 1.475e-5}, {7.79e-5, 1.888e-5}, {9.9e-5, 2.4e-5},
     {1.27e-4, 3.063e-5}, {1.66e-4, 3.913e-5}, {2.06e-4, 4.988e-5}, {2.63e-4, 6.363e-5},
     {3.35e-4, 8.125e-5}, {4.28e-4, 1.036e-4}, {5.46e-4, 1.321e-4}, {6.96e-4, 1.685e-4}}};

constexpr GateTable kGates75 = {
    {{3.53e-5, 6.5e-6},   {4.28e-5, 8.5e-6},   {5.25e-5, 1.1e-5},   {6.48e-5, 1.35e-5},
     {8.03e-5, 1.75e-5},  {1e-4, 2.25e-5},     {1.26e-4, 2.85e-5},  {1.58e-4, 3.65e-5},
     {2e-4, 4.65e-5},     {2.53e-4, 5.9e-5},   {3.2e-4, 7.55e-5},   {4.06e-4, 9.6e-5},
     {5.15e-4, 1.23e-4},  {6.54e-4, 1.57e-4},  {8.32e-4, 2e-4},     {0.001057, 2.55e-4},
     {0.001347, 3.25e-4}, {0.001717, 4.15e-4}, {0.002187, 5.29e-4}, {0.002797, 6.74e-4}}};

// Has the same centres as kGates30 but other widths, and is used only when the instrument is EM37.
constexpr GateTable kGates30Em37 = {
    {{8.813e-5, 1.625e-5}, {1.069e-4, 2.125e-5}, {1.313e-4, 2.75e-5},  {1.619e-4, 3.375e-5},
     {2.006e-4, 4.375e-5}, {2.506e-4, 5.625e-5}, {3.144e-4, 7.125e-5}, {3.956e-4, 9.125e-5},
     {4.994e-4, 1.163e-4}, {6.313e-4, 1.475e-4}, {7.994e-4, 1.888e-4}, {0.001014, 2.4e-4},
     {0.001287, 3.063e-4}, {0.001636, 3.913e-4}, {0.002081, 4.988e-4}, {0.002648, 6.363e-4},
     {0.003373, 8.125e-4}, {0.004297, 0.001036}, {0.005475, 0.001321}, {0.006978, 0.001685}}};

constexpr GateTable kGates30 = {
    {{8.813e-5, 1.7e-5},  {1.069e-4, 2.5e-5},  {1.313e-4, 3.7e-5},  {1.619e-4, 3.6e-5},
     {2.006e-4, 4.9e-5},  {2.506e-4, 7.1e-5},  {3.144e-4, 7.6e-5},  {3.956e-4, 9.8e-5},
     {4.994e-4, 1.41e-4}, {6.313e-4, 1.47e-4}, {7.994e-4, 1.67e-4}, {0.001014, 2.47e-4},
     {0.001287, 3.66e-4}, {0.001636, 3.67e-4}, {0.002081, 4.88e-4}, {0.002648, 7.1e-4},
     {0.003373, 7.6e-4},  {0.004297, 9.8e-4},  {0.005475, 0.00139}, {0.006978, 0.00156}}};

// Used for EM37 at 6.25 or 7 Hz; this table and the later low-frequency ones are already in ms.
constexpr GateTable kGates7Em37 = {
    {{0.385, 0.065},   {0.47, 0.085},   {0.58, 0.11},     {0.715, 0.135},   {0.89, 0.175},
     {1.1155, 0.225},  {1.4005, 0.285}, {1.7655, 0.365},  {2.2305, 0.465},  {2.82, 0.59},
     {3.5755, 0.755},  {4.535, 0.96},   {5.7605, 1.225},  {7.3255, 1.565},  {9.3205, 1.995},
     {11.8625, 2.545}, {15.115, 3.25},  {19.2625, 4.145}, {24.5425, 5.285}, {31.29, 6.74}}};

constexpr GateTable kGates7 = {{{0.346, 0.066}, {0.427, 0.099}, {0.55, 0.147},  {0.698, 0.148},
                                {0.869, 0.193}, {1.108, 0.287}, {1.403, 0.302}, {1.75, 0.397},
                                {2.22, 0.549},  {2.79, 0.58},   {3.42, 0.68},   {4.26, 1},
                                {5.49, 1.47},   {6.96, 1.45},   {8.66, 1.96},   {11.06, 2.84},
                                {14, 3.01},     {17.47, 3.94},  {22.23, 5.6},   {28.1, 6.13}}};

constexpr GateTable kGates3Em37 = {
    {{0.76255, 0.1625}, {0.97505, 0.2125}, {1.2505, 0.275},   {1.58775, 0.3375}, {2.02575, 0.4375},
     {2.58725, 0.5625}, {3.30025, 0.7125}, {4.21225, 0.9125}, {5.3755, 1.163},   {6.8505, 1.475},
     {8.738, 1.888},    {11.138, 2.4},     {14.2015, 3.063},  {18.109, 2.938},   {23.094, 4.988},
     {29.4115, 6.263},  {37.5825, 8.125},  {47.95, 10.36},    {61.165, 13.21},   {78.015, 16.85}}};

constexpr GateTable kGates3 = {{{0.857, 0.172}, {1.066, 0.247}, {1.37, 0.36},  {1.74, 0.38},
                                {2.17, 0.49},   {2.77, 0.71},   {3.5, 0.75},   {4.37, 0.98},
                                {5.56, 1.41},   {6.98, 1.42},   {8.56, 1.74},  {10.64, 2.44},
                                {13.7, 3.64},   {17.4, 3.72},   {21.7, 4.91},  {27.7, 7.07},
                                {35, 7.59},     {43.7, 9.81},   {55.6, 20.98}, {70.3, 8.47}}};

// Each of the 20 gates is scaled by to_ms; for example, the first 285 Hz centre, 6.81e-6 s,
// becomes 0.00681 ms.
survey::TimeWindows windows_of(const GateTable& table, double to_ms) {
  survey::TimeWindows w;
  w.reserve(table.size());
  for (const Gate& g : table) {
    w.push_back({static_cast<float>(g.centre * to_ms), static_cast<float>(g.width * to_ms)});
  }
  return w;
}

// A fatal error of the file: the pass stops with this text.
struct Fatal {
  // Caught only in run, which marks the outcome fatal and reports this text.
  std::string text;
};

std::string on_line(long n) { return "on line : " + std::to_string(n); }

// A person cannot get past a question refused this many times in a row.
constexpr int kMaxRefusals = 20;

constexpr const char* kYearQuestion = "Enter year readings were taken";
constexpr const char* kYearCancelled = "Survey Time cancelled by user";

// One record: two physical lines joined, with the number of its first line.
struct Record {
  std::string text;
  // Length of the first physical line, which lets line_of name the line a column came from in
  // error messages.
  std::size_t first_length = 0;
  long first_line = 0;

  // The n characters from 1-based column c, as far as the record reaches.
  std::string field(std::size_t c, std::size_t n) const {
    // Columns are 1-based. A field past the end is empty, and one crossing the end is cut short:
    // in a 100-character record, field(95, 8) gives 6 characters.
    if (c == 0 || c > text.size()) return {};
    return text.substr(c - 1, n);
  }
  // The physical line that holds column c.
  long line_of(std::size_t c) const { return c <= first_length ? first_line : first_line + 1; }
};

// A whole number read from a field, within the 32-bit range.
std::optional<std::int32_t> whole_number(const std::string& text) {
  const std::optional<double> v = parse_number(text);
  // Fractions and magnitudes beyond 2147483647 are refused, so the cast cannot overflow;
  // -2147483648 is refused as well.
  if (!v || *v != std::floor(*v) || std::fabs(*v) > 2147483647.0) return std::nullopt;
  return static_cast<std::int32_t>(*v);
}

class ProtemReader {
 public:
  // The pass mode is read once here, so the host must set it before it constructs the reader.
  ProtemReader(std::istream& in, ImportHost& host)
      : in_(in), host_(host), st_(host.state()), store_(st_.mode == PassMode::Store) {}

  ReaderOutcome run() {
    ReaderOutcome out;
    try {
      Record r;
      // Counters are announced after every record, whether or not it is a block, so the window can
      // repaint.
      while (next_record(r)) {
        read_record(r);
        host_.counters_changed();
      }
    } catch (const Fatal& f) {
      out.fatal = true;
      out.fatal_text = f.text;
    }
    // Reported even after a fatal error, as the physical lines consumed up to that point.
    out.lines_read = lines_;
    return out;
  }

 private:
  // The next record; false at the end of the file, at a first line holding "XXXX", or when the
  // first line is the file's last.
  bool next_record(Record& r) {
    std::string first;
    // Blank lines before a record are counted but skipped; the line after a first line is taken as
    // its second, even when blank.
    do {
      if (!read_line(in_, first)) return false;
      ++lines_;
    } while (trim(first).empty());
    r.first_line = lines_;
    if (first.find("XXXX") != std::string::npos) return false;
    std::string second;
    // A first line with no following line ends reading and is dropped.
    if (!read_line(in_, second)) return false;
    ++lines_;
    r.first_length = first.size();
    r.text = std::move(first);
    r.text += second;
    return true;
  }

  // A field that must be numeric: its message names the field, the text and the line.
  static double checked(const Record& r, std::size_t c, std::size_t n,
                        const std::string& description) {
    const std::string text = r.field(c, n);
    const std::optional<double> v = parse_number(text);
    // The message carries the untrimmed field text and the physical line of column c.
    if (!v) throw Fatal{description + text + on_line(r.line_of(c))};
    return *v;
  }
  static float checked_single(const Record& r, std::size_t c, std::size_t n,
                              const std::string& description) {
    const std::string text = r.field(c, n);
    const std::optional<float> v = parse_single(text);
    if (!v) throw Fatal{description + text + on_line(r.line_of(c))};
    return *v;
  }

  // A change report: the first value "is", a later different value "has changed to".
  void report(const std::string& key, const std::string& first, const std::string& changed,
              const std::string& value) {
    if (const auto text = previous_.note(key, first, changed, value)) host_.log(*text);
  }

  void learn_instrument(const Record& r) {
    // Only records containing this marker change the instrument. Until one does it stays PROTEM,
    // and each choice lasts across later records. PROTEM is tested before EM58, EM58 is matched
    // case-sensitively, and a record naming none of them selects EM37.
    if (!contains_ignore_case(r.text, "GEONICS")) return;
    if (contains_ignore_case(r.text, "PROTEM")) {
      instrument_ = "PROTEM";
    } else if (r.text.find("EM58") != std::string::npos) {
      instrument_ = "EM58";
    } else if (contains_ignore_case(r.text, "EM42") || contains_ignore_case(r.text, "PRO42")) {
      instrument_ = "EM42";
    } else {
      instrument_ = "EM37";
    }
  }

  void block_number(const Record& r, bool header) {
    // The columns depend on instrument and record type: EM58 tries a six-column field and then a
    // four-column one, and EM42 has none. When nothing is read, the previous number plus one is
    // used, held at the int32 maximum; after block 41, an unnumbered block becomes 42.
    std::optional<std::int32_t> n;
    if (instrument_ == "PROTEM") {
      n = whole_number(header ? r.field(225, 8) : r.field(49, 8));
    } else if (instrument_ == "EM58") {
      n = whole_number(r.field(44, 6));
      if (!n) n = whole_number(r.field(249, 4));
    } else if (instrument_ == "EM37") {
      n = whole_number(r.field(44, 5));
    }
    if (!n) {
      const std::int32_t previous = st_.block.block_number;
      n = previous < std::numeric_limits<std::int32_t>::max() ? previous + 1 : previous;
    }
    st_.block.block_number = *n;
  }

  // The year of the readings, asked once per pass. Two-digit years follow the receivers' own
  // rule (above 49 the 1900s), and only years 1900 to 2100 are taken.
  int year() {
    // Cached for the reader's life, so the question is asked at most once per pass.
    if (year_) return *year_;
    Interaction& ui = host_.ui();
    for (int refused = 0; refused < kMaxRefusals; ++refused) {
      const std::optional<std::string> answer = ui.input_box(kYearQuestion, "", "");
      const std::string text = answer ? trim(*answer) : std::string();
      // An empty or cancelled answer ends the pass at once; only invalid entries count toward
      // kMaxRefusals.
      if (text.empty()) throw Fatal{kYearCancelled};
      const std::optional<double> v = parse_number(text);
      if (!v) {
        ui.message("The year must be numeric");
        continue;
      }
      if (*v < 0.0) {
        ui.message("The year must be positive");
        continue;
      }
      if (*v != std::floor(*v)) {
        ui.message("The year must be a whole number");
        continue;
      }
      if (*v > 2100.0) {
        ui.message("The year must be between 1900 and 2100");
        continue;
      }
      int y = static_cast<int>(*v);
      // Examples: 49 becomes 2049, 50 becomes 1950 and 0 becomes 2000. 150 stays 150 and is
      // refused below 1900; 2100 is taken, 2101 refused.
      if (y < 100) y += y > 49 ? 1900 : 2000;
      if (y < 1900) {
        ui.message("The year must be between 1900 and 2100");
        continue;
      }
      year_ = y;
      return y;
    }
    throw Fatal{kYearCancelled};
  }

  // Month and day from "MMDD", with the year: the date as day/month/year.
  static std::optional<DateTime> month_day(const std::string& mmdd, int year) {
    // Only the first four characters are read: "0315" gives month 3, day 15.
    if (mmdd.size() < 4) return std::nullopt;
    const std::optional<std::int32_t> month = whole_number(mmdd.substr(0, 2));
    const std::optional<std::int32_t> day = whole_number(mmdd.substr(2, 2));
    if (!month || !day) return std::nullopt;
    return make_date(year, *month, *day);
  }

  DateTime header_date(const Record& r) {
    // Every instrument except EM58 reads MMDD from columns 1 to 4, with the year that was asked.
    if (instrument_ != "EM58") {
      const std::string text = r.field(1, 4);
      const std::optional<DateTime> d = month_day(text, year());
      if (!d) throw Fatal{"Survey Date is invalid " + text + on_line(r.line_of(1))};
      return *d;
    }
    const std::string text = trim(r.field(49, 8));
    std::optional<DateTime> d;
    // For EM58, text longer than four characters holds day, month and a two-digit year in columns
    // 51–56, read with year()'s rule of above 49 meaning the 1900s. Four characters are read as
    // MMDD; fewer fall back to columns 1 to 4.
    if (text.size() > 4) {
      // "DDMMYY" in the record itself: no question.
      const std::optional<std::int32_t> yy = whole_number(r.field(55, 2));
      const std::optional<std::int32_t> day = whole_number(r.field(51, 2));
      const std::optional<std::int32_t> month = whole_number(r.field(53, 2));
      if (yy && day && month && *yy >= 0 && *yy < 100) {
        d = make_date(*yy > 49 ? 1900 + *yy : 2000 + *yy, *month, *day);
      }
    } else {
      const int y = year();
      d = month_day(text.size() < 4 ? r.field(1, 4) : text, y);
    }
    if (!d) throw Fatal{"Survey Date is invalid " + r.field(49, 8) + on_line(r.line_of(49))};
    return *d;
  }

  // Hours and minutes from "HHMM".
  static std::optional<DateTime> hours_minutes(const std::string& hhmm) {
    // Exactly four characters are needed: "1430" gives 14:30.
    if (hhmm.size() != 4) return std::nullopt;
    const std::optional<std::int32_t> h = whole_number(hhmm.substr(0, 2));
    const std::optional<std::int32_t> m = whole_number(hhmm.substr(2, 2));
    if (!h || !m) return std::nullopt;
    return make_time(*h, *m);
  }

  void widen_survey_dates() {
    const DateTime t = st_.block.reading_time;
    // Each block's time widens the pass's start and finish; an empty bound takes the first time
    // seen.
    if (st_.survey_start.empty() || t < st_.survey_start) st_.survey_start = t;
    if (st_.survey_finish.empty() || t > st_.survey_finish) st_.survey_finish = t;
    st_.counters.reading_date = format_general_date(t);
  }

  void read_record(const Record& r) {
    const std::string type = r.field(19, 3);
    // Only HDR and OPR records are blocks; any other record serves only to recognise the
    // instrument.
    if (type != "HDR" && type != "OPR") {
      learn_instrument(r);
      return;
    }
    const bool header = type == "HDR";
    block_number(r, header);
    ++st_.counters.blocks_read;
    st_.counters.block_number = std::to_string(st_.block.block_number);
    if (header) {
      ++st_.counters.header_count;
    }
    // Asked at the first block, before any date is needed; EM58 asks only when its header lacks
    // its own date.
    if (instrument_ != "EM58") year();

    const std::string line = to_upper(trim(r.field(5, 5)));
    if (line == "99999") return;
    report("line", " Line number is ", " Line number has changed to ", line);
    st_.block.survey_line = line;
    st_.block.software_version = instrument_;
    // PROTEM records carry none of these fields, so each block resets them rather than inherit
    // another block's values.
    st_.block.tx_turns = 1;
    st_.block.rx_delay = 0.0f;
    st_.block.alias_delay = 0.0f;
    st_.block.voltage = kBlank;
    st_.block.operator_id.clear();
    st_.block.job_number.clear();
    st_.block.machine_eprom.clear();

    if (header) {
      header_record(r);
    } else if (!data_record(r)) {
      return;
    }
    // A header row is stored for every header record, and for a data record when no current line
    // is set or its line differs from the last one confirmed. A refused confirmation ends the pass
    // with the host's text.
    if (store_ && (header || trim(st_.current_line).empty() || line != st_.last_confirmed)) {
      std::string error;
      if (!host_.confirm_line(line, error)) throw Fatal{error};
      if (host_.store_protem_header_block() == 0) {
        st_.accepted = true;
        ++st_.summary.headers_stored;
      }
    }
    // The readings are stored after the header row just written, so they refer to it.
    if (!header) store_data_record();
  }

  void header_record(const Record& r) {
    // Counted before parsing, so a header that fails with a fatal error is still counted.
    ++st_.summary.header_blocks;
    const DateTime date = header_date(r);
    const std::string time_text = r.field(65, 8);
    DateTime time;
    // A time field of "0" means the date is used alone. Otherwise characters 5–8 hold HHMM, so "
    // 0930" gives 09:30; a field shorter than 8 characters is invalid.
    if (trim(time_text) != "0") {
      const std::optional<DateTime> t =
          hours_minutes(time_text.size() >= 8 ? time_text.substr(4, 4) : std::string());
      if (!t) throw Fatal{"Survey Time is invalid " + time_text + on_line(r.line_of(65))};
      time = *t;
    }
    // Data records take their date from the last header read.
    header_date_ = date;
    st_.block.reading_time = DateTime{date.serial + time.serial};
    widen_survey_dates();

    st_.block.tx_id = trim(r.field(137, 8)).substr(0, 5);
    st_.block.rx_moment = checked_single(r, 129, 8, "Receiver moment is invalid ");
    st_.block.tx_side_x = checked_single(r, 97, 8, "Tx side x is invalid ");
    st_.block.tx_side_y = checked_single(r, 105, 8, "Tx side y is invalid ");
    const double delay_us = checked(r, 89, 8, "Transmitter Delay is invalid ");
    // The field is read as microseconds: 500 gives 0.5 ms.
    st_.block.tx_delay = static_cast<float>(delay_us / 1000.0);
    // This flag decides which fields of later data records hold the gates and the VP value.
    primary_ = checked(r, 145, 8, "Primary flag is invalid ") == -20.0;
    // Reports are logged only after every field has parsed, so a fatal error leaves no partial
    // report.
    report("moment", " Rx Moment is ", " Rx Moment has changed to ", trim(r.field(129, 8)));
    report("sidex", " Tx SideX is ", " Tx SideX has changed to ", trim(r.field(97, 8)));
    report("sidey", " Tx SideY is ", " Tx SideY has changed to ", trim(r.field(105, 8)));
    report("txdelay", " Tx Delay is ", " Tx Delay has changed to ", trim(r.field(89, 8)));
  }

  // The record's time. Records of one minute (repeats, components) are told apart by seconds
  // counted within the minute, so that none of them is taken for a repeat of another in this
  // or a later import of the file.
  void data_time(const Record& r) {
    std::optional<std::string> hhmm;
    std::size_t column = 45;
    // PROTEM takes HHMM from columns 45–48; when those are blank it takes three characters from
    // columns 250–252 padded with a 0, so "143" reads as 14:30.
    if (instrument_ == "PROTEM") {
      if (const std::string t = r.field(45, 4); !trim(t).empty()) {
        hhmm = t;
      } else if (const std::string h = r.field(250, 3); !trim(h).empty()) {
        hhmm = h + "0";
        column = 250;
      }
    }
    DateTime base;
    if (hhmm) {
      const std::optional<DateTime> t = hours_minutes(*hhmm);
      if (!t) throw Fatal{"Survey Time is invalid " + *hhmm + on_line(r.line_of(column))};
      base = DateTime{header_date_.serial + t->serial};
    } else {
      // Without a time in the record, the block number counts minutes in all but its last digit
      // and seconds in that digit: block 123 is 12 min 3 s (723 s) after midnight of the header
      // date.
      const std::int32_t b = st_.block.block_number;
      const double seconds = static_cast<double>(b / 10) * 60.0 + static_cast<double>(b % 10);
      base = DateTime{header_date_.serial + seconds / 86400.0};
    }
    // Only consecutive records with the same base are told apart: three records at 14:30 get
    // 14:30:00, 14:30:01 and 14:30:02. previous_base_ starts far from any real time, so the first
    // record never matches.
    if (base == previous_base_) {
      ++same_base_;
    } else {
      previous_base_ = base;
      same_base_ = 0;
    }
    st_.block.reading_time = DateTime{base.serial + same_base_ / 86400.0};
    widen_survey_dates();
  }

  // The data record up to its values; false when it is passed over or skipped.
  bool data_record(const Record& r) {
    const std::string component = r.field(16, 1);
    // Such a record is passed over before it is counted among the data blocks.
    if (component == "@" || r.field(30, 1) != "a") return false;
    ++st_.summary.data_blocks;

    // A digit in column 15 makes the location six columns wide. A letter there ends a five-column
    // number, and W or S negates it: "  120W" from column 10 gives -120.
    const std::string last = r.field(15, 1);
    const bool digit = last.size() == 1 && last[0] >= '0' && last[0] <= '9';
    const std::size_t width = digit ? 6 : 5;
    double location = checked(r, 10, width, "Transmitter location is invalid ");
    // Counted as a data block, but passed over without a time or a data error.
    if (location == 999999.0) return false;
    if (equals_ignore_case(last, "W") || equals_ignore_case(last, "S")) location = -location;

    data_time(r);

    const std::string code = r.field(27, 1);
    // Without a survey (a scan with no database), codes are read as for a 50 Hz power line.
    const float powerline = host_.survey() != nullptr ? host_.survey()->powerline_filter : 50.0f;
    const std::optional<std::string> freq_text =
        code.size() == 1 ? protem_frequency(code[0], powerline) : std::nullopt;
    if (!freq_text) throw Fatal{"Base Frequency is invalid " + code + on_line(r.line_of(27))};
    report("freq", " Frequency is ", " Frequency has changed to ", *freq_text);
    st_.block.frequency = static_cast<float>(*parse_number(*freq_text));
    // Example: component Z with code U on a 50 Hz power line gives "Z_237.5".
    const std::string name = (component + "_" + *freq_text).substr(0, kInputNameWidth);

    // A frequency without a window series has no gate times: its values cannot be placed.
    const std::optional<survey::TimeWindows> gates =
        protem_gate_times(instrument_, st_.block.frequency);
    // A missing series is a data error, not a fatal one, so the pass goes on.
    if (!gates) {
      skip_record("No gate times are known for " + instrument_ + " data at " + *freq_text + " Hz");
      return false;
    }
    // Only the scan pass learns channels; the store pass finds them by name. A full table adds
    // nothing and logs nothing.
    if (!store_ && find_input_channel(st_, name) < 0 && learn_input_channel(st_, name)) {
      host_.log(" Channel field found: " + name);
    }

    const std::optional<std::int32_t> cycles = whole_number(r.field(31, 2));
    // The field is an exponent kept within 0 to 30, so the shift stays inside int32: 5 gives 32
    // cycles.
    if (!cycles || *cycles < 0 || *cycles > 30) {
      throw Fatal{"Number of Cycles is invalid " + r.field(31, 2) + on_line(r.line_of(31))};
    }
    st_.block.cycles = std::int32_t{1} << *cycles;
    st_.block.tx_current = checked_single(r, 233, 8, "Transmitter Current is invalid ");
    st_.block.tx_location = location;
    st_.block.rx_location = static_cast<float>(location);

    const std::string gain_text = r.field(29, 1);
    const std::optional<std::int32_t> gain = whole_number(gain_text);
    if (!gain || *gain < 0)
      throw Fatal{"Gain value is invalid " + gain_text + on_line(r.line_of(29))};
    // Gain memory is kept per input position and updated in both passes; a position beyond the
    // memory is not tracked.
    const int position = find_input_channel(st_, name);
    if (position >= 0 && position < static_cast<int>(st_.gains.size())) {
      std::optional<std::string>& memory = st_.gains[static_cast<std::size_t>(position)];
      const std::string p = std::to_string(position + 1);
      if (!memory) {
        host_.log(" Gain for input " + p + " is " + gain_text);
      } else if (*memory != gain_text) {
        host_.log(" Gain for input " + p + " has changed to " + gain_text);
      }
      memory = gain_text;
    }

    // The VP value and the gates.
    auto value_column = [](int f) { return static_cast<std::size_t>(41 + 8 * f); };
    int vp_field = 0;
    if (instrument_ != "PROTEM")
      vp_field = 1;
    else if (primary_)
      vp_field = 21;
    // The VP value is only checked to be a number, never kept; a PROTEM record without the primary
    // flag has none to check.
    if (vp_field > 0) checked(r, value_column(vp_field), 8, "VP value is invalid ");
    // Gates are read from fields 2 to last_gate: 19 values with the primary flag, otherwise 20.
    const int last_gate = primary_ ? 20 : 21;
    const double sign = r.field(33, 1) == "-" ? -1.0 : 1.0;
    // Each value takes the sign from column 33 and is divided by 2^gain × 52.1: with gain 2 the
    // divisor is 208.4, so 1042 becomes 5.
    const double divisor = std::ldexp(1.0, *gain) * 52.1;
    BlockChannel c;
    c.input_name = name;
    c.raw_channel = 1;
    c.station = static_cast<float>(location);
    c.rx_id = static_cast<float>(round_half_even(location));
    c.gain = gain_text;
    c.attenuator = "OUT";
    c.self_potential = kBlank;
    c.contact_resistance = kBlank;
    for (int f = 2; f <= last_gate; ++f) {
      const std::size_t col = value_column(f);
      const std::string text = r.field(col, 8);
      const std::optional<float> v = parse_single(text);
      if (!v) throw Fatal{"Decay value " + text + " is invalid " + on_line(r.line_of(col))};
      c.values.push_back(static_cast<float>(sign * *v / divisor));
    }
    const int count = static_cast<int>(c.values.size());
    // Each record replaces the data block; its windows are the first count gates of the series,
    // matching the values one to one.
    st_.data = DataBlock{};
    st_.data.windows.assign(gates->begin(), gates->begin() + count);
    st_.data.tx_id = static_cast<double>(round_half_even(location));
    st_.data.channels.push_back(std::move(c));
    // Logged once per reader, from the first data record.
    if (!windows_seen_) {
      host_.log(" Number of time windows is " + std::to_string(count));
      windows_seen_ = true;
    }
    // The scan pass counts every parsed data record; the store pass counts only records whose
    // readings were stored.
    if (!store_ && count > st_.largest_window_count) st_.largest_window_count = count;
    if (!store_) ++st_.counters.data_count;
    return true;
  }

  // A data error: the record is not stored, the reason is listed.
  void skip_record(const std::string& reason) {
    // The error is listed in both passes; only the store pass logs it and counts it in the
    // summary.
    add_data_error(st_, reason);
    ++st_.counters.readings_skipped;
    if (store_) {
      host_.log("Data Block : " + std::to_string(st_.block.block_number) + " not stored because " +
                reason);
      add_count(st_.summary.blocks_skipped, reason);
    }
  }

  void store_data_record() {
    if (!store_) return;
    // A line list row is added once per new line unless the line is appended to; clearing new_line
    // stops later records of the line from adding more rows.
    if (st_.new_line && !st_.append_line) host_.add_line_list_row();
    st_.new_line = false;
    // A survey without its own window count takes the scan pass's largest count.
    if (st_.survey_window_count == 0) st_.survey_window_count = st_.largest_window_count;
    if (host_.store_channel_readings(1, false) == 0) {
      st_.accepted = true;
      ++st_.counters.data_count;
    }
  }

  std::istream& in_;
  ImportHost& host_;
  ImportState& st_;
  bool store_;
  long lines_ = 0;
  // Assumed until a record names another instrument.
  std::string instrument_ = "PROTEM";
  std::optional<int> year_;
  bool primary_ = false;
  bool windows_seen_ = false;
  DateTime header_date_;
  // Far from any real time, so the first data record starts a new base.
  DateTime previous_base_{-1.0e9};
  int same_base_ = 0;
  ChangeReports previous_;
};

}  // namespace

// Each letter has one frequency for a 50 Hz power line and another for any other value. U and V
// are accepted in either case, the rest in upper case only: 'u' at 60 Hz gives "285", while 'h'
// gives none, which data_record treats as fatal.
std::optional<std::string> protem_frequency(char code, float powerline_hz) {
  struct Code {
    char letter;
    bool any_case;
    const char* at_50;
    const char* other;
  };
  static constexpr Code kCodes[] = {
      {'U', true, "237.5", "285"}, {'V', true, "62.5", "75"}, {'H', false, "25", "30"},
      {'M', false, "6.25", "7.5"}, {'L', false, "2.5", "3"},  {'K', false, "0.625", "0.75"},
      {'J', false, "0.25", "0.3"},
  };
  const char upper = code >= 'a' && code <= 'z' ? static_cast<char>(code - 'a' + 'A') : code;
  for (const Code& k : kCodes) {
    if (code == k.letter || (k.any_case && upper == k.letter)) {
      return std::string(powerline_hz == 50.0f ? k.at_50 : k.other);
    }
  }
  return std::nullopt;
}

// The frequency is matched exactly against both power-line variants of each series. The first
// three series are scaled from seconds to ms; the others are already in ms. For EM37 the 6.25 Hz
// series is matched at 7 Hz rather than 7.5 Hz. Codes K and J have no series, so their records are
// skipped as data errors.
std::optional<survey::TimeWindows> protem_gate_times(const std::string& instrument,
                                                     float frequency) {
  const bool em37 = instrument == "EM37";
  const auto is = [frequency](float a, float b) { return frequency == a || frequency == b; };
  constexpr double kSeconds = 1000.0;
  constexpr double kMs = 1.0;
  if (is(237.5f, 285.0f)) return windows_of(kGates285, kSeconds);
  if (is(62.5f, 75.0f)) return windows_of(kGates75, kSeconds);
  if (is(25.0f, 30.0f)) return windows_of(em37 ? kGates30Em37 : kGates30, kSeconds);
  if (is(6.25f, em37 ? 7.0f : 7.5f)) return windows_of(em37 ? kGates7Em37 : kGates7, kMs);
  if (is(2.5f, 3.0f)) return windows_of(em37 ? kGates3Em37 : kGates3, kMs);
  return std::nullopt;
}

ReaderOutcome import_protem_file(std::istream& in, ImportHost& host) {
  // A new reader is made per call, so the year, instrument and change reports start afresh each
  // pass.
  ProtemReader reader(in, host);
  return reader.run();
}

}  // namespace veldar::import

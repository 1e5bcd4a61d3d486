/*
 * Converts between DateTime serials and calendar fields, and parses and formats date and time
 * text. A serial counts days from 1899-12-30, with the fraction as the time of day; split rounds
 * it to whole days and seconds. Adding kSerialEpoch to that day count gives days from 1970-01-01,
 * which civil_from_days and days_from_civil map to and from year, month and day. Every accessor
 * and formatter goes through split, so they all agree on rounding: serial 2.5 reads as 1900-01-01
 * 12:00:00.
 */
#include "common/dates.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <ctime>
#include <vector>

namespace veldar {

namespace {

constexpr long long kSecondsPerDay = 86400;

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
long long days_from_civil(long long y, unsigned m, unsigned d) {
  // Counting years from March puts the leap day at the end of the year. An era is a 400-year cycle
  // of 146097 days, and 719468 is the day count from 0000-03-01 to 1970-01-01, so
  // days_from_civil(1970, 1, 1) is 0.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Maps March..February to 0..11 and adds the days of the earlier months through (153 * month +
  // 2) / 5; for May, month 2 gives 61, which is 31 + 30.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

struct Civil {
  long long year;
  unsigned month;
  unsigned day;
};

// Works as the inverse of days_from_civil. It finds the era and the day of the era, then the year
// of the era while correcting for the leap days of 4, 100 and 400 years. Last it finds the
// March-based month, turns it back to a January-based one, and raises the year for January and
// February.
Civil civil_from_days(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {y + (m <= 2), m, d};
}

// 1899-12-30, day serial 0, counted from 1970-01-01.
const long long kSerialEpoch = days_from_civil(1899, 12, 30);

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1..12, and make_date checks the month before it calls this.
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

// Whole days and seconds of the day, rounded to the nearest second.
struct Split {
  long long days;
  long long seconds;
};

// floor keeps the seconds of the day non-negative for negative serials: -0.25 gives day -1 and
// 64800 seconds. Rounding can reach a whole day, as 0.999999 gives 86400 seconds, and that day is
// carried into the next one.
Split split(double serial) {
  const double whole = std::floor(serial);
  long long seconds = std::llround((serial - whole) * static_cast<double>(kSecondsPerDay));
  auto days = static_cast<long long>(whole);
  if (seconds >= kSecondsPerDay) {
    ++days;
    seconds -= kSecondsPerDay;
  }
  return {days, seconds};
}

Civil civil_of(DateTime d) { return civil_from_days(split(d.serial).days + kSerialEpoch); }

// Reads an unsigned decimal number of 1..max_digits digits at `pos`, advancing it.
std::optional<int> read_number(std::string_view text, std::size_t& pos, std::size_t max_digits,
                               std::size_t* digits_read = nullptr) {
  // Stops after max_digits digits, and a digit right after them makes the whole read fail, so
  // 12345 read with four digits is rejected instead of being split into 1234 and 5.
  const std::size_t start = pos;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < max_digits) ++pos;
  if (pos == start) return std::nullopt;
  if (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') return std::nullopt;  // too long
  int value = 0;
  // No caller reads more than four digits, so the int cannot overflow.
  std::from_chars(text.data() + start, text.data() + pos, value);
  if (digits_read) *digits_read = pos - start;
  return value;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
  if (pos < text.size() && text[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

std::string_view strip_blanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// "h:mm" or "h:mm:ss" from `pos` to the end of the text: the seconds of the day.
std::optional<long long> read_time(std::string_view text, std::size_t pos) {
  // The hour may have one or two digits, while minutes and seconds need exactly two: 7:05 and
  // 07:05:09 pass, but 7:5 does not. Trailing text or a field out of range fails the read.
  const auto h = read_number(text, pos, 2);
  if (!h || !expect(text, pos, ':')) return std::nullopt;
  std::size_t n = 0;
  const auto mi = read_number(text, pos, 2, &n);
  if (!mi || n != 2) return std::nullopt;
  int s = 0;
  if (expect(text, pos, ':')) {
    const auto sec = read_number(text, pos, 2, &n);
    if (!sec || n != 2) return std::nullopt;
    s = *sec;
  }
  if (pos != text.size()) return std::nullopt;
  if (*h > 23 || *mi > 59 || s > 59) return std::nullopt;
  return *h * 3600LL + *mi * 60LL + s;
}

}  // namespace

double DateTime::date_part() const { return static_cast<double>(split(serial).days); }

double DateTime::time_part() const {
  return static_cast<double>(split(serial).seconds) / static_cast<double>(kSecondsPerDay);
}

int DateTime::year() const { return static_cast<int>(civil_of(*this).year); }
int DateTime::month() const { return static_cast<int>(civil_of(*this).month); }
int DateTime::day() const { return static_cast<int>(civil_of(*this).day); }
int DateTime::hour() const { return static_cast<int>(split(serial).seconds / 3600); }
int DateTime::minute() const { return static_cast<int>(split(serial).seconds / 60 % 60); }
int DateTime::second() const { return static_cast<int>(split(serial).seconds % 60); }

int DateTime::weekday() const {
  // Serial 0, 1899-12-30, was a Saturday.
  const long long days = split(serial).days;
  // Adding 6 maps serial 0 to 7 (Saturday) and serial 1 to 1 (Sunday); the second % 7 after adding
  // 7 keeps negative day counts in range.
  return static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
}

std::optional<DateTime> make_date(int year, int month, int day, int hour, int minute, int second) {
  // Years are limited to 100..9999, and the day to the length of its month, leap years included.
  if (year < 100 || year > 9999 || month < 1 || month > 12) return std::nullopt;
  if (day < 1 || day > days_in_month(year, month)) return std::nullopt;
  const auto time = make_time(hour, minute, second);
  if (!time) return std::nullopt;
  const long long days = days_from_civil(year, static_cast<unsigned>(month),
                                         static_cast<unsigned>(day)) - kSerialEpoch;
  return DateTime{static_cast<double>(days) + time->serial};
}

std::optional<DateTime> make_time(int hour, int minute, int second) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return std::nullopt;
  }
  const long long seconds = hour * 3600LL + minute * 60LL + second;
  return DateTime{static_cast<double>(seconds) / static_cast<double>(kSecondsPerDay)};
}

DateTime now_local() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // The result is dereferenced without a check, since the fields of a filled tm are in range apart
  // from the leap second clamped here.
  return *make_date(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                    tm.tm_sec > 59 ? 59 : tm.tm_sec);  // a leap second shows as :59
}

std::string to_iso(DateTime d) {
  const Split s = split(d.serial);
  const Civil c = civil_from_days(s.days + kSerialEpoch);
  // This uses the same split as the accessors, so a time that rounds up to midnight shows the next
  // day.
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", c.year, c.month, c.day,
                     s.seconds / 3600, s.seconds / 60 % 60, s.seconds % 60);
}

std::optional<DateTime> from_iso(std::string_view text) {
  std::size_t pos = 0;
  std::size_t n = 0;
  const auto y = read_number(text, pos, 4, &n);
  if (!y || n != 4 || !expect(text, pos, '-')) return std::nullopt;
  const auto m = read_number(text, pos, 2, &n);
  if (!m || n != 2 || !expect(text, pos, '-')) return std::nullopt;
  const auto d = read_number(text, pos, 2, &n);
  if (!d || n != 2) return std::nullopt;
  // The date is validated before any time is read, so 1900-02-30 fails even when no time part
  // follows.
  const auto date = make_date(*y, *m, *d);
  if (!date) return std::nullopt;
  if (pos == text.size()) return date;
  if (!expect(text, pos, ' ') && !expect(text, pos, 'T')) return std::nullopt;

  int hms[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    if (i > 0 && !expect(text, pos, ':')) return std::nullopt;
    const auto v = read_number(text, pos, 2, &n);
    if (!v || n != 2) return std::nullopt;
    hms[i] = *v;
  }
  double fraction = 0.0;
  // Any number of fractional digits is read as a fraction of a second and added on top; split
  // later rounds the total to the nearest second.
  if (expect(text, pos, '.')) {
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    if (pos == start) return std::nullopt;
    std::string digits = "0." + std::string(text.substr(start, pos - start));
    std::from_chars(digits.data(), digits.data() + digits.size(), fraction);
  }
  if (pos != text.size()) return std::nullopt;
  const auto time = make_time(hms[0], hms[1], hms[2]);
  if (!time) return std::nullopt;
  return DateTime{date->serial + time->serial + fraction / static_cast<double>(kSecondsPerDay)};
}

std::string format_dd_mm_yyyy(DateTime d) {
  const Civil c = civil_of(d);
  return fmt::format("{:02}/{:02}/{:04}", c.day, c.month, c.year);
}

std::string format_hh_mm_ss(DateTime d) {
  const long long s = split(d.serial).seconds;
  return fmt::format("{:02}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
}

std::string format_general_date(DateTime d) {
  const Split s = split(d.serial);
  // Day 0 (1899-12-30) prints as a time only, an exact midnight prints as a date only, and
  // anything else prints as both.
  if (s.days == 0) return format_hh_mm_ss(d);
  if (s.seconds == 0) return format_dd_mm_yyyy(d);
  return format_dd_mm_yyyy(d) + " " + format_hh_mm_ss(d);
}

std::optional<DateTime> parse_time(std::string_view text) {
  text = strip_blanks(text);
  const auto seconds = read_time(text, 0);
  if (!seconds) return std::nullopt;
  return DateTime{static_cast<double>(*seconds) / static_cast<double>(kSecondsPerDay)};
}

std::optional<DateTime> parse_date(std::string_view text) {
  text = strip_blanks(text);
  if (text.empty()) return std::nullopt;
  // Text with a colon and no blank is taken as a bare time, so 7:30 yields serial 0.3125 on day 0.
  if (text.find(':') != std::string_view::npos && text.find(' ') == std::string_view::npos) {
    return parse_time(text);
  }

  std::size_t pos = 0;
  int numbers[3] = {0, 0, 0};
  std::size_t lengths[3] = {0, 0, 0};
  char separator = 0;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (pos >= text.size()) return std::nullopt;
      const char c = text[pos];
      if (i == 1) {
        // The first separator chosen from / - . must be repeated, so 1/2-3 fails.
        if (c != '/' && c != '-' && c != '.') return std::nullopt;
        separator = c;
      } else if (c != separator) {
        return std::nullopt;
      }
      ++pos;
    }
    const auto v = read_number(text, pos, 4, &lengths[i]);
    if (!v) return std::nullopt;
    numbers[i] = *v;
  }

  int year = 0;
  int month = 0;
  int day = 0;
  std::size_t year_length = 0;
  // A four-digit first number means year-month-day. Otherwise the order is day-month-year, and the
  // year may have up to four digits.
  if (lengths[0] == 4) {
    if (lengths[1] > 2 || lengths[2] > 2) return std::nullopt;
    year = numbers[0];
    month = numbers[1];
    day = numbers[2];
    year_length = 4;
  } else {
    if (lengths[0] > 2 || lengths[1] > 2) return std::nullopt;
    day = numbers[0];
    month = numbers[1];
    year = numbers[2];
    year_length = lengths[2];
  }
  // Years of one or two digits pivot at 50, so 49 becomes 2049 and 50 becomes 1950. A three-digit
  // year stays as it is, and make_date rejects it when it is below 100.
  if (year_length <= 2) year += year < 50 ? 2000 : 1900;

  long long seconds = 0;
  if (pos < text.size()) {
    // After the date, only one or more blanks followed by a time in read_time's form may come.
    if (text[pos] != ' ') return std::nullopt;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    const auto t = read_time(text, pos);
    if (!t) return std::nullopt;
    seconds = *t;
  }
  const auto date = make_date(year, month, day);
  if (!date) return std::nullopt;
  return DateTime{date->serial + static_cast<double>(seconds) / static_cast<double>(kSecondsPerDay)};
}

}  // namespace veldar

#pragma once
// Dates and times as day serials: days since 1899-12-30 00:00 as a double, the fraction being the
// time of day. Serial 0 means "no date"; a serial below 1 holds a time only. The arithmetic is
// linear (serial -0.25 is 1899-12-29 18:00), so differences and sums of serials are plain
// subtraction and addition.
//
// Every conversion to parts rounds to the nearest whole second first, so 10:00:00 built from
// 10/24 of a day never shows as 09:59:59.
#include <optional>
#include <string>
#include <string_view>

namespace veldar {

struct DateTime {
  double serial = 0.0;

  bool empty() const { return serial == 0.0; }
  // Whole-day part and time-of-day part (0 <= time < 1), after rounding to the second.
  double date_part() const;
  double time_part() const;

  int year() const;
  int month() const;
  int day() const;
  int hour() const;
  int minute() const;
  int second() const;
  // 1 = Sunday ... 7 = Saturday.
  int weekday() const;

  friend bool operator==(const DateTime&, const DateTime&) = default;
  friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

// Validated construction: year 100..9999, month 1..12, a day that exists in that month (leap years
// by the Gregorian rule), hour 0..23, minute 0..59, second 0..59.
std::optional<DateTime> make_date(int year, int month, int day, int hour = 0, int minute = 0,
                                  int second = 0);
// A time of day alone (serial 0 plus the fraction), validated as above.
std::optional<DateTime> make_time(int hour, int minute, int second = 0);

// The current local date and time, to the second.
DateTime now_local();

// "YYYY-MM-DD HH:MM:SS", the form dates are stored in the database. Serial 0 gives
// "1899-12-30 00:00:00".
std::string to_iso(DateTime d);
// Reads "YYYY-MM-DD HH:MM:SS" (a "T" may stand for the blank; seconds may carry a fraction;
// "YYYY-MM-DD" alone is midnight). nullopt for anything else or an invalid date.
std::optional<DateTime> from_iso(std::string_view text);

// "dd/mm/yyyy" of the date part (serial 0 gives "30/12/1899").
std::string format_dd_mm_yyyy(DateTime d);
// "hh:mm:ss" of the time part, 24-hour clock.
std::string format_hh_mm_ss(DateTime d);
// The general date format: "dd/mm/yyyy hh:mm:ss"; a date at midnight gives "dd/mm/yyyy" alone;
// a serial below 1 and at least 0 (no date) gives the time alone, "00:00:00" for serial 0.
std::string format_general_date(DateTime d);

// Reads a date typed by a person or written in a header file, optionally followed by a blank and
// a time:
//   day/month/year in that order, separated by "/", "-" or "."; one or two digits for day and
//   month; a year of one or two digits is 2000 + year below 50 and 1900 + year from 50 to 99,
//   a year of three or four digits is taken as written;
//   year/month/day when the first number has four digits ("2004/05/06", "2004-05-06");
//   the time as h:mm or h:mm:ss (24-hour).
// A time alone ("13:45" or "13:45:10") gives a time-only serial. Surrounding blanks are allowed.
// nullopt for an empty text, anything else, or an invalid date or time.
std::optional<DateTime> parse_date(std::string_view text);
// Reads "h:mm" or "h:mm:ss" alone; nullopt otherwise.
std::optional<DateTime> parse_time(std::string_view text);

}  // namespace veldar

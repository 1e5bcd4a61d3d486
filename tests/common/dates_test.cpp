/*
 * Tests the date-time helpers, in which a DateTime is a double serial whose whole part counts days
 * from 1899-12-30 (negative before it) and whose fraction is the time of day. make_date builds
 * serials from parts and refuses impossible ones, while the accessors, the ISO and day-first
 * formats and the parsers turn serials into texts and back. Several tests send a value through one
 * path and its inverse, so a change on either side shows up as a failed round trip.
 */
#include "common/dates.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace veldar {
namespace {

struct Ymd {
  int y, m, d, h = 0, mi = 0, s = 0;
};

TEST(MakeDate, SerialsCountDaysFrom18991230) {
  // Serials as the field's spreadsheets number the same days (1900-03-01 onwards agree).
  const std::vector<std::pair<Ymd, double>> cases = {
      {{1899, 12, 30}, 0.0},
      {{1899, 12, 31}, 1.0},
      {{1899, 12, 29}, -1.0},
      {{1900, 1, 1}, 2.0},
      {{1900, 3, 1}, 61.0},  // 1900 is not a leap year
      {{1970, 1, 1}, 25569.0},
      {{2000, 1, 1}, 36526.0},
      {{2004, 2, 29}, 38046.0},
      {{2004, 3, 1}, 38047.0},
      {{2004, 9, 15, 12, 0, 0}, 38245.5},
      {{2004, 9, 15, 18, 0, 0}, 38245.75},
      {{100, 1, 1}, -657434.0},
      {{9999, 12, 31, 23, 59, 59}, 2958465.0 + 86399.0 / 86400.0},
  };
  // Worked example: 1900-01-01 is serial 2, and adding January's 31 days and February's 28 gives
  // 61 for 1900-03-01; time adds a fraction of a day, so 18:00 adds 0.75.
  for (const auto& [ymd, serial] : cases) {
    const auto d = make_date(ymd.y, ymd.m, ymd.d, ymd.h, ymd.mi, ymd.s);
    ASSERT_TRUE(d.has_value()) << ymd.y << "-" << ymd.m << "-" << ymd.d;
    EXPECT_DOUBLE_EQ(d->serial, serial) << ymd.y << "-" << ymd.m << "-" << ymd.d;
  }
}

TEST(MakeDate, RefusesInvalidParts) {
  // Covers 29 February in common and century years, days past a month's end, month or day 0 or 13,
  // years outside 100 to 9999, and time parts one past their range or negative.
  const std::vector<Ymd> bad = {
      {2003, 2, 29}, {1900, 2, 29}, {2100, 2, 29}, {2004, 2, 30}, {2004, 4, 31},
      {2004, 13, 1}, {2004, 0, 1},  {2004, 1, 0},  {99, 1, 1},    {10000, 1, 1},
      {2004, 1, 1, 24, 0, 0},       {2004, 1, 1, 0, 60, 0},       {2004, 1, 1, 0, 0, 60},
      {2004, 1, 1, -1, 0, 0},
  };
  for (const auto& b : bad) {
    EXPECT_FALSE(make_date(b.y, b.m, b.d, b.h, b.mi, b.s).has_value())
        << b.y << "-" << b.m << "-" << b.d << " " << b.h << ":" << b.mi << ":" << b.s;
  }
  // 2000 and 1600 are divisible by 400, so unlike 1900 and 2100 they are leap years.
  EXPECT_TRUE(make_date(2000, 2, 29).has_value());
  EXPECT_TRUE(make_date(1600, 2, 29).has_value());
}

// Every day over four centuries, at a time that is not a whole fraction, takes itself apart and
// builds back to the same serial.
TEST(DateTimeParts, RoundTripThroughAccessors) {
  const double first = make_date(1850, 1, 1)->serial;
  const double last = make_date(2250, 12, 31)->serial;
  int checked = 0;
  for (double day = first; day <= last; day += 1.0) {
    // Picks a second of the day from the serial itself. Days before 1899-12-30 are negative, and %
    // then gives a negative remainder, so adding 86400 and taking % again keeps the result within
    // 0 to 86399.
    const int second_of_day = static_cast<int>(static_cast<long long>(day * 7919) % 86400 + 86400) % 86400;
    const DateTime d{day + second_of_day / 86400.0};
    const auto back = make_date(d.year(), d.month(), d.day(), d.hour(), d.minute(), d.second());
    ASSERT_TRUE(back.has_value()) << to_iso(d);
    ASSERT_NEAR(back->serial, d.serial, 1e-9) << to_iso(d);
    ++checked;
  }
  EXPECT_GT(checked, 146000);
}

TEST(DateTimeParts, RoundToTheNearestSecond) {
  // 10/24 of a day is not exact in binary; it must still read 10:00:00.
  const DateTime ten{38000.0 + 10.0 / 24.0};
  EXPECT_EQ(ten.hour(), 10);
  EXPECT_EQ(ten.minute(), 0);
  EXPECT_EQ(ten.second(), 0);
  // Just before midnight rounds into the next day.
  const DateTime late{38000.0 + (86399.6 / 86400.0)};
  EXPECT_EQ(to_iso(late), "2004-01-15 00:00:00");
  EXPECT_DOUBLE_EQ(late.date_part(), 38001.0);
  EXPECT_DOUBLE_EQ(late.time_part(), 0.0);
  // Before 1899-12-30 the arithmetic stays linear: -0.25 is 18:00 on the day before.
  const DateTime before{-0.25};
  EXPECT_EQ(to_iso(before), "1899-12-29 18:00:00");
  // weekday counts 1 for Sunday up to 7 for Saturday, as these three cases show.
  EXPECT_EQ(before.weekday(), 6);  // a Friday
  EXPECT_EQ(DateTime{0.0}.weekday(), 7);        // 1899-12-30, Saturday
  EXPECT_EQ(DateTime{38046.5}.weekday(), 1);    // 2004-02-29, Sunday
}

TEST(DateIso, StoredFormRoundTrips) {
  const std::vector<std::pair<double, std::string>> cases = {
      {0.0, "1899-12-30 00:00:00"},
      {0.5, "1899-12-30 12:00:00"},
      {-1.0, "1899-12-29 00:00:00"},
      {38046.0, "2004-02-29 00:00:00"},
      {38245.0 + 45296.0 / 86400.0, "2004-09-15 12:34:56"},
  };
  for (const auto& [serial, text] : cases) {
    EXPECT_EQ(to_iso(DateTime{serial}), text);
    const auto back = from_iso(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_NEAR(back->serial, serial, 1e-9) << text;
  }
}

TEST(DateIso, ReadsVariantsAndRefusesOtherTexts) {
  // A date alone reads as midnight and a T may stand for the blank; fractional seconds round, so
  // .600 becomes one more second.
  EXPECT_DOUBLE_EQ(from_iso("2004-02-29")->serial, 38046.0);
  EXPECT_DOUBLE_EQ(from_iso("2004-02-29T18:00:00")->serial, 38046.75);
  EXPECT_EQ(to_iso(*from_iso("2004-02-29 18:00:00.600")), "2004-02-29 18:00:01");
  for (const std::string bad : {"", "2004-02-30 00:00:00", "2004-2-3", "2004-02-03 24:00:00",
                                "2004-02-03 10:00", "2004-02-03x", "2004-02-03 10:00:00 ",
                                "29/02/2004", "2004-02-03 10:00:00."}) {
    EXPECT_FALSE(from_iso(bad).has_value()) << bad;
  }
}

TEST(DateFormats, DayMonthYearAndGeneralDate) {
  struct Case {
    double serial;
    std::string dmy, general;
  };
  // 0.999996 of a day is 86399.65 seconds and rounds up to midnight of the next day, while
  // 0.999994 is 86399.48 seconds and stays at 23:59:59. The general form drops a midnight time and
  // drops the date on day 0.
  const std::vector<Case> cases = {
      {0.0, "30/12/1899", "00:00:00"},
      {0.5, "30/12/1899", "12:00:00"},
      {0.999996, "31/12/1899", "31/12/1899"},  // rounds to midnight of the next day
      {0.999994, "30/12/1899", "23:59:59"},
      {1.0, "31/12/1899", "31/12/1899"},
      {-1.0, "29/12/1899", "29/12/1899"},
      {38046.0, "29/02/2004", "29/02/2004"},
      {38046.75, "29/02/2004", "29/02/2004 18:00:00"},
      {38245.0 + 3661.0 / 86400.0, "15/09/2004", "15/09/2004 01:01:01"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_dd_mm_yyyy(DateTime{c.serial}), c.dmy) << c.serial;
    EXPECT_EQ(format_general_date(DateTime{c.serial}), c.general) << c.serial;
  }
  EXPECT_EQ(format_hh_mm_ss(DateTime{38046.75}), "18:00:00");
}

TEST(ParseDate, DayFirstTextsAndTwoDigitYears) {
  // Two-digit years below 50 go to the 2000s and the others to the 1900s, so 49 gives 2049 and 50
  // gives 1950. Day comes before month unless the year leads, and a time alone falls on day 0.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"29/02/2004", "2004-02-29 00:00:00"},
      {"1/3/04", "2004-03-01 00:00:00"},
      {"1/3/98", "1998-03-01 00:00:00"},
      {"31/12/49", "2049-12-31 00:00:00"},
      {"1/1/50", "1950-01-01 00:00:00"},
      {"1/1/0", "2000-01-01 00:00:00"},
      {"06-05-2004", "2004-05-06 00:00:00"},
      {"6.5.2004", "2004-05-06 00:00:00"},
      {"2004/05/06", "2004-05-06 00:00:00"},
      {"2004-5-6", "2004-05-06 00:00:00"},
      {"  29/02/2004 13:45:10 ", "2004-02-29 13:45:10"},
      {"29/02/2004  7:05", "2004-02-29 07:05:00"},
      {"13:45:10", "1899-12-30 13:45:10"},
      {"30/12/1899", "1899-12-30 00:00:00"},
  };
  for (const auto& [text, iso] : cases) {
    const auto d = parse_date(text);
    ASSERT_TRUE(d.has_value()) << "[" << text << "]";
    EXPECT_EQ(to_iso(*d), iso) << "[" << text << "]";
  }
  // What the header file writes reads back to the same day.
  const DateTime day = *make_date(2004, 9, 15);
  EXPECT_EQ(parse_date(format_dd_mm_yyyy(day))->serial, day.serial);
  const DateTime stamp = *make_date(2004, 9, 15, 8, 30, 5);
  EXPECT_EQ(parse_date(format_general_date(stamp))->serial, stamp.serial);
}

TEST(ParseDate, RefusesInvalidTexts) {
  // Besides impossible dates and times, this refuses a wrong count of parts, mixed separators,
  // trailing letters, a three-digit day, a five-digit year, a T, and a one-digit minute.
  for (const std::string bad :
       {"", "   ", "abc", "29/02/2003", "31/04/2004", "1/13/2004", "0/1/2004", "1/2", "1/2/3/4",
        "1/2-2004", "29/02/2004 25:00", "29/02/2004 10:60", "29/02/2004 10:5", "2004/13/01",
        "1/3/04x", "123/1/2004", "1/1/12345", "29/02/2004T10:00", "24:00:00", "12:5"}) {
    EXPECT_FALSE(parse_date(bad).has_value()) << "[" << bad << "]";
  }
}

TEST(ParseTime, TimeOfDayAlone) {
  EXPECT_DOUBLE_EQ(parse_time("09:30")->serial, 9.5 / 24.0);
  EXPECT_DOUBLE_EQ(parse_time(" 0:00:01 ")->serial, 1.0 / 86400.0);
  EXPECT_DOUBLE_EQ(make_time(23, 59, 59)->serial, 86399.0 / 86400.0);
  EXPECT_FALSE(parse_time("29/02/2004").has_value());
  EXPECT_FALSE(parse_time("9.30").has_value());
  EXPECT_FALSE(make_time(24, 0, 0).has_value());
}

TEST(NowLocal, MatchesTheSystemClock) {
  const std::time_t before = std::time(nullptr);
  const DateTime now = now_local();
  const std::time_t after = std::time(nullptr);
  // Rebuilds a serial from the local time with make_date; a leap second 60 becomes 59 because
  // make_date refuses 60.
  auto serial_of = [](std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return make_date(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                     tm.tm_sec > 59 ? 59 : tm.tm_sec)
        ->serial;
  };
  // now_local must fall between the whole-second readings taken before and after it, and the 1e-9
  // margins absorb rounding of the serials.
  EXPECT_GE(now.serial, serial_of(before) - 1e-9);
  EXPECT_LE(now.serial, serial_of(after) + 1e-9);
  EXPECT_GT(now.year(), 2000);
}

}  // namespace
}  // namespace veldar

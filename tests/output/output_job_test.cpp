/*
 * Tests the pieces the output writers build on: entering settings through their boxes with the
 * messages of refusal, line names turned into numbers and file names, the uncertainty percentage,
 * the reduction of a station's readings, and the station, channel, check and unit steps run
 * against the example survey. The box test drives one OutputSettings through all its entries, so
 * each entry sees what the earlier ones left. Checks report through a ScriptedInteraction, whose
 * recorded messages are compared in the order they were shown.
 */
#include "output/output_job.hpp"

#include <gtest/gtest.h>

#include "output/example_survey.hpp"
#include "output/station_values.hpp"
#include "review/review_fixture.hpp"
#include "support/scripted_interaction.hpp"

namespace veldar::output {
namespace {

using veldar::testing::ScriptedInteraction;

// One typed entry: the box, the text typed, the message expected and the text the box shows
// afterwards.
struct Entry {
  SettingBox box;
  const char* text;
  const char* message;  // nullptr: taken
  const char* shown;    // the box's text afterwards
};

TEST(OutputSettings, BoxEntriesAreTakenOrRefusedWithTheirMessages) {
  // Order matters because the entries share one settings object: a refused entry leaves the
  // earlier value showing, so "abc" after "0.5" still shows "0.5", and "3.6" is taken into the
  // first window but shown as "4".
  const Entry entries[] = {
      {SettingBox::ResponseMin, "0.5", nullptr, "0.5"},
      {SettingBox::ResponseMin, "abc", "Minimum response must be numeric value", "0.5"},
      {SettingBox::ResponseMin, "-1e31", nullptr, ""},
      {SettingBox::ResponseMax, "x", "maximum response must be numeric value", ""},
      {SettingBox::FirstWindow, "3.6", nullptr, "4"},
      {SettingBox::FirstWindow, "-2", "Minimum channel must be a positive value", "4"},
      {SettingBox::FirstWindow, " ", nullptr, ""},
      {SettingBox::LastWindow, "q", "Maximum channel must be numeric value", ""},
      {SettingBox::MaxSem, "-1", "Maximum SEM must be a positive value", ""},
      {SettingBox::MaxSem, "20", nullptr, "20"},
      {SettingBox::Smoothness, "11", "Smoothness must be between 1 and 10", "5"},
      {SettingBox::Smoothness, "s", "Smoothnes must be numeric value", "5"},
      {SettingBox::Smoothness, "7", nullptr, "7"},
      {SettingBox::MinStdDev, "0", "Minimum standard deviation must be a positive value", "0"},
      {SettingBox::Percentage, "-5", "Percentage must be a positive value", "0"},
      {SettingBox::PercentageOffset, "?", "Percentage offset must be numeric value", "0"},
  };
  // Created once for the whole table, so the shown texts carry over from entry to entry.
  OutputSettings s;
  for (const Entry& e : entries) {
    const auto message = enter_setting(s, e.box, e.text);
    if (e.message == nullptr) {
      // A taken entry must return no message; value_or prints any message that came back anyway.
      EXPECT_FALSE(message) << e.text << ": " << message.value_or("");
    } else {
      EXPECT_EQ(message.value_or(""), e.message) << e.text;
    }
    // The shown text is checked after every entry, refused or taken, so a refusal that changed the
    // setting is caught.
    EXPECT_EQ(setting_text(s, e.box), e.shown) << e.text;
  }
}

TEST(OutputJob, LineNumbersAndSafeNames) {
  // line_number_text keeps only the digits, dropping letters, signs and '+', so "12+50E" gives
  // "1250".
  EXPECT_EQ(line_number_text("L1200N"), "1200");
  EXPECT_EQ(line_number_text("12+50E"), "1250");
  // A name with no digits gives "0".
  EXPECT_EQ(line_number_text("Line"), "0");
  EXPECT_EQ(line_number_text("-300S"), "300");
  // At most eight digits are kept: the twelve of "123456789012N" give "12345678".
  EXPECT_EQ(line_number_text("123456789012N"), "12345678");
  // Each '/', '\\', ':' and newline becomes '_', while dots elsewhere stay, so only the whole name
  // ".." is changed to "__".
  EXPECT_EQ(safe_file_name("../etc/passwd"), ".._etc_passwd");
  EXPECT_EQ(safe_file_name(".."), "__");
  EXPECT_EQ(safe_file_name("L1\\2:3\n"), "L1_2_3_");
  EXPECT_EQ(safe_file_name("1200.5"), "1200.5");
}

TEST(OutputJob, UncertaintyUsesMagnitudesWithinItsLimits) {
  OutputSettings s;
  s.uncertainty = UncertaintyChoice::Percentage;
  s.percentage = 5;
  s.percentage_offset = 0;
  // 5 percent of the magnitude 2 is 0.1, which is 5 percent of the value.
  EXPECT_DOUBLE_EQ(uncertainty_percent(s, 2.0, kBlank), 5.0);
  EXPECT_DOUBLE_EQ(uncertainty_percent(s, -2.0, kBlank), 5.0);  // not negative
  // A zero value gives the upper limit 999 where the division would give infinity.
  EXPECT_DOUBLE_EQ(uncertainty_percent(s, 0.0, kBlank), 999.0);  // not inf
  s.percentage = 0;
  s.percentage_offset = 1e-6;
  // An offset of 1e-6 at a value of 1 is 1e-4 percent, below the lower limit, so 0.1 is returned.
  EXPECT_DOUBLE_EQ(uncertainty_percent(s, 1.0, kBlank), 0.1);
  s.uncertainty = UncertaintyChoice::StandardDeviation;
  s.min_stddev = 0.01;
  // With the standard deviation chosen, 0.2 over 1.0 is 20 percent.
  EXPECT_DOUBLE_EQ(uncertainty_percent(s, 1.0, 0.2), 20.0);
  // 0.001 is below min_stddev 0.01, so 0.01 is used: 0.01 over 1.0 is 1 percent.
  EXPECT_DOUBLE_EQ(uncertainty_percent(s, 1.0, 0.001), 1.0);
  // 0.2 over 1e-5 is 2,000,000 percent, held to the upper limit 999.
  EXPECT_DOUBLE_EQ(uncertainty_percent(s, 1e-5, 0.2), 999.0);

  ScriptedInteraction ui;
  s.uncertainty = UncertaintyChoice::Percentage;
  s.percentage = 0;
  s.percentage_offset = 0;
  // Both terms zero would give every datum no uncertainty, so uncertainty_checks refuses and shows
  // its message.
  EXPECT_FALSE(uncertainty_checks(ui, s));
  EXPECT_EQ(ui.texts("message").back(),
            "Percentage error and percentage offset cannot both be zero");
}

using review::testing::ReviewDatabase;

// Station 100 of L1 has three CH1 readings: two raw ones and one of type SKIP, while the L2
// reading at the same position is left out by loading only L1.
TEST(StationValues, RawRepeatsAreReducedAndFractionalStationsFound) {
  ReviewDatabase f;
  f.add_station(1, "L1", 100.0);
  f.add_station(2, "L1", 112.5);
  f.add_reading({1, "L1", 100.0, "CH1", {1.0f, 2.0f, 3.0f}, {0, 0, 0}, "RAW", 10.0});
  f.add_reading({2, "L1", 100.0, "CH1", {3.0f, 4.0f, 5.0f}, {0, 1, 0}, "RAWA", 12.0});
  f.add_reading({3, "L1", 100.0, "CH1", {100.f, 100.f, 100.f}, {0, 0, 0}, "SKIP", 11.0});
  f.add_reading({4, "L1", 112.5, "CH1", {7.0f, kBlank, 9.0f}, {0, 0, 0}, "RAW", 10.0});
  f.add_reading({5, "L2", 100.0, "CH1", {50.f, 50.f, 50.f}, {0, 0, 0}, "RAW", 10.0});

  // Loads L1's CH1 readings for three windows, grouped by station position.
  const LineReadings line = LineReadings::load(f.db, "L1", "CH1", "Station", 3);
  const auto& at100 = line.at(100.0f);
  // The SKIP reading is still loaded; only reduce_station leaves it out.
  ASSERT_EQ(at100.size(), 3u);
  const StationValues v = reduce_station(at100, false, 3);
  // Two repeats remain: IDs 1 and 2.
  EXPECT_EQ(v.repeats, 2);
  // Window 1 mean is (1 + 3) / 2 = 2.
  EXPECT_DOUBLE_EQ(v.value(1, review::OutputValue::Mean), 2.0);
  EXPECT_DOUBLE_EQ(v.value(2, review::OutputValue::Mean), 2.0);  // window 2 of ID 2 is off
  // Window 3 maximum is the larger of 3 and 5; the SKIP reading's 100 is not counted.
  EXPECT_DOUBLE_EQ(v.value(3, review::OutputValue::Maximum), 5.0);
  // The current is averaged over the same two repeats: (10 + 12) / 2 = 11.
  EXPECT_DOUBLE_EQ(v.current_value(review::OutputValue::Mean), 11.0);
  EXPECT_EQ(v.first->id, 1);

  // The reading at 112.5 is found at its fractional position rather than rounded to a whole
  // station.
  const StationValues frac = reduce_station(line.at(112.5f), false, 3);
  EXPECT_EQ(frac.repeats, 1);
  // Its blank window 2 gives a value that is_present rejects instead of a number.
  EXPECT_FALSE(is_present(frac.value(2, review::OutputValue::Mean)));
  EXPECT_DOUBLE_EQ(frac.value(3, review::OutputValue::Median), 9.0);
  // A position with no readings gives an empty list.
  EXPECT_TRUE(line.at(200.0f).empty());
}

// With merged set, reduce_station takes only the first reading at the station, so ID 2's 9s never
// enter the values.
TEST(StationValues, MergedChannelTakesItsFirstReadingAndStoredDeviations) {
  ReviewDatabase f;
  f.add_station(1, "L1", 100.0);
  f.add_reading({1, "L1", 100.0, "CH1 MERGED", {2.0f, -4.0f}, {0.2f, 1.0f}, "RAW", 8.0});
  f.add_reading({2, "L1", 100.0, "CH1 MERGED", {9.0f, 9.0f}, {0.0f, 0.0f}, "RAW", 9.0});
  const LineReadings line = LineReadings::load(f.db, "L1", "CH1 MERGED", "Station", 2);
  const StationValues v = reduce_station(line.at(100.0f), true, 2);
  EXPECT_EQ(v.repeats, 1);
  EXPECT_DOUBLE_EQ(v.value(1, review::OutputValue::Mean), 2.0);
  // The stored deviation 0.2 over the value 2.0 is 10 percent.
  EXPECT_NEAR(v.relerr(1), 10.0, 1e-5);
  // The deviation 1.0 over the value -4.0 uses the magnitude: 25 percent, not -25.
  EXPECT_NEAR(v.relerr(2), 25.0, 1e-5);
  EXPECT_DOUBLE_EQ(v.current_value(review::OutputValue::Mean), 8.0);
}

}  // namespace
}  // namespace veldar::output

namespace veldar::output {
namespace {

// Gives TEST_F a name over the example survey fixture without adding to it.
class OutputJobExample : public testing::ExampleSurvey {};

TEST_F(OutputJobExample, StationChoiceAndChecksBeforeAnyFile) {
  OutputRequest r = request();
  // An empty station in the request lists every station on the line.
  const auto all = requested_stations(db, r);
  ASSERT_GT(all.size(), 3u);
  // Setting the station to one listed text narrows the list to that station alone.
  r.station = all[2].text;
  const auto one = requested_stations(db, r);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].position, all[2].position);
  // A station not on the line gives an empty list rather than an error.
  r.station = "123456";
  EXPECT_TRUE(requested_stations(db, r).empty());

  // The channel is found despite the different case and comes back under its stored name.
  const auto channel = load_output_channel(db, "z_16hz");
  ASSERT_TRUE(channel);
  EXPECT_EQ(channel->definition.name, "Z_16Hz");
  ScriptedInteraction ui;
  r.settings.first_window = 4;
  r.settings.last_window = 5;
  // Windows 4 to 5 are two windows, too few, so the checks asked for by the flags refuse.
  EXPECT_FALSE(common_checks(db, ui, r, *channel, kCheckData | kCheckEnoughWindows));
  r.settings.last_window = 3;
  // Only the order check runs, so 4 against 3 is refused with its own message.
  EXPECT_FALSE(common_checks(db, ui, r, *channel, kCheckWindowOrder));
  r.settings.last_window = 0;
  r.settings.response_min = -2;
  // Only the sign check of the minimum response runs, so the windows left as they are do not add a
  // message.
  EXPECT_FALSE(common_checks(db, ui, r, *channel, kCheckResponsePositive));
  // The three refusals add one message each, in the order they happened.
  EXPECT_EQ(ui.texts("message"),
            (std::vector<std::string>{
                "Not enough windows selected for meaningful output, please change start and end "
                "windows",
                "Minimum channel must be less than maximum", "Minimum response must be positive"}));
  r.units = OutputUnits::NanoVoltsPerAmpSquareMetre;
  const auto j = unit_factor(ui, r, *channel);
  ASSERT_TRUE(j);
  // Nanovolts per amp and square metre scale volts by 1e9 and divide by the channel's area; the
  // tolerance is relative to the factor.
  EXPECT_NEAR(*j, 1e9 / channel->definition.area, 1e-6 * *j);
}

}  // namespace
}  // namespace veldar::output

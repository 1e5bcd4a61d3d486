/*
 * Tests check_header_section, which checks one named section of a HeaderForm (the text boxes built
 * from a SurveyHeader) and returns an error message, or an empty string when the section passes.
 * It can also show warnings or threshold details through the ScriptedInteraction, which records
 * what would be shown. The tests also cover the round trip between header and form through
 * header_form and apply_header_form. Most tests start from good_form, change one box and compare
 * the returned message and what the interaction recorded.
 */
#include "survey/header_checks.hpp"

#include <gtest/gtest.h>

#include "support/scripted_interaction.hpp"
#include "survey/sample_header.hpp"

namespace veldar::survey {
namespace {

using veldar::testing::ScriptedInteraction;

// Builds a form that passes every section by giving the receiver boxes valid numbers. Each case
// then breaks one box, so any message must come from that box alone.
HeaderForm good_form() {
  HeaderForm f = header_form(testing::sample_header());
  f.rx_side = "1";
  f.rx_area = "100";
  f.rx_offset_x = "0";
  f.rx_offset_y = "0";
  f.rx_delay = "0.05";
  return f;
}

// One text-box check: the section to run, which string box of the form to overwrite, the text
// written there and the message expected. An empty message means the section passes.
struct Case {
  const char* section;
  // A pointer to member lets one table reach every box. It is applied with f.*field in the loop
  // below.
  std::string HeaderForm::*field;
  std::string text;
  const char* message;
};

TEST(HeaderSections, TextBoxChecks) {
  // Several rows pin down edges. Empty optional numeric boxes pass, but duty cycle and zone do
  // not, and a duty cycle of only a space counts as unspecified. "3e9" fails like plain text. Duty
  // cycle 0 and 100.5 fail while 100 passes, so the range is above 0 up to 100 inclusive. Zone 0
  // passes while -1 and 100 fail. The receiver model is checked by both TxRx Info and Receiver
  // Info.
  const Case cases[] = {
      {"Survey Info", &HeaderForm::survey_cost, "", ""},
      {"Survey Info", &HeaderForm::survey_cost, "lots", "Survey Cost must be numeric"},
      {"Survey Info", &HeaderForm::survey_cost, "3e9", "Survey Cost must be numeric"},
      {"Survey Info", &HeaderForm::start_date, "", ""},
      {"Survey Info", &HeaderForm::start_date, "31/02/2004", "Survey Start date is not valid"},
      {"Survey Info", &HeaderForm::finish_date, "soon", "Survey Finish date is not valid"},
      {"Survey Info", &HeaderForm::production_cost, "$5", "Survey Production Cost must be numeric"},
      {"Survey Info", &HeaderForm::production_rate, "x", "Survey Production Rate must be numeric"},
      {"Survey Info", &HeaderForm::production_days, "x", "Survey Production days must be numeric"},
      {"Survey Info", &HeaderForm::powerline_filter, "x",
       "Survey Powerline Filter Frequency must be numeric"},
      {"Contractor Info", &HeaderForm::duty_cycle, " ", "Transmitter duty cycle must be specified"},
      {"Contractor Info", &HeaderForm::duty_cycle, "half", "Duty cycle must be numeric"},
      {"Contractor Info", &HeaderForm::duty_cycle, "0", "Duty cycle must be between 0 and 100"},
      {"Contractor Info", &HeaderForm::duty_cycle, "100", ""},
      {"Contractor Info", &HeaderForm::duty_cycle, "100.5", "Duty cycle must be between 0 and 100"},
      {"Contractor Info", &HeaderForm::turn_on, "", ""},
      {"Contractor Info", &HeaderForm::turn_on, "x", "Turnon must be numeric"},
      {"Contractor Info", &HeaderForm::turn_on, "-1", "Turnon must be positive"},
      {"Contractor Info", &HeaderForm::turn_off, "x", "Turnoff must be numeric"},
      {"Contractor Info", &HeaderForm::turn_off, "-1", "Turnoff must be positive"},
      {"TxRx Info", &HeaderForm::rx_model, " ",
       "You must select a receiver type before continuing"},
      {"TxRx Info", &HeaderForm::rx_array, "",
       "You must select a survey array type before continuing"},
      {"TxRx Info", &HeaderForm::rx_side, "", ""},
      {"TxRx Info", &HeaderForm::rx_side, "x", "Receiver X side length must be numeric"},
      {"TxRx Info", &HeaderForm::rx_area, "-1", "Receiver Y side length must be positive"},
      {"TxRx Info", &HeaderForm::rx_offset_x, "x", "Receiver X offset must be numeric"},
      {"TxRx Info", &HeaderForm::rx_offset_y, "-2", "Receiver Y offset must be positive"},
      {"TxRx Info", &HeaderForm::rx_delay, "x", "Receiver delay must be numeric"},
      {"TxRx Info", &HeaderForm::rx_delay, "-2", "Receiver delay must be positive"},
      {"Receiver Info", &HeaderForm::rx_model, "",
       "You must select a receiver type before continuing"},
      {"Topo Info", &HeaderForm::survey_elevation, "", ""},
      {"Topo Info", &HeaderForm::survey_elevation, "high", "Survey Elevation must be numeric"},
      {"Geographic Info", &HeaderForm::zone, "x", "Map zone must be a number"},
      {"Geographic Info", &HeaderForm::zone, "", "Map zone must be a number"},
      {"Geographic Info", &HeaderForm::zone, "100", "Map zone is invalid"},
      {"Geographic Info", &HeaderForm::zone, "-1", "Map zone is invalid"},
      {"Geographic Info", &HeaderForm::zone, "0", ""},
      {"Geographic Info", &HeaderForm::azimuth, "NNE", "Map zone must be a number"},
      {"Geographic Info", &HeaderForm::local_x_origin, "x",
       "Local grid easting origin must be a number"},
      {"Geographic Info", &HeaderForm::local_y_origin, "x",
       "Local grid northing origin must be a number"},
      {"Geographic Info", &HeaderForm::map_x_origin, "x",
       "Map grid easting origin must be a number"},
      {"Geographic Info", &HeaderForm::map_y_origin, "x",
       "Map grid northing origin must be a number"},
  };
  // A fresh interaction and form per case, so no earlier change or message leaks into the next
  // check.
  for (const Case& c : cases) {
    ScriptedInteraction ui;
    HeaderForm f = good_form();
    f.*c.field = c.text;
    // The section and text are streamed out so a failure names the failing row.
    EXPECT_EQ(check_header_section(c.section, f, false, ui), c.message)
        << c.section << " / " << c.text;
    // Text-box failures come back only as the return value; nothing is shown to the user.
    EXPECT_TRUE(ui.shown().empty());
  }
}

// All seven sections, Threshold Info included, accept the unchanged good form and show nothing.
TEST(HeaderSections, AGoodFormPassesEverySection) {
  ScriptedInteraction ui;
  const HeaderForm f = good_form();
  for (const char* s : {"Survey Info", "Contractor Info", "TxRx Info", "Receiver Info", "Topo Info",
                        "Threshold Info", "Geographic Info"}) {
    EXPECT_EQ(check_header_section(s, f, false, ui), "") << s;
  }
  EXPECT_TRUE(ui.shown().empty());
}

// With true as the third argument, both sections return empty even though the cost is not numeric
// and no antenna is defined.
TEST(HeaderSections, ChecksAreMadeOnlyForANewHeader) {
  ScriptedInteraction ui;
  HeaderForm f = good_form();
  f.survey_cost = "lots";
  // Clears every channel slot, which Receiver Info would otherwise report as having no antenna.
  f.channels = {};
  EXPECT_EQ(check_header_section("Survey Info", f, true, ui), "");
  EXPECT_EQ(check_header_section("Receiver Info", f, true, ui), "");
}

// Each row breaks one field of the second channel slot. Messages number antennae from 1, so slot
// index 1 is reported as antenna 2. Zero fails for side lengths, turns and frequency, so these
// must be strictly positive.
TEST(HeaderSections, ReceiverInfoChecksEachNamedChannel) {
  const struct {
    void (*change)(ChannelDefinition&);
    const char* message;
  } cases[] = {
      {[](ChannelDefinition& c) { c.name = "Z_MERGED"; },
       "The descriptive name Merged is a reserved name"},
      {[](ChannelDefinition& c) { c.component = " "; },
       "The component for antenna 2 has not been specified"},
      {[](ChannelDefinition& c) { c.tx_side_x = 0; },
       "The Transmitter X side length must be positive for antenna 2"},
      {[](ChannelDefinition& c) { c.tx_side_y = -1; },
       "The Transmitter Y side length must be positive for antenna 2"},
      {[](ChannelDefinition& c) { c.tx_turns = 0; },
       "The Transmitter turns must be positive for antenna 2"},
      {[](ChannelDefinition& c) { c.tx_frequency = 0; },
       "The Transmitter frequency must be positive for antenna 2"},
      {[](ChannelDefinition& c) { c.tx_delay = -0.1f; },
       "The Transmitter delay must be positive for antenna 2"},
  };
  for (const auto& c : cases) {
    ScriptedInteraction ui;
    HeaderForm f = good_form();
    // Only this slot changes; the first channel stays valid, so the message can only come from the
    // second.
    c.change(f.channels[1]);
    EXPECT_EQ(check_header_section("Receiver Info", f, false, ui), c.message);
  }
  // Only the channels up to the first free slot are checked.
  ScriptedInteraction ui;
  HeaderForm f = good_form();
  // Slot 2 is free in the sample header, so this named slot lies past the first gap and is never
  // looked at.
  f.channels[3].name = "After a gap";
  EXPECT_EQ(check_header_section("Receiver Info", f, false, ui), "");
  // With no slot named there is nothing to check, and the section refuses the form.
  f.channels = {};
  EXPECT_EQ(check_header_section("Receiver Info", f, false, ui),
            "You must specify at least one antenna for this receiver before continuing");
}

// A scanned count of 3 exceeds the sample header's defined antennae. The section still passes, and
// the warning appears only once scanned_channels_shown is set.
TEST(HeaderSections, FewerAntennaeThanScannedChannelsIsAWarningOnly) {
  ScriptedInteraction ui;
  HeaderForm f = good_form();
  f.scanned_channel_count = 3;
  EXPECT_EQ(check_header_section("Receiver Info", f, false, ui), "");
  EXPECT_TRUE(ui.shown().empty());  // the scanned channels are not shown
  f.scanned_channels_shown = true;
  EXPECT_EQ(check_header_section("Receiver Info", f, false, ui), "");
  // The warning is shown through the interaction while the return value stays empty.
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Warning : The number of defined antennae is "
                                                    "less than the number of channels in the "
                                                    "scanned file"});
}

// The four boxes are minimum current, maximum current, minimum cycles and minimum repeats. Text
// that does not parse returns a message naming the box. A parsed value out of range returns a
// general message and shows the detail. Equal currents (5 and 5) fail, so the maximum must be
// strictly larger.
TEST(HeaderSections, ThresholdInfo) {
  const struct {
    std::array<std::string, 4> boxes;
    const char* returned;
    const char* shown;
  } cases[] = {
      {{"", "", "", ""}, "", ""},
      {{"2", "28", "8", "1"}, "", ""},
      {{"2", "x", "8", "1"}, "The type A threshold is invalid for Max Tx current (A)", ""},
      {{"", "", "", "one"}, "The type A threshold is invalid for Minimum Number of Repeats", ""},
      {{"0", "", "", ""}, "Thresholds are not valid", "The minimum current must be positive"},
      {{"", "-3", "", ""}, "Thresholds are not valid", "The maximum current must be positive"},
      {{"5", "5", "", ""},
       "Thresholds are not valid",
       "The maximum current must be larger than the minimum current"},
      {{"", "", "0", ""},
       "Thresholds are not valid",
       "The minimum number of cycles must be positive"},
      {{"", "", "", "-1"},
       "Thresholds are not valid",
       "The minimum number of repeats must be positive"},
  };
  for (const auto& c : cases) {
    ScriptedInteraction ui;
    HeaderForm f = good_form();
    f.thresholds = c.boxes;
    EXPECT_EQ(check_header_section("Threshold Info", f, false, ui), c.returned);
    // An empty expected text means nothing at all may be shown.
    const std::vector<std::string> shown = std::string(c.shown).empty()
                                               ? std::vector<std::string>{}
                                               : std::vector<std::string>{c.shown};
    EXPECT_EQ(ui.messages(), shown);
  }
}

// Dates become dd/mm/yyyy text and thresholds become their number as text. Applying the form to an
// empty header rebuilds a header equal to the original.
TEST(HeaderFormCopies, FormFromHeaderAndBackGivesTheHeader) {
  const SurveyHeader h = testing::sample_header();
  const HeaderForm f = header_form(h);
  EXPECT_EQ(f.start_date, "03/05/2004");
  EXPECT_EQ(f.rx_model, "PROTEM");
  EXPECT_EQ(f.thresholds[1], "28");
  SurveyHeader back;
  apply_header_form(f, back);
  EXPECT_EQ(back, h);
}

// A default header gives blank date and threshold boxes. A model name not offered in the list is
// shown as USER DEFINED, with the name in its own box.
TEST(HeaderFormCopies, BlankBoxesAndAUserDefinedModel) {
  SurveyHeader h;
  h.rx_model = "MyRx";
  HeaderForm f = header_form(h);
  EXPECT_EQ(f.start_date, "");
  EXPECT_EQ(f.thresholds[0], "");
  EXPECT_EQ(f.rx_model, "USER DEFINED");
  EXPECT_EQ(f.user_defined_rx_model, "MyRx");

  // On the way back, an empty cost becomes 0, a job number longer than ten characters is cut to
  // ten, and a blank threshold becomes kThresholdNull.
  f.survey_cost = "";
  f.zone = "55.5";  // halves to even
  f.job_number = "12345678901234";
  f.thresholds[2] = "8";
  // While the model box says USER DEFINED, the header takes its model from the user box.
  f.user_defined_rx_model = "Other";
  SurveyHeader back;
  apply_header_form(f, back);
  EXPECT_EQ(back.survey_cost, 0);
  EXPECT_EQ(back.zone, 56);
  EXPECT_EQ(back.job_number, "1234567890");
  EXPECT_EQ(back.thresholds.values[2], 8.0f);
  EXPECT_EQ(back.thresholds.values[0], kThresholdNull);
  EXPECT_EQ(back.rx_model, "Other");
  // A model box holding only a space gives an empty model.
  f.rx_model = " ";
  apply_header_form(f, back);
  EXPECT_EQ(back.rx_model, "");
}

}  // namespace
}  // namespace veldar::survey

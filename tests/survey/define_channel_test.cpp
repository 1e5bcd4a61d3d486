/*
 * Tests the channel-definition form. good_form supplies a form that passes every check, and each
 * case changes one field to show the message check_define_channel returns. Further tests cover
 * save_define_channel filling a slot and open_define_channel filling a new form from the
 * transmitter or from the slot before. The rest cover choose_device and the slot helpers for
 * adding, editing, deleting and compacting.
 */
#include "survey/define_channel.hpp"

#include <gtest/gtest.h>

#include "support/scripted_interaction.hpp"
#include "survey/sample_header.hpp"

namespace veldar::survey {
namespace {

using veldar::testing::ScriptedInteraction;

// Every field holds valid text, so any failure in a test comes only from the field that test
// overwrites.
DefineChannelForm good_form() {
  DefineChannelForm f;
  f.name = "Z_1Hz";
  f.device = "PROTEM 3D";
  f.component = "Z";
  f.units = "V/A";
  f.side = "1";
  f.area = "100";
  f.gain = "1";
  f.offset_x = "0";
  f.offset_y = "-25";
  f.antenna_delay = "0.05";
  f.alias_delay = "0";
  f.tx_frequency = "1";
  f.tx_side_x = "400";
  f.tx_side_y = "200";
  f.tx_turns = "1";
  f.tx_delay = "0";
  return f;
}

TEST(DefineChannel, SaveChecksInOrder) {
  // The sample header's second channel is named Z_6Hz, as the duplicate-name case and the delete
  // prompt below show.
  ChannelSlots slots = testing::sample_header().channels;
  // An empty string means the form passes. The last argument is the one-based slot being edited;
  // slot 3 is free in the sample header.
  EXPECT_EQ(check_define_channel(good_form(), slots, 3), "");
  const struct {
    // A pointer to member lets one table reach any string field of the form.
    std::string DefineChannelForm::*field;
    std::string text;
    const char* message;
  } cases[] = {
      {&DefineChannelForm::name, "  ", "No descriptive name has been specified"},
      {&DefineChannelForm::name, "Z_merged_2", "The descriptive name Merged is a reserved name"},
      {&DefineChannelForm::name, "Z.1",
       "The descriptive name cannot contain punctuation characters"},
      {&DefineChannelForm::name, "Z,1",
       "The descriptive name cannot contain punctuation characters"},
      {&DefineChannelForm::name, "Z[1]",
       "The descriptive name cannot contain the character [ as it becomes part of the channel's "
       "column names"},
      {&DefineChannelForm::name, "Z'1",
       "The descriptive name cannot contain the character ' as it becomes part of the channel's "
       "column names"},
      {&DefineChannelForm::name, "Z\"1",
       "The descriptive name cannot contain the character \" as it becomes part of the channel's "
       "column names"},
      {&DefineChannelForm::name, "Z\t1", "The descriptive name cannot contain control characters"},
      {&DefineChannelForm::name, std::string(33, 'Z'),
       "The descriptive name cannot be longer than 32 characters"},
      {&DefineChannelForm::name, "z_6hz", "The descriptive name is already used by channel 2"},
      {&DefineChannelForm::tx_side_x, "wide",
       "The X side lenth for the transmitter is not numeric"},
      {&DefineChannelForm::tx_side_x, "0", "The Transmitter X side length must be positive"},
      {&DefineChannelForm::tx_side_y, "", "The Y side lenth for the transmitter is not numeric"},
      {&DefineChannelForm::tx_side_y, "-1", "The Transmitter Y side length must be positive"},
      {&DefineChannelForm::tx_turns, "1e10", "The number of transmitter turns is not numeric"},
      {&DefineChannelForm::tx_turns, "0", "The Transmitter turns must be positive"},
      {&DefineChannelForm::tx_frequency, "x", "The transmitter frequency is not numeric"},
      {&DefineChannelForm::tx_frequency, "0", "The Transmitter freq must be positive"},
      {&DefineChannelForm::tx_delay, "x", "The transmitter delay is not numeric"},
      {&DefineChannelForm::tx_delay, "-0.01", "The Transmitter delay must be positive"},
      {&DefineChannelForm::alias_delay, "x", "The anti-alias delay is not numeric"},
      {&DefineChannelForm::alias_delay, "-1", "The anti-alias delay must be positive"},
      {&DefineChannelForm::device, " ", "The antenna device name has not been specified"},
      {&DefineChannelForm::component, "", "The measured component has not been specified"},
      {&DefineChannelForm::units, "", "The measurement units has not been specified"},
      {&DefineChannelForm::side, "x", "The Rx side length is not numeric"},
      {&DefineChannelForm::side, "-1", "The Rx side length must be non-negative"},
      {&DefineChannelForm::area, "x", "The Rx area is not numeric"},
      {&DefineChannelForm::area, "-1", "The Rx area be non-negative"},
      {&DefineChannelForm::gain, "x", "The Rx gain is not numeric"},
      {&DefineChannelForm::gain, "-1", "The Rx gain must be non-negative"},
      {&DefineChannelForm::offset_x, "x", "The Rx offset x is not numeric"},
      {&DefineChannelForm::offset_y, "", "The Rx offset y is not numeric"},
      {&DefineChannelForm::antenna_delay, "x", "The Rx delay is not numeric"},
      {&DefineChannelForm::antenna_delay, "-1", "The Rx delay must be non-negative"},
  };
  for (const auto& c : cases) {
    DefineChannelForm f = good_form();
    // Only this field differs from good_form, so the expected message belongs to it alone.
    f.*c.field = c.text;
    // The cases expect several behaviours. The duplicate-name check ignores case (z_6hz clashes
    // with channel 2). A name containing merged is reserved. Blank text counts as missing. 1e10
    // turns count as not numeric.
    EXPECT_EQ(check_define_channel(f, slots, 3), c.message) << c.text;
  }
  // A slot keeps its own name.
  DefineChannelForm same = good_form();
  // The same name that clashes from slot 3 passes when slot 2 itself is being edited.
  same.name = "Z_6Hz";
  EXPECT_EQ(check_define_channel(same, slots, 2), "");
}

TEST(DefineChannel, SaveFillsTheSlotOrShowsTheFirstFailure) {
  ChannelSlots slots;
  ScriptedInteraction ui;
  DefineChannelForm f = good_form();
  // The surrounding spaces are trimmed on save, and the fractional turn count 2.5 is stored as the
  // whole number 2.
  f.name = "  Z_1Hz ";
  f.tx_turns = "2.5";
  // Slot number 1 fills slots[0]. The numeric fields, such as offset_y, are converted from their
  // text.
  ASSERT_TRUE(save_define_channel(f, slots, 1, ui));
  EXPECT_EQ(slots[0].name, "Z_1Hz");
  EXPECT_EQ(slots[0].tx_turns, 2);
  EXPECT_EQ(slots[0].offset_y, -25.0f);
  f.name = "Z_2Hz";
  f.tx_frequency = "0";
  // The failed save leaves slot 2 undefined and shows exactly one message, the failing check's.
  EXPECT_FALSE(save_define_channel(f, slots, 2, ui));
  EXPECT_FALSE(slots[1].defined());
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"The Transmitter freq must be positive"});
}

TEST(DefineChannel, OpeningANewSlot) {
  ChannelSlots slots;
  // Read through the expectations below: side X 300, side Y 150, two turns, transmitter delay 0.01
  // and anti-alias delay 0.003.
  const CurrentTransmitter tx{300.0f, 150.0f, 2, 0.01f, 0.003f};
  // No earlier slot is defined, so the form takes the transmitter values and the 25 frequency. It
  // also gets 1 for side and gain, 0 for offset x, V/A units and an empty area.
  const DefineChannelForm first = open_define_channel(slots, 1, tx, 25.0f);
  EXPECT_EQ(first.tx_side_x, "300");
  EXPECT_EQ(first.tx_side_y, "150");
  EXPECT_EQ(first.tx_turns, "2");
  EXPECT_EQ(first.tx_delay, "0.01");
  EXPECT_EQ(first.alias_delay, "0.003");
  EXPECT_EQ(first.tx_frequency, "25");
  EXPECT_EQ(first.side, "1");
  EXPECT_EQ(first.gain, "1");
  EXPECT_EQ(first.offset_x, "0");
  EXPECT_EQ(first.area, "");
  EXPECT_EQ(first.units, "V/A");

  // With slot 1 defined, a new slot 2 copies the receiver fields and the anti-alias delay from it
  // but leaves the name empty. The transmitter sides still come from tx.
  slots[0] = testing::sample_channel("Z_25Hz", 0.0f);
  const DefineChannelForm second = open_define_channel(slots, 2, tx, 25.0f);
  EXPECT_EQ(second.name, "");
  EXPECT_EQ(second.device, "PROTEM 3D");
  EXPECT_EQ(second.units, "uV");
  EXPECT_EQ(second.area, "100");
  EXPECT_EQ(second.offset_y, "-12.5");
  EXPECT_EQ(second.antenna_delay, "0.05");
  EXPECT_EQ(second.alias_delay, "0.0035");  // from the slot before, not the transmitter values
  EXPECT_EQ(second.tx_side_x, "300");

  // Opening a slot that is already defined gives the same form as define_channel_form builds from
  // its definition.
  EXPECT_EQ(open_define_channel(slots, 1, tx, 25.0f), define_channel_form(slots[0]));
  EXPECT_EQ(defined_channel_names(slots), std::vector<std::string>{"Z_25Hz"});
}

TEST(DefineChannel, ChoosingADevice) {
  DefineChannelForm f;
  f.area = "x";
  f.antenna_delay = "0.07";
  // The name was empty, so it takes the device name. The area is rounded to a whole number (100.4
  // gives 100), and the non-empty antenna delay 0.07 is kept.
  choose_device(f, "EM37 3D", 100.4f, 0.0123f);
  EXPECT_EQ(f.name, "EM37 3D");
  EXPECT_EQ(f.device, "EM37 3D");
  EXPECT_EQ(f.area, "100");
  EXPECT_EQ(f.antenna_delay, "0.07");
  f.antenna_delay = "";
  // The name is now set and stays. The empty delay takes the device's 0.0125, shown as 0.013, and
  // the area stays 100 rather than the device's 5.
  choose_device(f, "BF-6", 5.0f, 0.0125f);
  EXPECT_EQ(f.name, "EM37 3D");
  EXPECT_EQ(f.antenna_delay, "0.013");
  EXPECT_EQ(f.area, "100");
}

TEST(ChannelGrid, AddEditAndDelete) {
  ScriptedInteraction ui;
  ChannelSlots slots = testing::sample_header().channels;
  // Slots 1 to 3 are now defined, so slot 4 is the first free one.
  slots[2] = testing::sample_channel("Third", 0.0f);
  EXPECT_EQ(first_free_slot(slots), 4);
  // Any defined slot and the first free one can be edited. A later empty slot and slot 33 cannot.
  EXPECT_TRUE(can_edit_slot(slots, 1));
  EXPECT_TRUE(can_edit_slot(slots, 4));
  EXPECT_FALSE(can_edit_slot(slots, 5));
  EXPECT_FALSE(can_edit_slot(slots, 33));

  EXPECT_FALSE(delete_channel_slot(slots, 5, ui));  // nothing there: a beep, no question
  // Each confirmation consumes one queued answer: No keeps the slot, Yes deletes it, and both
  // times the same question text is shown.
  ui.answer(Answer::No);
  EXPECT_FALSE(delete_channel_slot(slots, 2, ui));
  ui.answer(Answer::Yes);
  EXPECT_TRUE(delete_channel_slot(slots, 2, ui));
  EXPECT_EQ(ui.texts("yes_no"),
            (std::vector<std::string>{"Confirm that the channel  Z_6Hz should be deleted",
                                      "Confirm that the channel  Z_6Hz should be deleted"}));
  // Deleting slot 2 moves Third down so the named slots stay contiguous, and the last slot ends up
  // empty.
  EXPECT_EQ(defined_channel_names(slots), (std::vector<std::string>{"Z_25Hz", "Third"}));
  EXPECT_FALSE(slots[31].defined());

  ChannelSlots full;
  // A name alone is enough for a slot to count as defined, so no free slot remains.
  for (auto& c : full) c.name = "n";
  EXPECT_FALSE(first_free_slot(full).has_value());
}

TEST(ChannelSlotsCompaction, NamedSlotsMoveDownInOrder) {
  ChannelSlots slots;
  slots[0].name = "A";
  slots[1].name = "B";
  slots[4] = testing::sample_channel("E", 0.5f);
  slots[31].name = "Last";
  // Compaction keeps the order and moves whole definitions. A and B stay at 0 and 1, E goes to 2
  // and Last to 3, and every slot left behind is reset to a default definition.
  compact_channels(slots);
  EXPECT_EQ(defined_channel_count(slots), 4);
  EXPECT_EQ(slots[2], testing::sample_channel("E", 0.5f));
  EXPECT_EQ(slots[3].name, "Last");
  EXPECT_EQ(slots[4], ChannelDefinition{});
  EXPECT_EQ(slots[31], ChannelDefinition{});
}

}  // namespace
}  // namespace veldar::survey

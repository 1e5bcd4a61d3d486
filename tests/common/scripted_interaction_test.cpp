// The scripted Interaction is what every test of a dialogue relies on: it must hand out answers
// in order, record every text, and fail a test that asks a question nobody expected.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/scripted_interaction.hpp"

namespace veldar::testing {
namespace {

TEST(ScriptedInteraction, AnswersInOrderAndRecordsTexts) {
  ScriptedInteraction ui;
  ui.answer(Answer::Yes).answer(Answer::Cancel).answer_input("L7").answer_file(std::nullopt);
  ui.message("Deletion canceled");
  EXPECT_EQ(ui.ask_yes_no("Save changes to current database?"), Answer::Yes);
  EXPECT_EQ(ui.ask_yes_no_cancel("Replace?"), Answer::Cancel);
  EXPECT_EQ(ui.input_box("Line name", "Line", ""), std::optional<std::string>("L7"));
  EXPECT_EQ(ui.choose_open_file({"*.mdb", "Open Database", "", ""}), std::nullopt);
  ui.log_line("Finished importing data");
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Deletion canceled"});
  EXPECT_EQ(ui.texts("yes_no_cancel"), std::vector<std::string>{"Replace?"});
  EXPECT_EQ(ui.log(), std::vector<std::string>{"Finished importing data"});
  EXPECT_EQ(ui.unused_answers(), 0u);
  {
    BusyScope busy(ui);
    EXPECT_TRUE(ui.busy_now());
  }
  EXPECT_FALSE(ui.busy_now());
}

TEST(ScriptedInteraction, UnexpectedQuestionFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedInteraction ui;
        ui.ask_yes_no("Confirm deletion of all data for Ch1");
      },
      "Confirm deletion of all data for Ch1");
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedInteraction ui;
        ui.answer_input("x");
        ui.ask_yes_no("Wrong kind");
      },
      "wrong kind");
}

TEST(ScriptedInteraction, CancelAfterCountsChecks) {
  ScriptedInteraction ui;
  ui.cancel_after(2);
  EXPECT_FALSE(ui.cancel_requested());
  EXPECT_FALSE(ui.cancel_requested());
  EXPECT_TRUE(ui.cancel_requested());
}

}  // namespace
}  // namespace veldar::testing

// A file that exists is replaced after one question only: a writer that asks its own question
// tells the save dialog not to ask; a writer that does not ask leaves the question to the dialog.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "import/import_driver.hpp"
#include "survey/chn_file.hpp"
#include "survey/def_file.hpp"
#include "survey/header_file.hpp"
#include "survey/rot_file.hpp"
#include "survey/sample_header.hpp"
#include "survey/threshold_file.hpp"
#include "support/scripted_interaction.hpp"
#include "support/temp_dir.hpp"

namespace veldar::survey {
namespace {

using veldar::testing::ScriptedInteraction;
using veldar::testing::TempDir;

// Binary mode, so the bytes are compared with no line-ending translation.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct Writer {
  const char* name;
  const char* file;
  const char* question;  // the writer's own question
  std::function<void(Interaction&)> save;
};

TEST(SaveDialogs, WritersThatAskTheirOwnQuestionTellTheDialogNotToAsk) {
  ChannelSlots slots{};
  slots[0].name = "Z_16Hz";
  ThresholdSet thresholds;
  thresholds.description = "Typical Survey Thresholds";
  SurveyHeader header = testing::sample_header();
  HeaderFlags flags;
  std::string header_path;
  const std::vector<Writer> writers = {
      {"header", "survey.emh", "The specified file already exists, overwrite?",
       [&](Interaction& ui) {
         HeaderWriteRequest request;
         // The header writer only asks its question when the request says so.
         request.ask = true;
         write_header_file(header, flags, header_path, request, ui);
       }},
      {"thresholds", "typical.udt", "The specified file already exists, overwrite?",
       [&](Interaction& ui) { write_threshold_file(thresholds, true, ui); }},
      {"definitions", "channels.def", "The specified file already exists, overwrite?",
       [&](Interaction& ui) { store_definitions(slots, ui); }},
      {"transform", "grid.rot", "The specified file already exists, overwrite?",
       [&](Interaction& ui) { store_transform(CoordinateTransform{}, ui); }},
      {"import log", "line.log", "That file exists, overwrite?",
       [&](Interaction& ui) { import::store_log_to_file("log", ui); }},
  };
  for (const Writer& w : writers) {
    // Failures inside the loop are tagged with the writer's name.
    SCOPED_TRACE(w.name);
    TempDir dir;
    const std::string existing = dir.file(w.file);
    // Each writer gets its own temporary directory holding a file with known content; the script
    // picks that file in the save dialog and answers No to the single yes/no question.
    std::ofstream(existing) << "keep";
    ScriptedInteraction ui;
    ui.answer_file(existing).answer(Answer::No);
    w.save(ui);
    // Exactly one save dialog, flagged to leave the overwrite question to the writer, then exactly
    // the writer's own question; the No answer leaves the file as it was.
    ASSERT_EQ(ui.save_choices().size(), 1u);
    EXPECT_TRUE(ui.save_choices()[0].caller_confirms_overwrite);
    EXPECT_EQ(ui.texts("yes_no"), std::vector<std::string>{w.question});
    EXPECT_EQ(file_text(existing), "keep");
  }
}

TEST(SaveDialogs, AWriterWithoutAQuestionOfItsOwnLeavesItToTheDialog) {
  TempDir dir;
  const std::string path = dir.file("windows.chn");
  std::ofstream(path) << "old";
  ScriptedInteraction ui;
  // No yes/no answer is scripted: the channel writer asks nothing of its own, and the dialog is
  // told to handle the overwrite question.
  ui.answer_file(path);
  ASSERT_TRUE(save_channel_file({{0.1f, 0.02f}, {0.2f, 0.04f}}, 0.0f, ui));
  ASSERT_EQ(ui.save_choices().size(), 1u);
  EXPECT_FALSE(ui.save_choices()[0].caller_confirms_overwrite);
  EXPECT_TRUE(ui.texts("yes_no").empty());
}

}  // namespace
}  // namespace veldar::survey

#pragma once
// The logic of the form translation_table ("Input Channel Identification"): each input channel
// of the latest scan is identified with one of the survey's channel definitions, or skipped, and
// the change policies are chosen. The window copies values in and out of this object.
#include <string>
#include <vector>

#include "common/interaction.hpp"
#include "import/import_state.hpp"
#include "survey/channel_definition.hpp"

namespace veldar::import {

inline constexpr const char* kSkipThisInput = "Skip this input";

// The proposal for an input channel: the first definition (1-based, in list order) equal in side
// X, side Y, turns, transmitter delay and frequency, whose receiver and anti-alias delays equal
// the input's or the input's are 0. Exact comparisons of single values. 0 when none fits.
int propose_definition(const InputChannel& input, const survey::ChannelSlots& definitions);

// The five menus of "&Options" and the policy each item stands for.
enum class PolicyMenu { TxDelay, TxLoop, RxDelay, AliasDelay, AliasFilter };
// "&Ignore changed value" is hidden under the three delay menus.
bool ignore_item_visible(PolicyMenu menu);

class TranslationTable {
 public:
  // The inputs, definitions and policies are referred to, not copied: they outlive the form.
  // `policies` are the program's: the transmitter delay and the side or turns policies are shown
  // checked again, the other three menus start at "S&kip data"; "Done" writes all five back.
  TranslationTable(const std::vector<InputChannel>& inputs,
                   const survey::ChannelSlots& definitions, ChangePolicies& policies,
                   Interaction& ui);

  // Loading the form. False (cancelled) when no definition has a name: "There are no antenna
  // names defined". Otherwise the map is cleared and the first input is shown as "Next Input"
  // would show it.
  bool load();

  // "Skip this input" then the definition names up to the first blank one.
  const std::vector<std::string>& definition_list() const { return list_; }
  int current_input() const { return current_; }  // 0-based; -1 when there is none
  const InputChannel* current() const;
  // The list position selected for the current input (0 = "Skip this input").
  int selected() const;
  bool next_enabled() const;
  bool previous_enabled() const;

  void next();      // "Next Input"
  void previous();  // "Previous Input"
  // The person chose list position `position` for the current input.
  void choose(int position);

  int policy(PolicyMenu menu) const;
  void set_policy(PolicyMenu menu, int value);  // checks the item, unchecks its siblings

  // "Done": false while the form stays open (no input mapped, or No to the question about
  // inputs left unmapped).
  bool done();
  // "Cancel".
  void cancel();

  // Per input channel, the chosen definition (1-based) or 0.
  const std::vector<int>& channel_map() const { return map_; }
  bool cancelled() const { return cancelled_; }

 private:
  void show(int index, bool propose);

  const std::vector<InputChannel>& inputs_;
  const survey::ChannelSlots& definitions_;
  ChangePolicies& policies_;
  Interaction& ui_;
  std::vector<std::string> list_;
  std::vector<int> map_;
  int current_ = -1;
  int menu_[5] = {0, 0, 0, 0, 0};
  bool cancelled_ = true;
};

}  // namespace veldar::import

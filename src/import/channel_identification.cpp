/*
 * Drives the input channel identification form. load builds the choice list and a map that skips
 * every input. next and previous move through the inputs, and an input is given a proposed
 * definition the first time it is reached going forward. choose and set_policy record the person's
 * picks. done checks the map and writes the five menu policies back to the shared ChangePolicies.
 */
#include "import/channel_identification.hpp"

#include <algorithm>

namespace veldar::import {

// Walks the definition slots in order and stops at the first undefined one, so a definition after
// a gap is never proposed. An input receiver or alias delay of 0.0 matches any definition.
int propose_definition(const InputChannel& in, const survey::ChannelSlots& definitions) {
  for (int i = 0; i < survey::kMaxChannels; ++i) {
    const survey::ChannelDefinition& d = definitions[static_cast<std::size_t>(i)];
    if (!d.defined()) break;
    if (in.tx_side_x == d.tx_side_x && in.tx_side_y == d.tx_side_y && in.tx_turns == d.tx_turns &&
        in.tx_delay == d.tx_delay && (in.rx_delay == 0.0f || in.rx_delay == d.antenna_delay) &&
        (in.alias_delay == 0.0f || in.alias_delay == d.alias_delay) &&
        in.frequency == d.tx_frequency) {
      // Returns the list position, not the slot index, because position 0 is "Skip this input".
      // For example, a match in slot 2 returns 3.
      return i + 1;
    }
  }
  return 0;
}

// set_policy refuses kIgnoreChange for every menu for which this returns false.
bool ignore_item_visible(PolicyMenu menu) {
  return menu == PolicyMenu::TxLoop || menu == PolicyMenu::AliasFilter;
}

TranslationTable::TranslationTable(const std::vector<InputChannel>& inputs,
                                   const survey::ChannelSlots& definitions,
                                   ChangePolicies& policies, Interaction& ui)
    : inputs_(inputs), definitions_(definitions), policies_(policies), ui_(ui) {}

bool TranslationTable::load() {
  // Position 0 is always the skip entry, so a list of size 1 after the loop means no slot was
  // defined.
  list_ = {kSkipThisInput};
  for (const survey::ChannelDefinition& d : definitions_) {
    if (!d.defined()) break;
    list_.push_back(d.name);
  }
  if (list_.size() == 1) {
    ui_.message("There are no antenna names defined");
    cancelled_ = true;
    return false;
  }
  // map_ runs parallel to inputs_, and every input starts at 0 (skip) on each load.
  map_.assign(inputs_.size(), 0);
  // Only the transmitter delay and loop menus come from the program's policies. The other three
  // restart at kSkipData each time the form loads.
  menu_[static_cast<int>(PolicyMenu::TxDelay)] = policies_.tx_delay;
  menu_[static_cast<int>(PolicyMenu::TxLoop)] = policies_.tx_loop;
  menu_[static_cast<int>(PolicyMenu::RxDelay)] = kSkipData;
  menu_[static_cast<int>(PolicyMenu::AliasDelay)] = kSkipData;
  menu_[static_cast<int>(PolicyMenu::AliasFilter)] = kSkipData;
  current_ = -1;
  // With no inputs, current_ stays -1 and every accessor treats the form as empty.
  if (!inputs_.empty()) show(0, true);
  cancelled_ = false;
  return true;
}

const InputChannel* TranslationTable::current() const {
  if (current_ < 0 || current_ >= static_cast<int>(inputs_.size())) return nullptr;
  return &inputs_[static_cast<std::size_t>(current_)];
}

int TranslationTable::selected() const {
  if (current() == nullptr) return 0;
  return map_[static_cast<std::size_t>(current_)];
}

bool TranslationTable::next_enabled() const {
  return current_ + 1 < static_cast<int>(inputs_.size());
}

bool TranslationTable::previous_enabled() const { return current_ > 0; }

// show does no bounds check and relies on load, next and previous to pass a valid index. It
// proposes only while the entry is still 0, so a definition the person chose is never overwritten.
void TranslationTable::show(int index, bool propose) {
  current_ = index;
  int& entry = map_[static_cast<std::size_t>(index)];
  if (propose && entry == 0) entry = propose_definition(inputs_[static_cast<std::size_t>(index)],
                                                        definitions_);
}

void TranslationTable::next() {
  if (next_enabled()) show(current_ + 1, true);
}

void TranslationTable::previous() {
  // Going back never proposes, so an input that is still at skip stays at skip when revisited.
  if (previous_enabled()) show(current_ - 1, false);
}

void TranslationTable::choose(int position) {
  if (current() == nullptr) return;
  // A position outside the list is ignored, and the current mapping stays as it was.
  if (position < 0 || position >= static_cast<int>(list_.size())) return;
  map_[static_cast<std::size_t>(current_)] = position;
}

int TranslationTable::policy(PolicyMenu menu) const { return menu_[static_cast<int>(menu)]; }

void TranslationTable::set_policy(PolicyMenu menu, int value) {
  // The range check treats the policy values as ordered from kSkipData up to kNewChannel.
  if (value < kSkipData || value > kNewChannel) return;
  if (value == kIgnoreChange && !ignore_item_visible(menu)) return;
  menu_[static_cast<int>(menu)] = value;
}

bool TranslationTable::done() {
  const bool any = std::any_of(map_.begin(), map_.end(), [](int m) { return m > 0; });
  if (!any) {
    ui_.message("No input channels have been selected for storage in the database");
    return false;
  }
  const bool some_skipped = std::any_of(map_.begin(), map_.end(), [](int m) { return m == 0; });
  // Only a Yes lets done go on with unmapped inputs. Any other answer keeps the form open with
  // nothing written back.
  if (some_skipped &&
      ui_.ask_yes_no("Some input channels have not been selected for storage in the database, "
                     "is it Ok to proceed with storing the data?") != Answer::Yes) {
    return false;
  }
  // The policies are written only after both checks pass, so a refused Done leaves the program's
  // policies untouched.
  policies_.tx_delay = menu_[static_cast<int>(PolicyMenu::TxDelay)];
  policies_.tx_loop = menu_[static_cast<int>(PolicyMenu::TxLoop)];
  policies_.rx_delay = menu_[static_cast<int>(PolicyMenu::RxDelay)];
  policies_.alias_delay = menu_[static_cast<int>(PolicyMenu::AliasDelay)];
  policies_.alias_filter = menu_[static_cast<int>(PolicyMenu::AliasFilter)];
  cancelled_ = false;
  return true;
}

void TranslationTable::cancel() { cancelled_ = true; }

}  // namespace veldar::import

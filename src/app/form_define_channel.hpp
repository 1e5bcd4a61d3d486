#pragma once
// "Define Channel": edits one slot of the survey design form's working copy of the channel
// definitions. The checks and the copy into the slot are survey::save_define_channel's.
#include <QDialog>

#include "app/core/receiver_definitions.hpp"
#include "common/interaction.hpp"
#include "survey/define_channel.hpp"

class QComboBox;
class QLineEdit;

namespace veldar::app {

class FormDefineChannel : public QDialog {
  Q_OBJECT
 public:
  // Edits slot `slot` (1..32) of `slots`; a free slot starts from `transmitter` and
  // `base_frequency` (and the receiver values of the slot before it).
  FormDefineChannel(survey::ChannelSlots& channel_slots, int slot,
                    const survey::CurrentTransmitter& transmitter, float base_frequency,
                    const ReceiverDefinitions& receivers, Interaction& ui,
                    QWidget* parent = nullptr);

  int slot() const { return slot_; }
  // The fields as texts.
  survey::DefineChannelForm values() const;
  void set_values(const survey::DefineChannelForm& form);
  // True once "Save" put a definition into the slot.
  bool saved() const { return saved_; }

  // "Save": the checks (first failure shown) and the slot; closes on success.
  bool save();
  // Selecting an entry of Combo_input_channel loads that slot.
  void select_input_channel(int slot);
  // Choosing a device from Combo_SurveyDevice.
  void choose_device(const QString& device);

 private:
  survey::ChannelSlots* slots_;
  int slot_;
  const ReceiverDefinitions& receivers_;
  Interaction& ui_;
  bool saved_ = false;
  bool filling_ = false;

  QComboBox* input_channel_ = nullptr;
  QLineEdit* name_ = nullptr;
  QComboBox* device_ = nullptr;
  QComboBox* component_ = nullptr;
  QComboBox* units_ = nullptr;
  QLineEdit* side_ = nullptr;
  QLineEdit* area_ = nullptr;
  QLineEdit* gain_ = nullptr;
  QLineEdit* offset_x_ = nullptr;
  QLineEdit* offset_y_ = nullptr;
  QLineEdit* antenna_delay_ = nullptr;
  QLineEdit* alias_delay_ = nullptr;
  QLineEdit* tx_frequency_ = nullptr;
  QLineEdit* tx_side_x_ = nullptr;
  QLineEdit* tx_side_y_ = nullptr;
  QLineEdit* tx_turns_ = nullptr;
  QLineEdit* tx_delay_ = nullptr;
};

}  // namespace veldar::app

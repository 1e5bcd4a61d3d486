/*
 * Builds the Define Channel dialog over one slot of a caller-owned channel-slot array, and moves
 * its fields to and from survey::DefineChannelForm texts. The constructor lays out the receiver
 * and transmitter boxes, fills the list of defined channels, and loads the starting texts from
 * survey::open_define_channel through set_values. Choosing another defined channel reloads the
 * fields from that slot. Choosing a device merges its area and delay into the current texts
 * through survey::choose_device. Save hands values() to survey::save_define_channel, which writes
 * the slot, and the dialog accepts only when that succeeds.
 */
#include "app/form_define_channel.hpp"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/text.hpp"

namespace veldar::app {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }

// Each text field gets an object name and a cap on its length, 32 characters unless another cap is
// passed.
QLineEdit* box(const char* name, int max_length = 32) {
  auto* edit = new QLineEdit;
  edit->setObjectName(name);
  edit->setMaxLength(max_length);
  return edit;
}

// Shows `text` in a list: its entry when there is one; nothing for a blank text. A text the
// list lacks becomes an entry when `keep_unknown` (a device read from a file or the database
// that the receiver definitions do not name), else the list shows nothing.
void show_in_list(QComboBox* list, const std::string& text, bool keep_unknown = false) {
  // The text is trimmed first, so " Coil " finds the entry "Coil". A blank text gives -1 and is
  // never added, even when keep_unknown is set.
  const QString wanted = q(trim(text));
  int at = wanted.isEmpty() ? -1 : list->findText(wanted);
  if (at < 0 && keep_unknown && !wanted.isEmpty()) {
    // The unknown text is appended at the end, so its index is count() - 1.
    list->addItem(wanted);
    at = list->count() - 1;
  }
  // An index of -1 leaves the combo blank, and currentText() then reads as an empty string in
  // values().
  list->setCurrentIndex(at);
}

}  // namespace

FormDefineChannel::FormDefineChannel(survey::ChannelSlots& channel_slots, int slot,
                                     const survey::CurrentTransmitter& transmitter,
                                     float base_frequency, const ReceiverDefinitions& receivers,
                                     Interaction& ui, QWidget* parent)
    : QDialog(parent), slots_(&channel_slots), slot_(slot), receivers_(receivers), ui_(ui) {
  setObjectName("Form_define_channel");
  setWindowTitle("Define Channel");
  auto* layout = new QVBoxLayout(this);

  input_channel_ = new QComboBox;
  input_channel_->setObjectName("Combo_input_channel");
  layout->addWidget(input_channel_);

  auto* receiver = new QGroupBox("Receiver antenna");
  auto* rx = new QFormLayout(receiver);
  // The name box is capped at the slot's name width, so a longer name cannot be typed.
  name_ = box("Text_Input_name", static_cast<int>(survey::kChannelNameWidth));
  rx->addRow("Descriptive Name", name_);
  device_ = new QComboBox;
  device_->setObjectName("Combo_SurveyDevice");
  for (const ReceiverDefinition& d : receivers_) device_->addItem(q(d.name));
  // The device list starts blank so that set_values alone decides what it shows.
  device_->setCurrentIndex(-1);
  rx->addRow("Device", device_);
  component_ = new QComboBox;
  component_->setObjectName("Combo_SurveyComponent");
  for (const char* c : survey::kComponentEntries) component_->addItem(c);
  component_->setCurrentIndex(-1);
  rx->addRow("Component Measured", component_);
  units_ = new QComboBox;
  units_->setObjectName("Combo_SurveyUnits");
  for (const char* u : survey::kUnitsEntries) units_->addItem(u);
  rx->addRow("Units", units_);
  side_ = box("Text_SurveyAntSide");
  rx->addRow("Side length (m)", side_);
  area_ = box("Text_SurveyAntArea");
  rx->addRow("Effective Area (m^2)", area_);
  gain_ = box("Text_SurveyAntGain");
  rx->addRow("Gain", gain_);
  offset_x_ = box("Text_SurveyAntOffsetX");
  rx->addRow("X offset from Tx (m)", offset_x_);
  offset_y_ = box("Text_SurveyAntOffsetY");
  rx->addRow("Y offset from Tx (m)", offset_y_);
  antenna_delay_ = box("Text_SurveyAntDelay");
  rx->addRow("Antenna Delay (ms)", antenna_delay_);
  alias_delay_ = box("Text_SurveyAntAliasDelay");
  rx->addRow("Anti-alias Delay (ms)", alias_delay_);

  auto* transmitter_box = new QGroupBox("Transmitter");
  auto* tx = new QFormLayout(transmitter_box);
  tx_frequency_ = box("Text_SurveyAntTxFreq");
  tx->addRow("Tx freq (Hz)", tx_frequency_);
  tx_side_x_ = box("Text_SurveyAntTxSideX");
  tx->addRow("Tx X Side length (m)", tx_side_x_);
  tx_side_y_ = box("Text_SurveyAntTxSideY");
  tx->addRow("Tx Y Side length (m)", tx_side_y_);
  tx_turns_ = box("Text_SurveyAntTxTurns");
  tx->addRow("Turns", tx_turns_);
  tx_delay_ = box("Text_SurveyAntTxDelay");
  tx->addRow("Tx Delay (ms)", tx_delay_);

  auto* columns = new QHBoxLayout;
  columns->addWidget(receiver);
  columns->addWidget(transmitter_box);
  layout->addLayout(columns);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* save_button = new QPushButton("Save");
  save_button->setObjectName("Command_save");
  save_button->setDefault(true);
  auto* cancel_button = new QPushButton("Cancel");
  cancel_button->setObjectName("Command_cancel");
  buttons->addWidget(save_button);
  buttons->addWidget(cancel_button);
  layout->addLayout(buttons);
  connect(save_button, &QPushButton::clicked, this, [this] { save(); });
  connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);

  // The defined channels, to move to another one; shown only when this slot is defined.
  const std::vector<std::string> names = survey::defined_channel_names((*slots_));
  for (const std::string& n : names) input_channel_->addItem(q(n));
  // The list is shown only for a slot number in 1..kMaxChannels whose slot is already defined. A
  // free slot or an out-of-range number hides it.
  const bool defined = slot_ >= 1 && slot_ <= survey::kMaxChannels &&
                       (*slots_)[static_cast<std::size_t>(slot_ - 1)].defined();
  input_channel_->setVisible(defined);
  if (defined) {
    // The slot's trimmed name selects its own entry in the list.
    input_channel_->setCurrentText(q(trim((*slots_)[static_cast<std::size_t>(slot_ - 1)].name)));
  }
  // Maps a list position back to a slot number by counting defined slots. For example, with only
  // slots 2 and 5 defined, index 1 skips slot 2 (seen 0) and stops at slot 5 (seen 1), then loads
  // slot 5. The short-circuit means seen only advances on defined slots.
  connect(input_channel_, &QComboBox::activated, this, [this](int index) {
    // The list holds the defined slots in slot order.
    int seen = -1;
    for (int i = 0; i < survey::kMaxChannels; ++i) {
      if ((*slots_)[static_cast<std::size_t>(i)].defined() && ++seen == index) {
        select_input_channel(i + 1);
        return;
      }
    }
  });
  // activated fires only on a user's choice, so set_values changing the index does not rerun
  // choose_device.
  connect(device_, &QComboBox::activated, this,
          [this](int index) { choose_device(device_->itemText(index)); });

  // The fields start from open_define_channel, which also covers a free slot.
  set_values(survey::open_define_channel((*slots_), slot_, transmitter, base_frequency));
}

survey::DefineChannelForm FormDefineChannel::values() const {
  survey::DefineChannelForm f;
  f.name = s(name_->text());
  f.device = s(device_->currentText());
  f.component = s(component_->currentText());
  f.units = s(units_->currentText());
  f.side = s(side_->text());
  f.area = s(area_->text());
  f.gain = s(gain_->text());
  f.offset_x = s(offset_x_->text());
  f.offset_y = s(offset_y_->text());
  f.antenna_delay = s(antenna_delay_->text());
  f.alias_delay = s(alias_delay_->text());
  f.tx_frequency = s(tx_frequency_->text());
  f.tx_side_x = s(tx_side_x_->text());
  f.tx_side_y = s(tx_side_y_->text());
  f.tx_turns = s(tx_turns_->text());
  f.tx_delay = s(tx_delay_->text());
  return f;
}

// The device list keeps an unknown device as a new entry. An unknown component or unit leaves its
// list blank.
void FormDefineChannel::set_values(const survey::DefineChannelForm& f) {
  filling_ = true;
  name_->setText(q(f.name));
  show_in_list(device_, f.device, true);
  show_in_list(component_, f.component);
  show_in_list(units_, f.units);
  side_->setText(q(f.side));
  area_->setText(q(f.area));
  gain_->setText(q(f.gain));
  offset_x_->setText(q(f.offset_x));
  offset_y_->setText(q(f.offset_y));
  antenna_delay_->setText(q(f.antenna_delay));
  alias_delay_->setText(q(f.alias_delay));
  tx_frequency_->setText(q(f.tx_frequency));
  tx_side_x_->setText(q(f.tx_side_x));
  tx_side_y_->setText(q(f.tx_side_y));
  tx_turns_->setText(q(f.tx_turns));
  tx_delay_->setText(q(f.tx_delay));
  filling_ = false;
}

void FormDefineChannel::select_input_channel(int slot) {
  if (slot < 1 || slot > survey::kMaxChannels) return;
  // slot_ moves to the chosen slot, so a later Save writes there rather than to the slot the
  // dialog opened on.
  slot_ = slot;
  // Reloads from the slot's own stored definition rather than from open_define_channel's defaults.
  set_values(survey::define_channel_form((*slots_)[static_cast<std::size_t>(slot - 1)]));
}

void FormDefineChannel::choose_device(const QString& device) {
  float area = 0.0f;
  float delay = 0.0f;
  // A device with no matching definition leaves area and delay at 0. With duplicate names, the
  // last match wins.
  for (const ReceiverDefinition& d : receivers_) {
    if (q(d.name) == device) {
      area = d.area;
      delay = d.delay;
    }
  }
  // The current texts are read first, so edits in other fields survive the device change.
  survey::DefineChannelForm f = values();
  survey::choose_device(f, s(device), area, delay);
  set_values(f);
}

bool FormDefineChannel::save() {
  // On failure the dialog stays open and saved_ stays false. The message comes from
  // save_define_channel through ui_.
  if (!survey::save_define_channel(values(), (*slots_), slot_, ui_)) return false;
  saved_ = true;
  accept();
  return true;
}

}  // namespace veldar::app

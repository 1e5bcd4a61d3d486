/*
 * Builds a modal dialog over import::TranslationTable, which holds every piece of state. The left
 * pane shows the current input channel, the right pane the survey definition chosen for it in the
 * combo box, and the Options menu holds five exclusive groups of three policy items. Each button,
 * menu item or combo choice calls table_ and then redraws through show_current, show_definition or
 * check_menus. moving_ keeps the combo's change signal from reaching the table while the form sets
 * the selection itself. run shows the form and returns the channel map only when it was accepted
 * and not cancelled.
 */
#include "app/translation_table_form.hpp"

#include <QActionGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "common/numbers.hpp"

namespace veldar::app {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Row m of items_ belongs to kMenus[m] and kMenuCaptions[m]. policy_item indexes items_ by the
// enum value itself, so each PolicyMenu's value must equal its position in this array.
constexpr import::PolicyMenu kMenus[5] = {
    import::PolicyMenu::TxDelay, import::PolicyMenu::TxLoop, import::PolicyMenu::RxDelay,
    import::PolicyMenu::AliasDelay, import::PolicyMenu::AliasFilter};
constexpr const char* kMenuCaptions[5] = {
    "If &Tx Delay changes", "If &Tx Side or Turns changes", "If &Rx Delay changes",
    "If &Anti-alias Delay changes", "If &Anti-alias filter changes"};
// Position v is the policy value: 0 skip, 1 ignore, 2 create a new channel.
constexpr const char* kItemCaptions[3] = {"S&kip data", "&Ignore changed value",
                                          "&Create new channel"};

QLineEdit* read_only_box(const char* name) {
  auto* box = new QLineEdit;
  box->setObjectName(name);
  box->setReadOnly(true);
  // Shown for reading only: Tab passes over it.
  box->setFocusPolicy(Qt::NoFocus);
  return box;
}

}  // namespace

TranslationTableForm::TranslationTableForm(const std::vector<import::InputChannel>& inputs,
                                           const survey::ChannelSlots& definitions,
                                           import::ChangePolicies& policies, Interaction& ui,
                                           QWidget* parent)
    : QDialog(parent),
      definitions_(definitions),
      table_(inputs, definitions, policies, ui),
      ui_(ui) {
  setObjectName("translation_table");
  setWindowTitle("Input Channel Identification");
  setModal(true);
  auto* outer = new QVBoxLayout(this);

  auto* bar = new QMenuBar(this);
  QMenu* options = bar->addMenu("&Options");
  for (int m = 0; m < 5; ++m) {
    QMenu* sub = options->addMenu(kMenuCaptions[m]);
    auto* group = new QActionGroup(sub);
    group->setExclusive(true);
    for (int v = 0; v < 3; ++v) {
      QAction* item = sub->addAction(kItemCaptions[v]);
      item->setCheckable(true);
      group->addAction(item);
      // A hidden ignore item stays in its group and in items_, so check_menus still sets its
      // check.
      if (v == import::kIgnoreChange) item->setVisible(import::ignore_item_visible(kMenus[m]));
      items_[static_cast<std::size_t>(m)][static_cast<std::size_t>(v)] = item;
      // m and v are captured by value, so each item reports its own menu and policy.
      connect(item, &QAction::triggered, this, [this, m, v] { set_policy(kMenus[m], v); });
    }
  }
  outer->setMenuBar(bar);

  auto* input_box = new QGroupBox("Input Channel of the File", this);
  auto* ig = new QGridLayout(input_box);
  // Positions 0 to 7 are the order show_current fills them in.
  const char* input_names[8] = {"Text_input_channel", "Text_TxSideX", "Text_TxSideY",
                                "Text_TxTurns",       "Text_TxDelay", "Text_TxFreq",
                                "Text_AliasDelay",    "Text_RxDelay"};
  const char* input_captions[8] = {"Receiver Input Channel", "X Side length (m)",
                                   "Y Side length (m)",      "Turns",
                                   "Tx Delay (ms)",          "Tx freq (Hz)",
                                   "Anti-alias Delay (ms)",  "Antenna Delay (ms)"};
  for (int i = 0; i < 8; ++i) {
    input_[static_cast<std::size_t>(i)] = read_only_box(input_names[i]);
    ig->addWidget(new QLabel(input_captions[i], input_box), i, 0);
    ig->addWidget(input_[static_cast<std::size_t>(i)], i, 1);
  }

  auto* def_box = new QGroupBox("Survey Channel Definition", this);
  auto* dg = new QGridLayout(def_box);
  names_ = new QComboBox(def_box);
  names_->setObjectName("Combo_antenna_name");
  dg->addWidget(new QLabel("Corresponding Antenna", def_box), 0, 0);
  dg->addWidget(names_, 0, 1);
  // This order matches the texts array in show_definition; position 2 is the units box.
  const char* def_names[15] = {
      "Text_SurveyDevice",     "Text_SurveyComponent", "Text_SurveyUnits",
      "Text_SurveyRxside",     "Text_SurveyRxArea",    "Text_SurveyRxGain",
      "Text_SurveyRxoffsetx",  "Text_SurveyRxoffsety", "Text_SurveyRxDelay",
      "Text_SurveyAliasDelay", "Text_SurveyTxSideX",   "Text_SurveyTxSideY",
      "Text_SurveyTxTurns",    "Text_SurveyTxFreq",    "Text_SurveyTxDelay"};
  const char* def_captions[15] = {"Device",
                                  "Component Measured",
                                  "Units",
                                  "Side length (m)",
                                  "Effective Area (m^2)",
                                  "Gain",
                                  "X offset from transmitter centre (m)",
                                  "Y offset from transmitter centre (m)",
                                  "Antenna Delay (ms)",
                                  "Anti-alias Delay (ms)",
                                  "X Side length (m)",
                                  "Y Side length (m)",
                                  "Turns",
                                  "Tx freq (Hz)",
                                  "Tx Delay (ms)"};
  for (int i = 0; i < 15; ++i) {
    definition_[static_cast<std::size_t>(i)] = read_only_box(def_names[i]);
    dg->addWidget(new QLabel(def_captions[i], def_box), 1 + i, 0);
    dg->addWidget(definition_[static_cast<std::size_t>(i)], 1 + i, 1);
  }

  auto* panes = new QHBoxLayout;
  panes->addWidget(input_box, 0, Qt::AlignTop);
  panes->addWidget(def_box, 0, Qt::AlignTop);
  outer->addLayout(panes);

  auto* buttons = new QHBoxLayout;
  previous_ = new QPushButton("Previous Input", this);
  previous_->setObjectName("Command_previous");
  next_ = new QPushButton("Next Input", this);
  next_->setObjectName("Command_next");
  // Only "Next Input" is the default, so Enter moves to the next input and never presses a focused
  // Cancel or Done.
  next_->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("Command_cancel");
  cancel->setAutoDefault(false);
  auto* done = new QPushButton("Done", this);
  done->setObjectName("Command_done");
  done->setAutoDefault(false);
  previous_->setAutoDefault(false);
  for (QPushButton* b : {previous_, next_}) buttons->addWidget(b);
  buttons->addStretch(1);
  for (QPushButton* b : {cancel, done}) buttons->addWidget(b);
  outer->addLayout(buttons);

  connect(previous_, &QPushButton::clicked, this, &TranslationTableForm::previous_input);
  connect(next_, &QPushButton::clicked, this, &TranslationTableForm::next_input);
  connect(cancel, &QPushButton::clicked, this, &TranslationTableForm::press_cancel);
  connect(done, &QPushButton::clicked, this, &TranslationTableForm::press_done);
  connect(names_, &QComboBox::currentIndexChanged, this, [this](int position) {
    // A cleared list sends position -1, which is ignored.
    if (!moving_ && position >= 0) choose_definition(position);
  });

  loaded_ = table_.load();
  // When loading fails, the list stays empty and no menu item is checked; run then returns nothing
  // without showing the form.
  if (!loaded_) return;
  moving_ = true;
  // The first addItem moves the index from -1 to 0 and emits currentIndexChanged; moving_ stops
  // that from choosing definition 0 in the table.
  for (const std::string& name : table_.definition_list()) names_->addItem(q(name));
  moving_ = false;
  check_menus();
  show_current();
}

QAction* TranslationTableForm::policy_item(import::PolicyMenu menu, int value) const {
  return items_[static_cast<std::size_t>(menu)][static_cast<std::size_t>(value)];
}

// The table's value decides the checks, so after set_policy the menus show what the table kept,
// not only the item clicked.
void TranslationTableForm::check_menus() {
  for (int m = 0; m < 5; ++m) {
    const int value = table_.policy(kMenus[m]);
    for (int v = 0; v < 3; ++v) {
      items_[static_cast<std::size_t>(m)][static_cast<std::size_t>(v)]->setChecked(v == value);
    }
  }
}

void TranslationTableForm::show_current() {
  const import::InputChannel* c = table_.current();
  // With no current input, all eight input boxes are cleared.
  if (c != nullptr) {
    input_[0]->setText(q(c->name));
    input_[1]->setText(q(format_general(c->tx_side_x)));
    input_[2]->setText(q(format_general(c->tx_side_y)));
    input_[3]->setText(QString::number(c->tx_turns));
    input_[4]->setText(q(format_general(c->tx_delay)));
    input_[5]->setText(q(format_general(c->frequency)));
    input_[6]->setText(q(format_general(c->alias_delay)));
    input_[7]->setText(q(format_general(c->rx_delay)));
  } else {
    for (QLineEdit* box : input_) box->clear();
  }
  moving_ = true;
  // Set under moving_ so that showing the selection does not call table_.choose again.
  names_->setCurrentIndex(table_.selected());
  moving_ = false;
  show_definition(table_.selected());
  next_->setEnabled(table_.next_enabled());
  previous_->setEnabled(table_.previous_enabled());
}

// Position 0 is the list's no-definition entry; position p shows definitions_[p - 1], so position
// 3 shows definitions_[2]. With no definition, every box is cleared except units, which shows
// "V/A".
void TranslationTableForm::show_definition(int position) {
  if (position <= 0) {
    for (QLineEdit* box : definition_) box->clear();
    definition_[2]->setText("V/A");
    return;
  }
  const survey::ChannelDefinition& d =
      definitions_[static_cast<std::size_t>(position - 1)];
  const std::string texts[15] = {d.device,
                                 d.component,
                                 d.units,
                                 format_general(d.side),
                                 format_general(d.area),
                                 format_general(d.gain),
                                 format_general(d.offset_x),
                                 format_general(d.offset_y),
                                 format_general(d.antenna_delay),
                                 format_general(d.alias_delay),
                                 format_general(d.tx_side_x),
                                 format_general(d.tx_side_y),
                                 std::to_string(d.tx_turns),
                                 format_general(d.tx_frequency),
                                 format_general(d.tx_delay)};
  for (std::size_t i = 0; i < 15; ++i) definition_[i]->setText(q(texts[i]));
}

void TranslationTableForm::next_input() {
  // If table_.next throws, the message is shown and the form is not redrawn; previous_input has no
  // such catch.
  try {
    table_.next();
    show_current();
  } catch (const std::exception& e) {
    ui_.message(std::string("An error occurred while selecting the EM channel: ") + e.what());
  }
}

void TranslationTableForm::previous_input() {
  table_.previous();
  show_current();
}

void TranslationTableForm::choose_definition(int position) {
  // With no current input there is nothing to identify, so the choice is not passed to the table.
  if (table_.current() == nullptr) return;
  table_.choose(position);
  show_definition(position);
}

void TranslationTableForm::set_policy(import::PolicyMenu menu, int value) {
  table_.set_policy(menu, value);
  check_menus();
}

void TranslationTableForm::press_done() {
  // The form stays open when table_.done returns false.
  if (table_.done()) accept();
}

void TranslationTableForm::press_cancel() { reject(); }

// Escape, the close box and "Cancel" all come here, so each of them marks the table cancelled
// before the dialog closes.
void TranslationTableForm::reject() {
  table_.cancel();
  QDialog::reject();
}

std::optional<std::vector<int>> TranslationTableForm::run() {
  if (!loaded_) return std::nullopt;
  // A dialog that was not accepted, or a table marked cancelled, gives nothing.
  if (exec() != QDialog::Accepted || table_.cancelled()) return std::nullopt;
  return table_.channel_map();
}

}  // namespace veldar::app

/*
 * Builds the interpolation panel's controls inside the frame's existing vertical layout and wires
 * them to three steps. load fills both channel boxes from the distinct ReadingDataType values of
 * the readings table. channel_chosen shows one side's delays from its stored channel definition.
 * interpolate_channels collects the chosen settings, validates them and runs
 * processing::interpolate_time_base, sending the run's log lines into the panel. The lists and
 * delay boxes are read from the database on each call and are never cached. The context callbacks
 * open the target's window editor during a run and report changed readings afterwards.
 */
#include "app/interpolation_panel.hpp"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "common/numbers.hpp"
#include "common/text.hpp"
#include "database/recordset.hpp"
#include "processing/interpolation.hpp"
#include "survey/header_store.hpp"

namespace veldar::app {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The run's log lines go to the panel's log, scrolled to its end; everything else to the
// program's Interaction.
class PanelLog : public ForwardingInteraction {
 public:
  PanelLog(Interaction& inner, QPlainTextEdit* log) : ForwardingInteraction(inner), log_(log) {}
  void log_line(const std::string& text) override {
    log_->appendPlainText(q(text));
    // Moving the scroll bar to its maximum after each appended line keeps the newest line in view
    // during a long run.
    log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
  }

 private:
  QPlainTextEdit* log_;
};

// An empty text clears the selection with index -1. Otherwise findText with MatchFixedString
// matches ignoring case, and a text that is no longer listed also gives -1, so a channel that
// vanished leaves its box unselected.
void select_item(QComboBox* box, const QString& text) {
  box->setCurrentIndex(text.isEmpty() ? -1 : box->findText(text, Qt::MatchFixedString));
}

}  // namespace

InterpolationPanel::InterpolationPanel(QFrame* frame, InterpolationPanelContext context)
    : QObject(frame), frame_(frame), context_(std::move(context)) {
  // The frame's layout is used as a QVBoxLayout. The grid, the log and the button row are added to
  // it in that order.
  auto* layout = static_cast<QVBoxLayout*>(frame_->layout());
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Original Channel"), 0, 1);
  grid->addWidget(new QLabel("Target Channel"), 0, 2);
  const char* const rows[] = {"Channel", "Anti-alias Delay", "Antenna Delay", "Tx Delay"};
  for (int r = 0; r < 4; ++r) grid->addWidget(new QLabel(rows[r]), r + 1, 0);
  auto read_only = [](const QString& name) {
    auto* box = new QLineEdit;
    box->setObjectName(name);
    box->setReadOnly(true);
    return box;
  };
  // Column i + 1 holds side i (0 origin, 1 target). For example, i = 1 gives the box
  // Combo_outputvariable7 and the delay box Text_SurveyRxDelay1.
  for (int i = 0; i < 2; ++i) {
    channels_[i] = new QComboBox;
    channels_[i]->setObjectName(QStringLiteral("Combo_outputvariable%1").arg(6 + i));
    alias_delay_[i] = read_only(QStringLiteral("Text_SurveyAliasDelay%1").arg(i));
    antenna_delay_[i] = read_only(QStringLiteral("Text_SurveyRxDelay%1").arg(i));
    tx_delay_[i] = read_only(QStringLiteral("Text_SurveyTxDelay%1").arg(i));
    grid->addWidget(channels_[i], 1, i + 1);
    grid->addWidget(alias_delay_[i], 2, i + 1);
    grid->addWidget(antenna_delay_[i], 3, i + 1);
    grid->addWidget(tx_delay_[i], 4, i + 1);
    // activated fires only on a choice made by the person, not on setCurrentIndex, so load calls
    // channel_chosen itself after restoring selections.
    connect(channels_[i], qOverload<int>(&QComboBox::activated), this,
            [this, i] { channel_chosen(i); });
  }
  method_ = new QComboBox;
  method_->setObjectName("Combo_interpolation");
  method_->addItem("log transformed cubic spline");
  method_->addItem("linear cubic spline");
  // Index -1 leaves no method chosen until the person picks one. The index (0 log transformed, 1
  // linear) goes into the settings unchanged.
  method_->setCurrentIndex(-1);
  grid->addWidget(new QLabel("Interpolate Data Using"), 5, 0);
  grid->addWidget(method_, 5, 1, 1, 2);
  // The scale is kept as text and is checked only by validate_interpolation_settings when a run
  // starts.
  scale_ = new QLineEdit("1");
  scale_->setObjectName("Text_Channel_scale");
  grid->addWidget(new QLabel("Channel Scale"), 6, 0);
  grid->addWidget(scale_, 6, 1);
  layout->addLayout(grid);

  log_ = new QPlainTextEdit;
  log_->setObjectName("Text_interpolation_log");
  log_->setReadOnly(true);
  // Stretch factor 1 gives the log all the spare vertical space.
  layout->addWidget(log_, 1);

  auto* buttons = new QHBoxLayout;
  run_ = new QPushButton("Interpolate Time-base");
  run_->setObjectName("Command_interpolate_channels");
  buttons->addWidget(run_);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  connect(run_, &QPushButton::clicked, this, &InterpolationPanel::interpolate_channels);
}

void InterpolationPanel::load() {
  db::Database* db = context_.database();
  filling_ = true;
  // The current texts are captured before the boxes are cleared so the same channels can be
  // selected again by name afterwards.
  std::array<QString, 2> chosen = {channels_[0]->currentText(), channels_[1]->currentText()};
  for (QComboBox* box : channels_) box->clear();
  if (db != nullptr) {
    try {
      // Both boxes receive the same sorted list of distinct names.
      db::Recordset rs = db->open_recordset(
          "SELECT DISTINCT ReadingDataType FROM [Readings Data Table] ORDER BY ReadingDataType",
          db::RecordsetKind::Snapshot);
      for (; !rs.eof(); rs.move_next()) {
        const QString name = q(trim(rs.field_at(0).as_text()));
        if (name.isEmpty()) continue;
        for (QComboBox* box : channels_) box->addItem(name);
      }
    } catch (const db::EngineError&) {
    }
  }
  for (int i = 0; i < 2; ++i) {
    select_item(channels_[i], chosen[i]);
    // Each side's delay boxes are refreshed, and they are cleared when the previous channel is
    // gone.
    channel_chosen(i);
  }
  filling_ = false;
}

void InterpolationPanel::channel_chosen(int which) {
  // The boxes only show the delays; the run takes them from the stored definition.
  QLineEdit* const boxes[] = {alias_delay_[which], antenna_delay_[which], tx_delay_[which]};
  for (QLineEdit* box : boxes) box->clear();
  db::Database* db = context_.database();
  const std::string name = trim(channels_[which]->currentText().toStdString());
  if (db == nullptr || name.empty()) return;
  try {
    // Every definition is read again on each call. The first defined one whose trimmed name
    // matches ignoring case fills the three boxes. No match or an engine error leaves them empty.
    for (const survey::ChannelDefinition& c : survey::load_channel_definitions(*db)) {
      if (!c.defined() || !equals_ignore_case(trim(c.name), name)) continue;
      alias_delay_[which]->setText(q(format_general(c.alias_delay)));
      antenna_delay_[which]->setText(q(format_general(c.antenna_delay)));
      tx_delay_[which]->setText(q(format_general(c.tx_delay)));
      break;
    }
  } catch (const db::EngineError&) {
  }
}

void InterpolationPanel::interpolate_channels() {
  db::Database* db = context_.database();
  // Without a database or an Interaction the button does nothing.
  if (db == nullptr || context_.ui == nullptr) return;
  Interaction& ui = *context_.ui;
  processing::InterpolationSettings settings;
  settings.origin = channels_[0]->currentText().toStdString();
  settings.target = channels_[1]->currentText().toStdString();
  settings.method = method_->currentIndex();
  settings.scale_text = scale_->text().toStdString();
  // Validation reports its own problem through ui. On failure the previous run's log stays on
  // screen because the clear comes after this check.
  if (!processing::validate_interpolation_settings(settings, ui)) return;
  log_->clear();
  // Only log_line goes to the panel. Messages and every other call reach the program's
  // Interaction.
  PanelLog panel_ui(ui, log_);
  processing::InterpolationResult result;
  {
    // The busy state covers only the run itself. The finishing message below is shown after it
    // ends.
    BusyScope busy(ui);
    const std::string target = trim(settings.target);
    // The callback lets the run open the time-channel editor on the trimmed target name. It does
    // nothing when the context leaves it unset.
    result = processing::interpolate_time_base(*db, settings, panel_ui, [&] {
      if (context_.select_target_windows) context_.select_target_windows(target);
    });
  }
  // Any deletion or write reports changed readings, even when the run did not complete.
  if (result.deleted > 0 || result.written > 0) {
    if (context_.readings_changed) context_.readings_changed();
  }
  // A run stopped by a message has said why; only a finished run says so.
  if (result.completed) ui.message("Finished interpolating data");
}

}  // namespace veldar::app

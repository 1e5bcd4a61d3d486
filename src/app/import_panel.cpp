/*
 * Builds the "Import EM Data" panel inside a given frame, then scans receiver files and stores
 * them in the open database. select_file asks for a path and scan_file detects the reader kind,
 * builds a fresh ImportDriver from the context's hooks and runs its scan. The scan's result
 * decides whether Store is enabled. store maps the scanned input channels onto the header's
 * channels, gets line information and has the same driver write the data, then refreshes the list
 * of stored files. running_ blocks re-entry while a scan or store is under way, and log lines
 * written through ui_ are appended to Text_EMscan.
 */
#include "app/import_panel.hpp"

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/line_info_form.hpp"
#include "app/translation_table_form.hpp"
#include "common/text.hpp"
#include "database/engine_error.hpp"
#include "database/recordset.hpp"
#include "import/channel_identification.hpp"
#include "import/detect.hpp"

namespace veldar::app {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Object names of the nine counter labels; entry i pairs with kCounterCaptions[i] and with the
// i-th text built in show_counters, so all three orders must stay the same.
constexpr const char* kCounterNames[9] = {
    "Label_blockcount",    "Label_NumHeader",      "Label_NumData",
    "Label_BlockNumber",   "Label_blockskipped",   "Label_readingskipped",
    "Label_jobnumber",     "Label_operatorid",     "Label_readingdate"};
constexpr const char* kCounterCaptions[9] = {"Blocks Read",
                                             "Header Count",
                                             "Data Count",
                                             "Block Number",
                                             "Number of Blocks skipped ",
                                             "Number of Readings skipped ",
                                             "Job Number",
                                             "Operator ID",
                                             "Reading Date"};

}  // namespace

ImportPanel::ImportPanel(QFrame* frame, ImportPanelContext context)
    : QObject(frame), frame_(frame), ctx_(std::move(context)) {
  // Questions reach the person; the import log lines land in Text_EMscan as they are written.
  ui_ = std::make_unique<LogRedirect>(*ctx_.ui,
                                      [this](const std::string& line) { append_log(line); });
  // Reuses the frame's vertical layout when it already has one, so the panel's rows go below
  // anything placed there before.
  auto* outer = qobject_cast<QVBoxLayout*>(frame->layout());
  if (outer == nullptr) outer = new QVBoxLayout(frame);

  auto* title = new QLabel("Import EM Data", frame);
  QFont f = title->font();
  f.setBold(true);
  f.setPointSize(f.pointSize() + 2);
  title->setFont(f);
  outer->addWidget(title);

  auto* top = new QHBoxLayout;
  auto* files_box = new QGroupBox("Files Stored in Database", frame);
  auto* files_layout = new QVBoxLayout(files_box);
  files_ = new QListWidget(files_box);
  files_->setObjectName("Text_filelist");
  files_->setSelectionMode(QAbstractItemView::NoSelection);
  files_layout->addWidget(files_);
  top->addWidget(files_box, 3);

  auto* steps = new QVBoxLayout;
  const char* instructions[3] = {
      "1. Select EM data file to import using the \"Select EM Data File\" button",
      "2. After the file has been scanned successfully select frequency  (if required)",
      "3. Store the EMdata by clicking the \"Store EM data in Database\" button"};
  for (int i = 0; i < 3; ++i) {
    auto* line = new QLabel(instructions[i], frame);
    line->setObjectName(QString("Label_instruction%1").arg(i));
    line->setWordWrap(true);
    steps->addWidget(line);
  }
  select_ = new QPushButton("Select EM Data File", frame);
  select_->setObjectName("Command_selectEMfile");
  store_ = new QPushButton("Store EM data in Database", frame);
  store_->setObjectName("Store_EMdata");
  // Store stays off until a scan succeeds; scan_file turns it on only when the driver reports that
  // storing is possible.
  store_->setEnabled(false);
  store_log_ = new QPushButton("Store Log to File", frame);
  store_log_->setObjectName("Command_storelog");
  for (QPushButton* b : {select_, store_, store_log_}) steps->addWidget(b);
  steps->addStretch(1);
  top->addLayout(steps, 2);
  outer->addLayout(top, 1);

  auto* bottom = new QHBoxLayout;
  log_ = new QPlainTextEdit(frame);
  log_->setObjectName("Text_EMscan");
  log_->setReadOnly(true);
  log_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The log and the statistics frame stay hidden until the first scan that gets past file
  // detection shows them together.
  log_->hide();
  bottom->addWidget(log_, 3);

  auto* stats = new QGroupBox(frame);
  stats->setObjectName("Frame_readstats");
  auto* grid = new QGridLayout(stats);
  for (int i = 0; i < 9; ++i) {
    grid->addWidget(new QLabel(kCounterCaptions[i], stats), i, 0);
    auto* value = new QLabel(stats);
    value->setObjectName(kCounterNames[i]);
    // Sized for a date-time text, so the value column keeps its width as counters fill in during a
    // scan.
    value->setMinimumWidth(value->fontMetrics().horizontalAdvance("00/00/0000 00:00:00  "));
    value->setFrameShape(QFrame::Panel);
    value->setFrameShadow(QFrame::Sunken);
    counters_[static_cast<std::size_t>(i)] = value;
    grid->addWidget(value, i, 1);
  }
  // Row 9 sits below the nine counter rows and takes up any extra height, keeping the counters
  // packed at the top.
  grid->setRowStretch(9, 1);
  stats_ = stats;
  stats_->hide();
  bottom->addWidget(stats_, 2);
  outer->addLayout(bottom, 2);

  connect(select_, &QPushButton::clicked, this, &ImportPanel::select_file);
  connect(store_, &QPushButton::clicked, this, [this] { store(); });
  connect(store_log_, &QPushButton::clicked, this, &ImportPanel::store_log);
}

ImportPanel::~ImportPanel() = default;

// Moving the cursor to the end first keeps each line appended at the end even if the person
// clicked inside the log; moving it again scrolls to the new line.
void ImportPanel::append_log(const std::string& line) {
  log_->moveCursor(QTextCursor::End);
  log_->insertPlainText(q(line) + "\n");
  log_->moveCursor(QTextCursor::End);
}

void ImportPanel::show_counters(const import::ImportCounters& c) {
  const QString texts[9] = {QString::number(c.blocks_read),    QString::number(c.header_count),
                            QString::number(c.data_count),     q(c.block_number),
                            QString::number(c.blocks_skipped), QString::number(c.readings_skipped),
                            q(c.job_number),                   q(c.operator_id),
                            q(c.reading_date)};
  for (std::size_t i = 0; i < 9; ++i) counters_[i]->setText(texts[i]);
}

void ImportPanel::show_read_statistics(bool on) {
  stats_->setVisible(on);
  log_->setVisible(on);
}

void ImportPanel::hide_read_statistics() { show_read_statistics(false); }

// Only turning running on disables Store; turning it off leaves Store as it is, so each caller
// decides afterwards whether storing is allowed.
void ImportPanel::set_running(bool on) {
  running_ = on;
  select_->setEnabled(!on);
  store_log_->setEnabled(!on);
  if (on) store_->setEnabled(false);
}

void ImportPanel::select_file() {
  if (running_) return;
  FileChoice choice;
  choice.filter =
      "GDP Files (*.raw)|*.raw|PROTEM Files (*.gx7)|*.gx7|AMIRA Files (*.tem)|*.tem|"
      "SIROTEM Files (*.sir)|*.sir|All files (*.*)|*.*";
  choice.title = "Enter Name of EM Raw Data File";
  choice.initial_folder = ".";
  const std::optional<std::string> path = ctx_.ui->choose_open_file(choice);
  if (!path) return;
  scan_file(*path);
}

// Returns -1 when busy or when the file kind is not recognised, otherwise the driver's scan
// result. Each scan replaces driver_ and path_, so a later store uses the state of the latest
// scan.
int ImportPanel::scan_file(const std::string& path) {
  if (running_) return -1;
  store_->setEnabled(false);
  const std::optional<import::ReaderKind> kind = import::detect_file(path, *ui_);
  if (!kind) return -1;
  show_read_statistics(true);
  log_->clear();
  show_counters(import::ImportCounters{});

  import::ImportSettings settings;
  // Missing hooks fall back to 0 receiver-id characters and the "Station" display coordinate.
  settings.rx_id_chars = ctx_.rx_id_chars ? ctx_.rx_id_chars() : 0;
  settings.survey = ctx_.header;
  settings.display_coordinate =
      ctx_.display_coordinate ? ctx_.display_coordinate() : std::string("Station");
  settings.program_log = ctx_.program_log;
  settings.on_counters = [this](const import::ImportCounters& c) { show_counters(c); };
  settings.on_new_channel = ctx_.on_new_channel;
  settings.store_survey = ctx_.store_survey;
  settings.end_of_import = ctx_.end_of_import;
  driver_ = std::make_unique<import::ImportDriver>(*ui_, *ctx_.policies, std::move(settings));
  path_ = path;

  set_running(true);
  int result = -1;
  {
    BusyScope busy(*ui_);
    result = driver_->scan(path, *kind);
  }
  set_running(false);
  // A blank line separates this scan's log from the next one.
  append_log("");
  store_->setEnabled(result >= 0 && driver_->store_enabled());
  return result;
}

// Needs an earlier scan and an open database with a header. Returns -1 when either is missing,
// when the channel mapping is declined, or when the engine reports an error; otherwise it returns
// the driver's store result.
int ImportPanel::store() {
  if (running_ || driver_ == nullptr) return -1;
  db::Database* db = ctx_.database ? ctx_.database() : nullptr;
  if (db == nullptr || ctx_.header == nullptr) {
    ctx_.ui->message("There is no database open to store the data in");
    return -1;
  }
  store_->setEnabled(false);
  show_counters(import::ImportCounters{});

  const std::vector<import::InputChannel>& inputs = driver_->import_state().inputs;
  std::optional<std::vector<int>> map;
  // When the context supplies identify, it builds the channel map instead of the translation table
  // dialog.
  if (ctx_.identify) {
    map = ctx_.identify(inputs, ctx_.header->channels, *ctx_.policies, *ui_);
  } else {
    TranslationTableForm form(inputs, ctx_.header->channels, *ctx_.policies, *ui_,
                              frame_->window());
    map = form.run();
  }
  // An empty result means no mapping was accepted; Store stays disabled because it was switched
  // off above, so the file must be scanned again.
  if (!map) return -1;

  import::LineInfoForm line_info =
      ctx_.line_info ? ctx_.line_info(*db, *ui_)
                     : LineInfoForm::confirmer(*db, *ui_, frame_->window());
  set_running(true);
  int result = -1;
  // An engine error is reported as a message and turned into -1, so the file list below is still
  // refreshed.
  try {
    BusyScope busy(*ui_);
    result = driver_->store(path_, *db, *ctx_.header, *map, std::move(line_info));
  } catch (const db::EngineError& e) {
    ctx_.ui->message("An error occurred while storing the data: " + e.description());
    result = -1;
  }
  set_running(false);
  // Refreshed after failures as well, so the list always shows what the database holds at this
  // point.
  refresh_file_list();
  return result;
}

void ImportPanel::store_log() {
  // Lines are written with CRLF endings.
  if (running_) return;
  import::store_log_to_file(log_->toPlainText().replace("\n", "\r\n").toStdString(), *ctx_.ui);
}

// Clearing first means that a missing or closed database leaves an empty list.
void ImportPanel::refresh_file_list() {
  files_->clear();
  db::Database* db = ctx_.database ? ctx_.database() : nullptr;
  if (db == nullptr || !db->is_open()) return;
  try {
    db::Recordset rs = db->open_recordset("SELECT SurveyFile FROM [Survey Data Files] ORDER BY ID",
                                          db::RecordsetKind::Snapshot);
    // File names are listed in ID order, trimmed of surrounding spaces.
    for (; !rs.eof(); rs.move_next()) files_->addItem(q(trim(rs.field_at(0).as_text())));
  } catch (const db::EngineError&) {
    // A database without the table shows an empty list; opening it reported the problem.
  }
}

}  // namespace veldar::app

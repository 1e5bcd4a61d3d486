/*
 * Edits a survey header in a modal dialog of tabbed pages, sharing its state with the caller
 * through ctx_: the header, its file path, the ready and out-of-date flags, the database and the
 * user-interaction object. The constructor builds every widget and then fills them from the
 * header. Later edits set both out-of-date flags unless loading_ is set. Leaving a tab checks that
 * tab's section. Saving checks every section, carries channel renames and set-up changes into an
 * open database, copies the form into the header, writes the header file and stores it in the
 * database. The dialog closes only through the two Return menu entries, because closeEvent and
 * reject ignore every other exit.
 */
#include "app/form_survey.hpp"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/form_define_channel.hpp"
#include "common/numbers.hpp"
#include "common/paths.hpp"
#include "common/text.hpp"
#include "survey/comment_file.hpp"
#include "survey/def_file.hpp"
#include "survey/header_file.hpp"
#include "survey/header_store.hpp"
#include "survey/rot_file.hpp"
#include "survey/threshold_file.hpp"
#include "survey/xyz_file.hpp"

namespace veldar::app {
namespace {

// Converts between std::string and QString; Qt treats the std::string side as UTF-8 in both
// directions.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }

// Pairs of description and pattern separated by '|'; select_em_file hands the whole string to
// FileChoice::filter.
constexpr const char* kScanFilter =
    "GDP Files (*.raw)|*.raw|AMIRA Files (*.tem)|*.tem|SIROTEM Files (*.sir)|*.sir|All files "
    "(*.*)|*.*";

// The section checked when a tab is left (empty: none).
const char* section_of(int tab) {
  // tab_changed passes the result to check_header_section. The Transmitter, Receiver and Comments
  // tabs fall through to the default and return an empty name.
  switch (tab) {
    case FormSurvey::kSurveyTab: return "Survey Info";
    case FormSurvey::kContractorTab: return "Contractor Info";
    case FormSurvey::kGeographicTab: return "Geographic Info";
    case FormSurvey::kThresholdTab: return "Threshold Info";
    case FormSurvey::kTopographyTab: return "Topo Info";
    default: return "";
  }
}

// Builds a combo box from fixed entries. A selected index of -1 leaves nothing chosen, so entry_of
// returns an empty string until the user or fill_form picks an entry.
QComboBox* list(const char* name, const std::vector<std::string>& entries, int selected) {
  auto* combo = new QComboBox;
  combo->setObjectName(name);
  for (const std::string& e : entries) combo->addItem(q(e));
  combo->setCurrentIndex(selected);
  return combo;
}

// Selects the entry equal to the text; leaves the list alone when there is none.
void show_entry(QComboBox* combo, const std::string& text) {
  // findText matches the whole text, case-sensitively, so an entry with different spacing or case
  // leaves the previous choice in place.
  const int at = combo->findText(q(text));
  if (at >= 0) combo->setCurrentIndex(at);
}

// A list with nothing chosen gives an empty string. return_to_veldar reads that as "no receiver
// model", and form_values stores it blank in the header form.
std::string entry_of(const QComboBox* combo) {
  return combo->currentIndex() < 0 ? std::string() : s(combo->currentText());
}

QPushButton* button(const QString& caption, const char* name) {
  auto* b = new QPushButton(caption);
  b->setObjectName(name);
  return b;
}

}  // namespace

// The order matters: widgets are built before set_mode and fill_form touch them, and loading_
// stays set throughout so filling the boxes is not counted as editing.
FormSurvey::FormSurvey(SurveyFormContext context, QWidget* parent)
    : QDialog(parent), ctx_(std::move(context)) {
  setObjectName("Form_survey");
  setWindowTitle("Survey Design Utility");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // edit_channel always runs the channel editor through this member. The default runs it as a
  // modal dialog, and the member can be replaced before the editor is opened.
  run_define_channel = [](FormDefineChannel& form) { form.exec(); };

  // 1. Loading: the lists, the scan frame hidden.
  loading_ = true;
  build();
  // The scan frame is an overlay that is shown only from the Scan EM File menu.
  scan_frame_->hide();
  // 2, 3. The mode follows whether a header was accepted.
  set_mode(!ctx_.flags->ready);
  // Only a new survey starts from a reset header; an existing survey shows the header as it
  // stands.
  if (new_survey_) survey::reset_header(*ctx_.header);
  fill_form(survey::header_form(*ctx_.header));
  // 4.
  switching_tab_ = true;
  tabs_->setCurrentIndex(kSurveyTab);
  switching_tab_ = false;
  previous_tab_ = kSurveyTab;
  // Only the database flag is cleared here. If the contact, cost code or contractor boxes received
  // non-empty text while loading, they set file_out_of_date, which stays set, so return_to_veldar
  // refuses to leave until the header is saved or the changes are cancelled.
  ctx_.flags->database_out_of_date = false;
  // From here on, text and list changes mark the header as changed.
  loading_ = false;
}

void FormSurvey::build() {
  auto* layout = new QVBoxLayout(this);
  auto* menus = new QMenuBar(this);
  layout->setMenuBar(menus);
  QMenu* file = menus->addMenu("&File");
  file->setObjectName("menu_file");
  read_header_ = file->addAction("&Read Existing Header");
  create_header_ = file->addAction("&Create New Header");
  save_header_ = file->addAction("&Save Current Header");
  // Scan EM File is a top-level menu-bar action with no submenu. It only shows the overlay frame.
  scan_menu_ = menus->addAction("&Scan EM File");
  QAction* back = menus->addAction("&Return to Veldar");
  QAction* cancel = menus->addAction("&Cancel Changes and return to Veldar");
  connect(read_header_, &QAction::triggered, this, [this] { read_existing_header(); });
  connect(create_header_, &QAction::triggered, this, [this] { create_new_header(); });
  connect(save_header_, &QAction::triggered, this, [this] { save_current_header(); });
  connect(scan_menu_, &QAction::triggered, this, [this] { show_scan_frame(); });
  connect(back, &QAction::triggered, this, [this] { return_to_veldar(); });
  connect(cancel, &QAction::triggered, this, [this] { cancel_changes(); });

  tabs_ = new QTabWidget;
  tabs_->setObjectName("SSTab_survey");
  tabs_->addTab(build_survey_tab(), "Survey");
  tabs_->addTab(build_contractor_tab(), "Contractor");
  tabs_->addTab(build_transmitter_tab(), "Transmitter");
  tabs_->addTab(build_receiver_tab(), "Receiver and Channels");
  tabs_->addTab(build_geographic_tab(), "Geographic");
  tabs_->addTab(build_threshold_tab(), "Thresholds");
  tabs_->addTab(build_topography_tab(), "Topography");
  tabs_->addTab(build_comments_tab(), "Comments");
  layout->addWidget(tabs_);
  // The connection is made after all tabs have been added, so the currentChanged signals sent
  // while tabs are added do not run section checks.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { tab_changed(index); });
  // The scan frame is a child of the dialog outside the layout, so show_scan_frame can lay it over
  // everything.
  build_scan_frame();
  resize(920, 600);
}

// A max_length of 0 or less leaves the QLineEdit default limit.
QLineEdit* FormSurvey::text_box(const char* name, int max_length, bool always_marks) {
  auto* edit = new QLineEdit;
  edit->setObjectName(name);
  if (max_length > 0) edit->setMaxLength(max_length);
  // Every box created here sets both out-of-date flags on a change made outside loading. Boxes
  // created with always_marks set them during loading too.
  connect(edit, &QLineEdit::textChanged, this, [this, always_marks] {
    // The cost code, contractor and contact boxes mark the header even while it is loaded, so a
    // form opened on an existing survey is left by saving or cancelling.
    if (!loading_ || always_marks) {
      ctx_.flags->file_out_of_date = true;
      ctx_.flags->database_out_of_date = true;
    }
  });
  return edit;
}

QWidget* FormSurvey::build_survey_tab() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  name_ = text_box("Text_surveyname", 64);
  form->addRow("Project Name", name_);
  contact_ = text_box("Text_surveycontact", 64, true);
  form->addRow("Contact Person", contact_);
  report_ = text_box("Text_surveyreportnumber", 64);
  form->addRow("Report Number", report_);
  cost_code_ = text_box("Text_surveycostcode", 16, true);
  form->addRow("Cost Code", cost_code_);
  cost_ = text_box("Text_surveycost", 0);
  form->addRow("Survey Cost", cost_);
  start_ = text_box("Text_surveystart", 0);
  form->addRow("Survey Start Date", start_);
  finish_ = text_box("Text_surveyfinish", 0);
  form->addRow("Survey Finish Date", finish_);
  days_ = text_box("Text_surveydays", 0);
  form->addRow("Production days", days_);
  production_cost_ = text_box("Text_surveyproductioncost", 0);
  form->addRow("Nominal production cost ($/day)", production_cost_);
  production_rate_ = text_box("Text_surveyproductionrate", 0);
  form->addRow("Average Production rate (km/day)", production_rate_);
  powerline_ = text_box("Text_Powerline_Filter_Freq", 0);
  form->addRow("Powerline Filter Freq", powerline_);
  return page;
}

QWidget* FormSurvey::build_contractor_tab() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  contractor_ = text_box("Text_surveycontractor", 64, true);
  form->addRow("Contractor", contractor_);
  operator_ = text_box("Text_surveyoperator", 64);
  form->addRow("Operator Name", operator_);
  job_ = text_box("Text_surveyjobnumber", 10);
  form->addRow("Job Number", job_);
  auto* waveform = new QGroupBox("Transmitter waveform");
  auto* wave = new QFormLayout(waveform);
  duty_ = text_box("Text_SurveyDutyCycle", 0);
  wave->addRow("Duty Cycle (%)", duty_);
  turn_on_ = text_box("Text_SurveyTurnon", 0);
  wave->addRow("Turnon ramp time (ms)", turn_on_);
  turn_off_ = text_box("Text_SurveyTurnoff", 0);
  wave->addRow("Turnoff ramp time (ms)", turn_off_);
  form->addRow(waveform);
  return page;
}

QWidget* FormSurvey::build_transmitter_tab() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  tx_model_ = text_box("Text_surveytxmodel", 32);
  form->addRow("Tx Model", tx_model_);
  tx_serial_ = text_box("Text_surveytxserial", 32);
  form->addRow("Tx Serial Number", tx_serial_);
  generator_ = text_box("Text_surveygenerator", 16);
  form->addRow("Generator Model", generator_);
  return page;
}

QWidget* FormSurvey::build_receiver_tab() {
  auto* page = new QWidget;
  auto* layout = new QHBoxLayout(page);
  auto* left = new QFormLayout;
  // The receiver model starts with nothing chosen; fill_form selects the header's model if the
  // list has it.
  rx_model_ = list("Combo_surveyrxmodel", survey::receiver_model_entries(), -1);
  left->addRow("Receiver Model", rx_model_);
  rx_serial_ = text_box("Text_surveyrxserial", 32);
  left->addRow("Rx Serial Number", rx_serial_);
  rx_array_ = list("Combo_SurveyRxArray",
                   {"In Loop", "Fixed Loop", "Moving Loop", "LOTEM", "Coincident Loop",
                    "Downhole"},
                   -1);
  left->addRow("Array Type", rx_array_);
  layout->addLayout(left);
  // Programmatic and user changes both mark the header, except while loading.
  for (QComboBox* combo : {rx_model_, rx_array_}) {
    connect(combo, &QComboBox::currentIndexChanged, this, [this] {
      if (!loading_) mark_changed();
    });
  }
  // activated is sent only for a user's choice, so prompting for a user-defined model never
  // happens when fill_form or a cancel sets the index.
  connect(rx_model_, &QComboBox::activated, this, [this](int index) { choose_receiver_model(index); });

  auto* channels = new QGroupBox("Channels to Create In Database");
  auto* column = new QVBoxLayout(channels);
  // One row per channel slot: row r shows slot r + 1. Grid rows are 0-based and slots are 1-based
  // throughout.
  channel_grid_ = new QTableWidget(survey::kMaxChannels, 2);
  channel_grid_->setObjectName("Grid_database_channel");
  channel_grid_->setHorizontalHeaderLabels({"", "Channel Name"});
  channel_grid_->verticalHeader()->hide();
  // The grid is read-only; channels change only through FormDefineChannel, the scan frame,
  // definition files or deletion.
  channel_grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  channel_grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  channel_grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  channel_grid_->horizontalHeader()->setStretchLastSection(true);
  channel_grid_->setColumnWidth(0, 36);
  channel_grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  column->addWidget(channel_grid_);
  auto* buttons = new QHBoxLayout;
  QPushButton* add = button("Add a New Channel", "Command_addchannel");
  delete_channel_ = button("Delete Current Channel", "Command_deletechannel");
  buttons->addWidget(add);
  buttons->addWidget(delete_channel_);
  column->addLayout(buttons);
  auto* files = new QHBoxLayout;
  QPushButton* store = button("Store Definitions", "Command_storedefinitions");
  QPushButton* read = button("Read Definitions", "Command_readdefinitions");
  files->addWidget(store);
  files->addWidget(read);
  column->addLayout(files);
  layout->addWidget(channels, 1);

  connect(add, &QPushButton::clicked, this, [this] { add_new_channel(); });
  connect(delete_channel_, &QPushButton::clicked, this, [this] { delete_current_channel(); });
  connect(store, &QPushButton::clicked, this, [this] { store_definitions(); });
  connect(read, &QPushButton::clicked, this, [this] { read_definitions(); });
  // With no current row Qt passes -1, which makes current_channel_ 0. delete_current_channel
  // rejects that with a beep.
  connect(channel_grid_, &QTableWidget::currentCellChanged, this,
          [this](int row) { current_channel_ = row + 1; });
  connect(channel_grid_, &QTableWidget::cellDoubleClicked, this,
          [this](int row) { edit_channel(row + 1); });
  connect(channel_grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // rowAt gives -1 below the last row, and no menu is shown there.
    const int row = channel_grid_->rowAt(at.y());
    if (row < 0) return;
    // The clicked row becomes current first, so Delete acts on it and not on an earlier selection.
    select_channel_row(row + 1);
    QMenu menu(this);
    QAction* edit = menu.addAction("Edit");
    edit->setEnabled(survey::can_edit_slot(channels_, row + 1));
    QAction* remove = menu.addAction("Delete");
    // Delete is offered only for a defined slot, and only in new-survey mode, where set_mode keeps
    // the Delete button visible.
    remove->setEnabled(channels_[static_cast<std::size_t>(row)].defined() &&
                       delete_channel_->isVisible());
    QAction* chosen = menu.exec(channel_grid_->viewport()->mapToGlobal(at));
    // menu.exec returns null when the menu is dismissed, so neither branch runs.
    if (chosen == edit) edit_channel(row + 1);
    if (chosen == remove) delete_current_channel();
  });
  return page;
}

QWidget* FormSurvey::build_geographic_tab() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* grid = new QGridLayout;
  auto add_row = [&](int row, int col, const QString& caption, QWidget* w) {
    grid->addWidget(new QLabel(caption), row, col * 2);
    grid->addWidget(w, row, col * 2 + 1);
  };
  map_sheets_ = text_box("Text_surveymapsheets", 20);
  add_row(0, 0, "1:250K map sheets", map_sheets_);
  // The projection and datum lists open on their second entry, and the hemisphere and spheroid
  // lists on their first, until fill_form shows the header's values.
  projection_ = list("Combo_mapprojection", survey::projection_entries(), 1);
  add_row(1, 0, "Map Projection", projection_);
  hemisphere_ = list("Combo_hemisphere", survey::hemisphere_entries(), 0);
  add_row(2, 0, "Hemisphere", hemisphere_);
  datum_ = list("Combo_mapdatum", survey::datum_entries(), 1);
  add_row(3, 0, "Datum", datum_);
  spheroid_ = list("Combo_surveyspheroid", survey::spheroid_entries(), 0);
  add_row(4, 0, "Spheroid", spheroid_);
  zone_ = text_box("zone", 0);
  add_row(5, 0, "Zone Number", zone_);
  amgx_ = text_box("amgx", 0);
  add_row(0, 1, "Map easting origin", amgx_);
  amgy_ = text_box("amgy", 0);
  add_row(1, 1, "Map northing origin", amgy_);
  localx_ = text_box("localx", 0);
  add_row(2, 1, "Local grid easting origin", localx_);
  localy_ = text_box("localy", 0);
  add_row(3, 1, "Local grid northing origin", localy_);
  azimuth_ = text_box("azimuth", 0);
  add_row(4, 1, "Local grid azimuth \n(degrees clockwise from grid north)", azimuth_);
  layout->addLayout(grid);
  // As on the receiver tab, a list change outside loading marks the header.
  for (QComboBox* combo : {projection_, hemisphere_, datum_, spheroid_}) {
    connect(combo, &QComboBox::currentIndexChanged, this, [this] {
      if (!loading_) mark_changed();
    });
  }
  auto* buttons = new QHBoxLayout;
  QPushButton* store = button("Store in File", "Command_storetransform");
  QPushButton* read = button("Read from File", "Command_readtransform");
  buttons->addStretch(1);
  buttons->addWidget(store);
  buttons->addWidget(read);
  layout->addLayout(buttons);
  layout->addStretch(1);
  connect(store, &QPushButton::clicked, this, [this] { store_transform(); });
  connect(read, &QPushButton::clicked, this, [this] { read_transform(); });
  return page;
}

QWidget* FormSurvey::build_threshold_tab() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* form = new QFormLayout;
  // The box limit comes from the header's mask description field width, so typed text fits the
  // stored field.
  mask_description_ = text_box("Text_maskdescription", static_cast<int>(survey::width::kMaskDescription));
  form->addRow("Mask Description", mask_description_);
  for (std::size_t i = 0; i < thresholds_.size(); ++i) {
    thresholds_[i] = text_box(("Text_threshold" + std::to_string(i)).c_str(), 0);
    // Besides the general mark made by text_box, an edit here sets thresholds_changed_.
    // tab_changed then refuses to leave this tab until the thresholds are stored, or replaced by a
    // null, default or file set.
    connect(thresholds_[i], &QLineEdit::textChanged, this, [this] {
      if (!loading_) thresholds_changed_ = true;
    });
    form->addRow(survey::kFormThresholdLabels[i], thresholds_[i]);
  }
  layout->addLayout(form);
  auto* buttons = new QGridLayout;
  // These three buttons follow the survey mode in set_mode. The Store button is not among them, so
  // it stays enabled while the boxes themselves are disabled.
  threshold_buttons_ = {button("Set Thresholds to Null", "Command_thresholdsnull"),
                        button("Set Thresholds to Default", "Command_thresholdsdefault"),
                        button("Read Thresholds From File", "Command_readthresholds")};
  QPushButton* store = button("Store Thresholds In File", "Command_storethresholds");
  buttons->addWidget(threshold_buttons_[0], 0, 0);
  buttons->addWidget(threshold_buttons_[1], 0, 1);
  buttons->addWidget(threshold_buttons_[2], 1, 0);
  buttons->addWidget(store, 1, 1);
  layout->addLayout(buttons);
  layout->addStretch(1);
  connect(threshold_buttons_[0], &QPushButton::clicked, this, [this] { set_thresholds_null(); });
  connect(threshold_buttons_[1], &QPushButton::clicked, this, [this] { set_thresholds_default(); });
  connect(threshold_buttons_[2], &QPushButton::clicked, this, [this] { read_thresholds(); });
  connect(store, &QPushButton::clicked, this, [this] { store_thresholds(); });
  return page;
}

QWidget* FormSurvey::build_topography_tab() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* form = new QFormLayout;
  elevation_ = text_box("Text_surveyelevation", 0);
  form->addRow("Elevation datum (m)", elevation_);
  topo_comment_ = text_box("Text_surveytopocomment", 64);
  form->addRow("Comment Line", topo_comment_);
  layout->addLayout(form);
  auto* note = new QLabel(
      "The coordinates of the topography file must be in the same local coordinate system as "
      "the EM data.");
  note->setObjectName("Label_toponote");
  note->setWordWrap(true);
  layout->addWidget(note);
  // The grid starts with a single row; refresh_topography_grid sizes it to the points.
  topo_grid_ = new QTableWidget(1, 4);
  topo_grid_->setObjectName("Grid_topo");
  topo_grid_->setHorizontalHeaderLabels({"N", "Local Easting", "Local Northing", "Elevation"});
  topo_grid_->verticalHeader()->hide();
  topo_grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  topo_grid_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(topo_grid_, 1);
  QPushButton* select = button("Select XYZ file", "Command_selectxyz");
  layout->addWidget(select, 0, Qt::AlignRight);
  connect(select, &QPushButton::clicked, this, [this] { select_xyz_file(); });
  return page;
}

QWidget* FormSurvey::build_comments_tab() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  comments_ = new QPlainTextEdit;
  comments_->setObjectName("Text_surveycomments");
  // This box marks the header without checking loading_, so any fill or load that changes its text
  // sets both flags.
  connect(comments_, &QPlainTextEdit::textChanged, this, [this] {
    ctx_.flags->file_out_of_date = true;
    ctx_.flags->database_out_of_date = true;
  });
  layout->addWidget(comments_, 1);
  auto* buttons = new QHBoxLayout;
  QPushButton* load = button("Load Text File", "Command_loadtext");
  QPushButton* clear = button("Clear Text", "Command_cleartext");
  buttons->addStretch(1);
  buttons->addWidget(load);
  buttons->addWidget(clear);
  layout->addLayout(buttons);
  connect(load, &QPushButton::clicked, this, [this] { load_text_file(); });
  connect(clear, &QPushButton::clicked, this, [this] { clear_text(); });
  return page;
}

void FormSurvey::build_scan_frame() {
  scan_frame_ = new QFrame(this);
  scan_frame_->setObjectName("Frame_scan");
  scan_frame_->setFrameShape(QFrame::Panel);
  scan_frame_->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(scan_frame_);
  select_em_file_ = button("Select EM Data File", "Command_selectEMfile");
  // Without a scan function in the context, the frame can be opened but cannot scan. The tooltip
  // says where scanning comes from.
  if (!ctx_.scan) {
    select_em_file_->setEnabled(false);
    select_em_file_->setToolTip("Scanning receiver files comes with the import of EM data");
  }
  layout->addWidget(select_em_file_, 0, Qt::AlignLeft);
  scan_log_ = new QPlainTextEdit;
  scan_log_->setObjectName("Text_EMscan");
  scan_log_->setReadOnly(true);
  layout->addWidget(scan_log_, 1);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("Number of input channels"));
  scan_count_ = new QLineEdit;
  scan_count_->setObjectName("Text_numchan");
  scan_count_->setReadOnly(true);
  scan_count_->setMaximumWidth(60);
  row->addWidget(scan_count_);
  scan_channels_ = new QComboBox;
  scan_channels_->setObjectName("Combo_scanchan");
  row->addWidget(new QLabel("Input channel"));
  row->addWidget(scan_channels_, 1);
  QPushButton* add = button("Add as New Channel", "Command_addscanchan");
  row->addWidget(add);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  QPushButton* done = button("Done", "Command_scandone");
  QPushButton* cancel = button("Cancel", "Command_scancancel");
  buttons->addWidget(done);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(select_em_file_, &QPushButton::clicked, this, [this] { select_em_file(); });
  connect(add, &QPushButton::clicked, this, [this] { add_scanned_channel(); });
  connect(done, &QPushButton::clicked, this, [this] { scan_done(); });
  connect(cancel, &QPushButton::clicked, this, [this] { scan_cancel(); });
}

// For an existing survey (new_survey false), reading or creating a header, editing thresholds and
// deleting channels are all disabled. Saving stays enabled in both modes.
void FormSurvey::set_mode(bool new_survey) {
  new_survey_ = new_survey;
  // Thresholds of an existing survey are edited on the thresholds panel.
  read_header_->setEnabled(new_survey);
  create_header_->setEnabled(new_survey);
  for (QPushButton* b : threshold_buttons_) b->setEnabled(new_survey);
  mask_description_->setEnabled(new_survey);
  for (QLineEdit* box : thresholds_) box->setEnabled(new_survey);
  // The context menu also checks this button's visibility, so deletion is blocked both ways in
  // existing-survey mode.
  delete_channel_->setVisible(new_survey);
  save_header_->setEnabled(true);
}

void FormSurvey::mark_changed() {
  ctx_.flags->file_out_of_date = true;
  ctx_.flags->database_out_of_date = true;
}

// loading_ is saved and restored rather than cleared, so a caller that already set it keeps it
// after the call.
void FormSurvey::fill_form(const survey::HeaderForm& f) {
  const bool was_loading = loading_;
  loading_ = true;
  // hidden_ keeps every header field that has no widget; form_values starts from it, so those
  // fields survive a round trip unchanged.
  hidden_ = f;
  name_->setText(q(f.survey_name));
  contact_->setText(q(f.contact));
  report_->setText(q(f.report_number));
  cost_code_->setText(q(f.cost_code));
  cost_->setText(q(f.survey_cost));
  start_->setText(q(f.start_date));
  finish_->setText(q(f.finish_date));
  days_->setText(q(f.production_days));
  production_cost_->setText(q(f.production_cost));
  production_rate_->setText(q(f.production_rate));
  powerline_->setText(q(f.powerline_filter));
  contractor_->setText(q(f.contractor));
  operator_->setText(q(f.operator_name));
  job_->setText(q(f.job_number));
  duty_->setText(q(f.duty_cycle));
  turn_on_->setText(q(f.turn_on));
  turn_off_->setText(q(f.turn_off));
  tx_model_->setText(q(f.tx_model));
  tx_serial_->setText(q(f.tx_serial));
  generator_->setText(q(f.generator_model));
  // A blank model clears the list. A model name not in the list also gives index -1 from findText,
  // so the list shows nothing in both cases.
  rx_model_->setCurrentIndex(trim(f.rx_model).empty() ? -1 : rx_model_->findText(q(f.rx_model)));
  // Remembered so that cancelling the user-defined model prompt can put the list back.
  previous_rx_model_ = rx_model_->currentIndex();
  rx_serial_->setText(q(f.rx_serial));
  // The array type is trimmed before matching; the receiver model above is matched as stored.
  rx_array_->setCurrentIndex(rx_array_->findText(q(trim(f.rx_array))));
  // channels_ is the form's working copy. The header's own slots change only through
  // carry_channels_into_database and the save.
  channels_ = f.channels;
  map_sheets_->setText(q(f.map_sheets));
  show_entry(projection_, f.projection);
  show_entry(hemisphere_, f.hemisphere);
  show_entry(datum_, f.datum);
  show_entry(spheroid_, f.spheroid);
  zone_->setText(q(f.zone));
  amgx_->setText(q(f.map_x_origin));
  amgy_->setText(q(f.map_y_origin));
  localx_->setText(q(f.local_x_origin));
  localy_->setText(q(f.local_y_origin));
  azimuth_->setText(q(f.azimuth));
  show_thresholds(f.thresholds, f.mask_description);
  elevation_->setText(q(f.survey_elevation));
  topo_comment_->setText(q(f.topo_comment));
  topo_ = f.elevations;
  comments_->setPlainText(q(f.comments));
  // Both grids are redrawn from the copies taken above.
  refresh_channel_grid();
  refresh_topography_grid();
  loading_ = was_loading;
}

// Keeping loading_ set stops the threshold boxes from setting thresholds_changed_ or marking the
// header. The button handlers that call this mark the header themselves.
void FormSurvey::show_thresholds(const std::array<std::string, 4>& boxes,
                                 const std::string& description) {
  const bool was_loading = loading_;
  loading_ = true;
  mask_description_->setText(q(description));
  for (std::size_t i = 0; i < boxes.size(); ++i) thresholds_[i]->setText(q(boxes[i]));
  loading_ = was_loading;
}

survey::HeaderForm FormSurvey::form_values() const {
  // Fields with no widget come from hidden_. These include the user-defined receiver model and the
  // mask file name kept by the threshold buttons.
  survey::HeaderForm f = hidden_;
  f.survey_name = s(name_->text());
  f.contact = s(contact_->text());
  f.report_number = s(report_->text());
  f.cost_code = s(cost_code_->text());
  f.survey_cost = s(cost_->text());
  f.start_date = s(start_->text());
  f.finish_date = s(finish_->text());
  f.production_days = s(days_->text());
  f.production_cost = s(production_cost_->text());
  f.production_rate = s(production_rate_->text());
  f.powerline_filter = s(powerline_->text());
  f.contractor = s(contractor_->text());
  f.operator_name = s(operator_->text());
  f.job_number = s(job_->text());
  f.duty_cycle = s(duty_->text());
  f.turn_on = s(turn_on_->text());
  f.turn_off = s(turn_off_->text());
  f.tx_model = s(tx_model_->text());
  f.tx_serial = s(tx_serial_->text());
  f.generator_model = s(generator_->text());
  f.rx_model = entry_of(rx_model_);
  f.rx_serial = s(rx_serial_->text());
  f.rx_array = entry_of(rx_array_);
  f.channels = channels_;
  // The scan findings travel with the form, so a save knows whether an EM file was scanned and how
  // many input channels it had.
  f.scanned_channel_count = scanned_ ? static_cast<int>(scanned_->channels.size()) : 0;
  f.scanned_channels_shown = scanned_.has_value();
  f.map_sheets = s(map_sheets_->text());
  f.projection = entry_of(projection_);
  f.hemisphere = entry_of(hemisphere_);
  f.datum = entry_of(datum_);
  f.spheroid = entry_of(spheroid_);
  f.zone = s(zone_->text());
  f.map_x_origin = s(amgx_->text());
  f.map_y_origin = s(amgy_->text());
  f.local_x_origin = s(localx_->text());
  f.local_y_origin = s(localy_->text());
  f.azimuth = s(azimuth_->text());
  f.mask_description = s(mask_description_->text());
  for (std::size_t i = 0; i < thresholds_.size(); ++i) f.thresholds[i] = s(thresholds_[i]->text());
  f.survey_elevation = s(elevation_->text());
  f.topo_comment = s(topo_comment_->text());
  f.elevations = topo_;
  f.comments = s(comments_->toPlainText());
  // The comments box shows line feeds; the header keeps carriage return + line feed.
  std::string crlf;
  // Each line feed gets a carriage return in front of it: "a\nb" becomes "a\r\nb".
  for (char c : f.comments) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  f.comments = crlf;
  return f;
}

int FormSurvey::current_tab() const { return tabs_->currentIndex(); }

// Changing the tab runs tab_changed at once. When a check fails it bounces back to the old tab,
// and this returns false.
bool FormSurvey::select_tab(int index) {
  tabs_->setCurrentIndex(index);
  return tabs_->currentIndex() == index;
}

// currentChanged gives only the new index, so previous_tab_ records which tab is being left.
void FormSurvey::tab_changed(int index) {
  if (switching_tab_) return;
  const int left = previous_tab_;
  // The section of the tab being left is checked against what the form now shows. Tabs without a
  // section pass an empty name.
  std::string message = check_header_section(section_of(left), form_values(), ctx_.flags->ready,
                                             *ctx_.ui);
  // A section that passes its check still cannot be left with unstored threshold edits.
  if (message.empty() && left == kThresholdTab && thresholds_changed_) {
    message = "You must store thresholds before continuing";
  }
  if (!message.empty()) {
    ctx_.ui->message(message);
    // The guard keeps the switch back from running a second check.
    switching_tab_ = true;
    tabs_->setCurrentIndex(left);
    switching_tab_ = false;
    return;
  }
  previous_tab_ = index;
}

// isVisibleTo(this) reports the frame's own shown state even when the dialog is not yet on screen.
bool FormSurvey::scan_frame_shown() const { return scan_frame_->isVisibleTo(this); }

// --- menus ------------------------------------------------------------------------------------

void FormSurvey::read_existing_header() {
  // Nothing changes when the file choice is cancelled.
  const std::optional<std::string> path = survey::choose_header_file_to_read(*ctx_.ui);
  if (!path) return;
  // The previous header's windows and frequency no longer apply.
  ctx_.header->base_frequency = 0.0f;
  // A non-zero return means the read failed; the form keeps what it showed.
  if (survey::read_header_file(*path, *ctx_.header, *ctx_.header_path, *ctx_.ui) != 0) return;
  loading_ = true;
  fill_form(survey::header_form(*ctx_.header));
  loading_ = false;
  // The newly read thresholds count as stored, so the thresholds tab can be left.
  thresholds_changed_ = false;
  save_header_->setEnabled(true);
  // The form returns to the first tab without checking the section shown before the read.
  switching_tab_ = true;
  tabs_->setCurrentIndex(kSurveyTab);
  switching_tab_ = false;
  previous_tab_ = kSurveyTab;
}

// The shared header is reset at once, with no prompt. Cancelling afterwards clears the flags but
// does not bring the old header back.
void FormSurvey::create_new_header() {
  survey::reset_header(*ctx_.header);
  loading_ = true;
  fill_form(survey::header_form(*ctx_.header));
  loading_ = false;
  thresholds_changed_ = false;
  save_header_->setEnabled(true);
  switching_tab_ = true;
  tabs_->setCurrentIndex(kSurveyTab);
  switching_tab_ = false;
  previous_tab_ = kSurveyTab;
}

// Runs before the header file is written. Any false return stops the save, with the header file
// and header fields not yet touched.
bool FormSurvey::carry_channels_into_database(const survey::HeaderForm& form) {
  db::Database& db = *ctx_.database;
  survey::ChannelSlots& stored = ctx_.header->channels;
  // Renamed channels first: their readings and windows follow the new name.
  bool renamed = false;
  // The second pass runs only if the first renamed a channel. Names already carried over then
  // compare equal and are skipped.
  for (int pass = 0; pass < 2 && (pass == 0 || renamed); ++pass) {
    for (std::size_t i = 0; i < stored.size(); ++i) {
      // Both loops stop at the first undefined stored slot, so slots after a gap are not visited.
      if (!stored[i].defined()) break;
      const std::string from = trim(stored[i].name);
      const std::string to = trim(form.channels[i].name);
      // A slot whose form name is blank keeps its stored name.
      if (from == to || to.empty()) continue;
      if (!ctx_.rename_channel) {
        ctx_.ui->message("The channel " + from + " cannot be renamed to " + to +
                         " in the open database");
        return false;
      }
      // Renames done earlier in this call remain in both the database and stored when a later
      // rename fails.
      if (!ctx_.rename_channel(from, to)) return false;
      stored[i].name = to;
      renamed = true;
    }
  }
  if (renamed && ctx_.channels_changed) ctx_.channels_changed();
  // Then the set-up of every stored channel that changed.
  try {
    // All set-up updates are committed together by commit(). An EngineError skips the commit,
    // shows a message and stops the save.
    db::Transaction transaction(db);
    for (std::size_t i = 0; i < stored.size(); ++i) {
      if (!stored[i].defined()) break;
      survey::ChannelDefinition now = form.channels[i];
      survey::normalise_channel(now);
      survey::ChannelDefinition was = stored[i];
      // Name and units are copied over before comparing, so only set-up fields decide whether to
      // update. A slot that differs only in name (handled above) or units writes no row.
      was.name = now.name;
      was.units = now.units;
      if (now == was) continue;
      // The row is found by the trimmed new name, which is the stored name after the renames
      // above.
      db.execute(
          "UPDATE [Antenna Data Table] SET SurveyAntDevice = ?, SurveyAntComponent = ?, "
          "SurveyAntSide = ?, SurveyAntArea = ?, SurveyAntGain = ?, SurveyAntOffsetX = ?, "
          "SurveyAntOffsetY = ?, SurveyAntDelay = ?, SurveyAntAliasDelay = ?, "
          "SurveyAntTxSideX = ?, SurveyAntTxSideY = ?, SurveyAntTxTurns = ?, "
          "SurveyAntTxFreq = ?, SurveyAntTxDelay = ? WHERE SurveyAntName = ?",
          {db::Value(blank_to_space(now.device)), db::Value(blank_to_space(now.component)),
           db::Value(now.side), db::Value(now.area), db::Value(now.gain),
           db::Value(now.offset_x), db::Value(now.offset_y), db::Value(now.antenna_delay),
           db::Value(now.alias_delay), db::Value(now.tx_side_x), db::Value(now.tx_side_y),
           db::Value(static_cast<long long>(now.tx_turns)), db::Value(now.tx_frequency),
           db::Value(now.tx_delay), db::Value(trim(now.name))});
      // Tells the caller that the database changed.
      if (ctx_.changes_pending != nullptr) *ctx_.changes_pending = true;
    }
    transaction.commit();
  } catch (const db::EngineError& e) {
    ctx_.ui->message("An error occurred while updating the channel definitions: " +
                     e.description());
    return false;
  }
  return true;
}

bool FormSurvey::save_current_header() {
  const survey::HeaderForm f = form_values();
  // The sections are checked in this order; the first message stops the save, and nothing has been
  // written at that point.
  for (const char* section : {"Receiver Info", "Survey Info", "Contractor Info", "Topo Info",
                              "Threshold Info", "Geographic Info"}) {
    const std::string message = check_header_section(section, f, ctx_.flags->ready, *ctx_.ui);
    if (!message.empty()) {
      ctx_.ui->message(message);
      return false;
    }
  }
  const bool database_open = ctx_.database != nullptr && ctx_.database->is_open();
  // Channel renames and set-up changes reach the database before the file is written, so a
  // database failure leaves the file unwritten.
  if (database_open && !carry_channels_into_database(f)) return false;
  // Every edit sets the database flag, so the header takes the form's values only when something
  // was edited since the last save or load.
  if (ctx_.flags->database_out_of_date) survey::apply_header_form(f, *ctx_.header);
  survey::HeaderWriteRequest request;
  // Always through the dialog: the file just read may be a template shared by several surveys.
  request.ask = true;
  request.database_path = ctx_.database_path;
  // An EM file picked in the scan frame goes into the header write request.
  request.scanned_file = scanned_file_;
  // Line headers are added only when a database is open.
  if (database_open) request.line_headers = survey::load_line_headers(*ctx_.database);
  // A non-zero return means the file was not written. The database flag stays set, so the next
  // save applies the form again.
  if (survey::write_header_file(*ctx_.header, *ctx_.flags, *ctx_.header_path, request,
                                *ctx_.ui) != 0) {
    return false;
  }
  // The header is stored in the database only when something changed; store_header reports through
  // pending whether it left changes pending.
  if (database_open && ctx_.flags->database_out_of_date) {
    bool pending = false;
    try {
      survey::store_header(*ctx_.database, *ctx_.header, *ctx_.flags, ctx_.display_coordinate,
                           pending);
    } catch (const db::EngineError& e) {
      ctx_.ui->message("An error occurred while storing the survey header: " + e.description());
      return false;
    }
    if (ctx_.changes_pending != nullptr && pending) *ctx_.changes_pending = true;
  }
  // Cleared after a successful file write, even when no database is open.
  ctx_.flags->database_out_of_date = false;
  // The store may have compacted the slots; the form shows what the header now holds.
  channels_ = ctx_.header->channels;
  // The header's threshold file name, as stored, becomes the one the form carries.
  hidden_.mask_file_name = ctx_.header->thresholds.file_name;
  refresh_channel_grid();
  return true;
}

bool FormSurvey::return_to_veldar() {
  // A receiver model must be chosen; blanks count as none.
  if (trim(entry_of(rx_model_)).empty()) {
    ctx_.ui->message("You must select a receiver type before continuing");
    return false;
  }
  // Leaving requires a saved header: no unsaved edits, and for a survey that was never accepted, a
  // header file path.
  if (ctx_.flags->file_out_of_date || (ctx_.header_path->empty() && !ctx_.flags->ready)) {
    ctx_.ui->message("You must store header file before continuing");
    return false;
  }
  // Marks the header as accepted, so the next FormSurvey opens in existing-survey mode.
  ctx_.flags->ready = true;
  leaving_ = true;
  accept();
  return true;
}

void FormSurvey::cancel_changes() {
  // Only the flags are cleared. Changes already made to *ctx_.header by a save or by the File menu
  // read or reset stay in it.
  ctx_.flags->file_out_of_date = false;
  ctx_.flags->database_out_of_date = false;
  leaving_ = true;
  QDialog::reject();
}

// The title-bar close does nothing until a Return menu entry has set leaving_.
void FormSurvey::closeEvent(QCloseEvent* event) {
  // The menus are the only way out.
  if (leaving_) {
    QDialog::closeEvent(event);
  } else {
    event->ignore();
  }
}

// Escape and other paths to reject are ignored unless leaving_ is set; cancel_changes calls the
// base reject itself.
void FormSurvey::reject() {
  if (leaving_) QDialog::reject();
}

// --- scan frame ---------------------------------------------------------------------------------

void FormSurvey::show_scan_frame() {
  // The frame is sized to the whole dialog when shown and raised above the tabs, so it covers them
  // until Done or Cancel.
  scan_frame_->setGeometry(0, 0, width(), height());
  scan_frame_->show();
  scan_frame_->raise();
}

void FormSurvey::select_em_file() {
  // Without a scan function there is nothing to run; the button is also disabled in that case.
  if (!ctx_.scan) return;
  FileChoice choice;
  choice.filter = kScanFilter;
  choice.title = "Select EM Data File";
  const std::optional<std::string> path = ctx_.ui->choose_open_file(choice);
  // A cancelled or blank choice leaves the log and earlier findings as they were.
  if (!path || trim(*path).empty()) return;
  scan_log_->clear();
  // While the scan runs, every line logged through the user-interaction object is appended to the
  // scan log and scrolled into view.
  LogRedirect host(*ctx_.ui, [this](const std::string& line) {
    scan_log_->appendPlainText(q(line));
    scan_log_->moveCursor(QTextCursor::End);
  });
  std::optional<ScanFindings> found = ctx_.scan(*path, host);
  // A failed scan keeps the findings and file of any earlier scan.
  if (!found) return;
  scanned_ = std::move(found);
  scanned_file_ = *path;
  scan_channels_->clear();
  for (const import::InputChannel& c : scanned_->channels) scan_channels_->addItem(q(c.name));
  // The list shows its first input channel as the one "Add as New Channel" takes.
  scan_channels_->setCurrentIndex(scan_channels_->count() > 0 ? 0 : -1);
  scan_count_->setText(QString::number(scanned_->channels.size()));
}

// Copies the scanned waveform, operator, job and dates into the form. The copies go through the
// normal boxes, so they mark the header. Without findings, Done only hides the frame.
void FormSurvey::scan_done() {
  if (scanned_) {
    const ScanFindings& found = *scanned_;
    // Turn-on and turn-off times replace the boxes only when positive, and the duty cycle only
    // when the scan found one. Operator and job are always overwritten, even with empty text.
    if (found.duty_cycle) duty_->setText(q(format_general(*found.duty_cycle)));
    if (found.turn_on > 0.0f) turn_on_->setText(q(format_general(found.turn_on)));
    if (found.turn_off > 0.0f) turn_off_->setText(q(format_general(found.turn_off)));
    operator_->setText(q(found.operator_name));
    job_->setText(q(found.job_number));
    const DateTime today = now_local();
    // A date the scan did not find falls back to today's date.
    start_->setText(q(format_dd_mm_yyyy(found.start_date.empty() ? today : found.start_date)));
    finish_->setText(q(format_dd_mm_yyyy(found.finish_date.empty() ? today : found.finish_date)));
  }
  scan_frame_->hide();
}

// Cancel only hides the frame; the findings and scanned file stay for a later Done or save.
void FormSurvey::scan_cancel() { scan_frame_->hide(); }

void FormSurvey::add_scanned_channel() {
  const int chosen = scan_channels_->currentIndex();
  // Needs both a scan and a valid input channel chosen in the list.
  if (!scanned_ || chosen < 0 || chosen >= static_cast<int>(scanned_->channels.size())) return;
  // Slots are 1-based, hence the index *slot - 1 below. When every slot is defined, nothing
  // happens.
  const std::optional<int> slot = survey::first_free_slot(channels_);
  if (!slot) return;
  const import::InputChannel& in = scanned_->channels[static_cast<std::size_t>(chosen)];
  survey::ChannelDefinition c;
  // The name is fitted to the channel name field width.
  c.name = survey::fit_text(in.name, survey::kChannelNameWidth);
  c.units.clear();
  c.tx_side_x = in.tx_side_x;
  c.tx_side_y = in.tx_side_y;
  c.tx_turns = in.tx_turns;
  c.tx_delay = in.tx_delay;
  c.tx_frequency = in.frequency;
  c.alias_delay = in.alias_delay;
  c.antenna_delay = in.rx_delay;
  // Side, area and gain start at 1; units start blank.
  c.side = 1.0f;
  c.area = 1.0f;
  c.gain = 1.0f;
  channels_[static_cast<std::size_t>(*slot - 1)] = c;
  mark_changed();
  refresh_channel_grid();
  // The editor then opens on the new slot. The channel is already stored in channels_ and marked,
  // so it stays even if the editor is not saved.
  edit_channel(*slot);
}

// --- channels -----------------------------------------------------------------------------------

survey::CurrentTransmitter FormSurvey::current_transmitter(int slot) const {
  // The nearest defined channel before the slot gives the loop in use, else the first one.
  survey::CurrentTransmitter t;
  // For slot 5 with slots 1 to 3 defined and slot 4 empty, the first loop checks slot 4, then
  // takes slot 3. For slot 1 the first loop does not run, and the second loop takes the first
  // defined slot. With no defined slot, t keeps its defaults.
  const survey::ChannelDefinition* from = nullptr;
  for (int i = slot - 1; i >= 1 && from == nullptr; --i) {
    if (channels_[static_cast<std::size_t>(i - 1)].defined()) {
      from = &channels_[static_cast<std::size_t>(i - 1)];
    }
  }
  for (std::size_t i = 0; i < channels_.size() && from == nullptr; ++i) {
    if (channels_[i].defined()) from = &channels_[i];
  }
  if (from != nullptr) {
    t.tx_side_x = from->tx_side_x;
    t.tx_side_y = from->tx_side_y;
    t.tx_turns = from->tx_turns;
    t.tx_delay = from->tx_delay;
    t.alias_delay = from->alias_delay;
  }
  return t;
}

void FormSurvey::select_channel_row(int slot) {
  // Slots outside 1 to kMaxChannels are ignored.
  if (slot < 1 || slot > survey::kMaxChannels) return;
  current_channel_ = slot;
  // Setting the current cell also sends currentCellChanged, which sets current_channel_ to the
  // same slot.
  channel_grid_->setCurrentCell(slot - 1, 1);
}

void FormSurvey::add_new_channel() {
  const std::optional<int> slot = survey::first_free_slot(channels_);
  if (!slot) return;
  select_channel_row(*slot);
  edit_channel(*slot);
}

void FormSurvey::edit_channel(int slot) {
  // Out-of-range slots and slots that can_edit_slot refuses do not open the editor.
  if (slot < 1 || slot > survey::kMaxChannels || !survey::can_edit_slot(channels_, slot)) return;
  current_channel_ = slot;
  FormDefineChannel editor(channels_, slot, current_transmitter(slot), hidden_.base_frequency,
                           *ctx_.receivers, *ctx_.ui, this);
  // Runs through the replaceable hook; the result is read from editor.saved() afterwards.
  run_define_channel(editor);
  if (editor.saved()) {
    mark_changed();
    refresh_channel_grid();
    // The row selected is the slot the editor reports, which can differ from the slot it was
    // opened on.
    select_channel_row(editor.slot());
  }
}

void FormSurvey::delete_current_channel() {
  const int slot = current_channel_;
  // No current row (slot 0) or an undefined slot gives only a beep.
  if (slot < 1 || slot > survey::kMaxChannels ||
      !channels_[static_cast<std::size_t>(slot - 1)].defined()) {
    QApplication::beep();
    return;
  }
  // The delete helper takes the user-interaction object and reports whether it deleted; only then
  // is the header marked.
  if (survey::delete_channel_slot(channels_, slot, *ctx_.ui)) {
    mark_changed();
    refresh_channel_grid();
  }
}

void FormSurvey::refresh_channel_grid() {
  for (int row = 0; row < survey::kMaxChannels; ++row) {
    // Every row is rewritten with new items. The table takes ownership of each item, and empty
    // slots show a blank name.
    channel_grid_->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
    channel_grid_->setItem(
        row, 1, new QTableWidgetItem(q(trim(channels_[static_cast<std::size_t>(row)].name))));
  }
}

// --- files --------------------------------------------------------------------------------------

void FormSurvey::store_definitions() { survey::store_definitions(channels_, *ctx_.ui); }

void FormSurvey::read_definitions() {
  // A failed or cancelled read leaves the grid and the flags as they were.
  if (survey::read_definitions(channels_, *ctx_.ui)) {
    mark_changed();
    refresh_channel_grid();
  }
}

// Only the widget values are saved to a file; the header and the flags do not change.
void FormSurvey::store_transform() {
  survey::CoordinateTransform t;
  t.azimuth = s(azimuth_->text());
  t.local_x_origin = s(localx_->text());
  t.local_y_origin = s(localy_->text());
  t.map_x_origin = s(amgx_->text());
  t.map_y_origin = s(amgy_->text());
  t.zone = s(zone_->text());
  t.map_sheets = s(map_sheets_->text());
  t.projection = entry_of(projection_);
  t.hemisphere = entry_of(hemisphere_);
  t.datum = entry_of(datum_);
  t.spheroid = entry_of(spheroid_);
  survey::store_transform(t, *ctx_.ui);
}

void FormSurvey::read_transform() {
  // The read starts from the current hemisphere, datum and spheroid choices. The other fields show
  // only what read_transform puts in them.
  survey::CoordinateTransform t;
  t.hemisphere = entry_of(hemisphere_);
  t.datum = entry_of(datum_);
  t.spheroid = entry_of(spheroid_);
  // On a false return the form keeps what it showed.
  if (!survey::read_transform(t, *ctx_.ui)) return;
  azimuth_->setText(q(t.azimuth));
  localx_->setText(q(t.local_x_origin));
  localy_->setText(q(t.local_y_origin));
  amgx_->setText(q(t.map_x_origin));
  amgy_->setText(q(t.map_y_origin));
  zone_->setText(q(t.zone));
  map_sheets_->setText(q(t.map_sheets));
  // Entries read from the file that the lists do not hold leave those lists on their current
  // choice.
  show_entry(projection_, t.projection);
  show_entry(hemisphere_, t.hemisphere);
  show_entry(datum_, t.datum);
  show_entry(spheroid_, t.spheroid);
}

void FormSurvey::select_xyz_file() {
  // Only an empty optional leaves the form alone; a true or false result both mark the header and
  // redraw the grid.
  const std::optional<bool> read = survey::read_topography_file(topo_, *ctx_.ui);
  if (!read) return;
  mark_changed();
  refresh_topography_grid();
}

void FormSurvey::refresh_topography_grid() {
  // At least one row is kept: an empty point list shows one blank row with no number.
  topo_grid_->setRowCount(std::max<int>(1, static_cast<int>(topo_.size())));
  for (int row = 0; row < topo_grid_->rowCount(); ++row) {
    const bool point = row < static_cast<int>(topo_.size());
    const survey::TopoPoint p = point ? topo_[static_cast<std::size_t>(row)] : survey::TopoPoint{};
    topo_grid_->setItem(row, 0, new QTableWidgetItem(point ? QString::number(row + 1) : QString()));
    topo_grid_->setItem(row, 1, new QTableWidgetItem(q(p.easting)));
    topo_grid_->setItem(row, 2, new QTableWidgetItem(q(p.northing)));
    topo_grid_->setItem(row, 3, new QTableWidgetItem(q(p.elevation)));
  }
}

void FormSurvey::load_text_file() {
  const std::optional<std::string> text = survey::load_comment_file(*ctx_.ui);
  if (!text) return;
  // The box shows line feeds; form_values puts the carriage returns back.
  std::string shown;
  for (char c : *text) {
    // Carriage returns are dropped before display. Setting the text sends textChanged, which marks
    // the header.
    if (c != '\r') shown += c;
  }
  comments_->setPlainText(q(shown));
}

// Clearing a non-empty box also marks the header through textChanged.
void FormSurvey::clear_text() { comments_->clear(); }

// --- thresholds ---------------------------------------------------------------------------------

void FormSurvey::set_thresholds_null() {
  const survey::ThresholdSet set = survey::null_threshold_set();
  // Blank boxes and the null set's description. Because show_thresholds keeps loading_ set, the
  // header is marked explicitly below.
  show_thresholds({"", "", "", ""}, set.description);
  hidden_.mask_file_name = set.file_name;
  // The boxes now hold a known set, so the thresholds tab can be left without storing.
  thresholds_changed_ = false;
  mark_changed();
}

void FormSurvey::set_thresholds_default() {
  const survey::ThresholdSet set = survey::default_threshold_set();
  std::array<std::string, 4> boxes;
  for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i] = survey::threshold_box_text(set.values[i]);
  show_thresholds(boxes, set.description);
  hidden_.mask_file_name = set.file_name;
  thresholds_changed_ = false;
  mark_changed();
}

void FormSurvey::read_thresholds() {
  // The file is read into a set that starts from the null set; a non-zero return leaves the boxes
  // and the mask file name alone.
  survey::ThresholdSet set = survey::null_threshold_set();
  if (survey::read_threshold_file(set, *ctx_.ui) != 0) return;
  std::array<std::string, 4> boxes;
  for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i] = survey::threshold_box_text(set.values[i]);
  show_thresholds(boxes, set.description);
  hidden_.mask_file_name = set.file_name;
  thresholds_changed_ = false;
  mark_changed();
}

void FormSurvey::store_thresholds() {
  std::array<std::string, 4> boxes;
  for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i] = s(thresholds_[i]->text());
  survey::ThresholdSet set;
  // The boxes and description are first checked and turned into a set. A rejected check or a
  // failed write stops here, with thresholds_changed_ still set, so the tab stays locked.
  if (survey::check_thresholds(boxes, s(mask_description_->text()), set, *ctx_.ui) != 0) return;
  if (survey::write_threshold_file(set, true, *ctx_.ui) != 0) return;
  hidden_.mask_file_name = set.file_name;
  thresholds_changed_ = false;
  mark_changed();
}

// --- receiver model -----------------------------------------------------------------------------

void FormSurvey::choose_receiver_model(int index) {
  // Any entry other than the user-defined one, or a choice made while the receiver tab is not
  // current, is simply remembered.
  if (rx_model_->itemText(index) != survey::kUserDefinedModel ||
      tabs_->currentIndex() != kReceiverTab) {
    previous_rx_model_ = index;
    return;
  }
  for (;;) {
    // Keeps asking until a valid name is given or the prompt is cancelled. The previous
    // user-defined name is offered as the default.
    const std::optional<std::string> answer =
        ctx_.ui->input_box("Enter Receiver Model Name", "Define Receiver Model",
                           hidden_.user_defined_rx_model);
    if (!answer) {
      // Cancelled: the list goes back to what it showed.
      rx_model_->setCurrentIndex(previous_rx_model_);
      return;
    }
    const std::string name = trim(*answer);
    // Blank names and names longer than 16 bytes bring a message and ask again; a 17-character
    // name is refused.
    if (name.empty()) {
      ctx_.ui->message("You cannot use a blank for a model name");
    } else if (name.size() > 16) {
      ctx_.ui->message("You cannot use a model name with more than 16 characters");
    } else {
      // The list keeps showing the user-defined entry; the typed name is kept in hidden_, and
      // form_values carries it from there.
      hidden_.user_defined_rx_model = name;
      previous_rx_model_ = index;
      mark_changed();
      return;
    }
  }
}

}  // namespace veldar::app

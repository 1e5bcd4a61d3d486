/*
 * Builds the output form into the frame's existing vertical layout and turns its choices into one
 * output::OutputRequest for output::write_output. Writer settings live in settings_: each of the
 * nine boxes_ is paired by index with kBoxes, is stored through output::enter_setting when its
 * editing finishes and is then redrawn from settings_, so a box shows the stored value.
 * enter_mode() sets the caption, the value list and which rows are visible; load() fills the
 * channel and line lists, and a changed line refills the stations through fill_stations().
 * output_to_file() checks the selections and the multiplier before writing and shows the count
 * written.
 */
#include "app/output_panel.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "common/numbers.hpp"
#include "common/paths.hpp"
#include "common/text.hpp"
#include "database/recordset.hpp"
#include "output/output_writers.hpp"
#include "review/line_edit.hpp"
#include "review/output_values.hpp"
#include "survey/channel_definition.hpp"

namespace veldar::app {
namespace {

// Reads the bytes as UTF-8 with an explicit length, since a string_view need not end in a null.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

QLineEdit* text_box(const char* name) {
  auto* box = new QLineEdit;
  box->setObjectName(name);
  box->setMaximumWidth(110);
  return box;
}

// Index i names the setting of boxes_[i], so this order must match the object names below and the
// boxes_ indexes used in the layouts: 0 and 1 response limits, 2 and 3 window range, 4 SEM, 5
// smoothness, 6 to 8 uncertainty.
constexpr std::array<output::SettingBox, 9> kBoxes{
    output::SettingBox::ResponseMin, output::SettingBox::ResponseMax,
    output::SettingBox::FirstWindow, output::SettingBox::LastWindow,
    output::SettingBox::MaxSem,      output::SettingBox::Smoothness,
    output::SettingBox::MinStdDev,   output::SettingBox::Percentage,
    output::SettingBox::PercentageOffset};

}  // namespace

OutputPanel::OutputPanel(QFrame* frame, OutputPanelContext context)
    : QObject(frame), frame_(frame), context_(std::move(context)) {
  auto* layout = static_cast<QVBoxLayout*>(frame_->layout());
  // The caption starts from the initial mode_; enter_mode() changes it.
  group_ = new QGroupBox(q(output::mode_caption(mode_)));
  group_->setObjectName("Frame_output");
  auto* columns = new QHBoxLayout(group_);
  layout->addWidget(group_, 1);

  // Kept in form_ so enter_mode() can hide rows by their field widget.
  auto* form = form_ = new QFormLayout;
  auto combo = [](const char* name) {
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->setMinimumWidth(180);
    return box;
  };
  channel_ = combo("Combo_outputvariable0");
  lines_ = combo("Combo_linelist0");
  stations_ = combo("Combo_stationlist");
  value_ = combo("Combo_outputvalue0");
  units_ = combo("Combo_units");
  // The units are listed by their text; output_to_file() maps the chosen text back with
  // units_from_text.
  for (auto u : {output::OutputUnits::MicroVoltsPerAmp, output::OutputUnits::VoltsPerAmp,
                 output::OutputUnits::NanoVoltsPerAmpSquareMetre}) {
    units_->addItem(q(output::units_text(u)));
  }
  base_name_ = new QLineEdit;
  base_name_->setObjectName("text_basename");
  form->addRow("Channel to Output", channel_);
  form->addRow("Available Lines", lines_);
  form->addRow("Available Stations", stations_);
  form->addRow("Value to Output", value_);
  form->addRow("Output Units", units_);
  form->addRow("File Base Name", base_name_);
  include_repeats_ = new QCheckBox("Include Repeats as Comments");
  include_repeats_->setObjectName("Check_include_repeats");
  include_repeats_->setChecked(true);
  line_direction_ = new QCheckBox("Line Number is Northing");
  line_direction_->setObjectName("Check_line_direction");
  line_direction_->setChecked(true);
  form->addRow(include_repeats_);
  form->addRow(line_direction_);

  auto* left = new QVBoxLayout;
  left->addLayout(form);

  // The data range settings and, in the same place, the uncertainty settings.
  zonge_ = new QGroupBox;
  zonge_->setObjectName("Frame_zonge");
  auto* zonge_form = new QFormLayout(zonge_);
  const char* const names[9] = {"Text_Zonge_response_min", "Text_Zonge_response_max",
                                "Text_Zonge_channel_min",  "Text_Zonge_channel_max",
                                "Text_Zonge_SEM_max",      "Text_Zonge_smooth",
                                "Text_ubcstdev",           "Text_ubcpercent",
                                "Text_ubcpercent_offset"};
  for (std::size_t i = 0; i < boxes_.size(); ++i) boxes_[i] = text_box(names[i]);
  multiplier_ = text_box("Text_multiplier");
  multiplier_->setText("1");
  zonge_form->addRow("Minimum Response (uV/A)", boxes_[0]);
  zonge_form->addRow("Maximum Response (uV/A)", boxes_[1]);
  zonge_form->addRow("Data Multiplier", multiplier_);
  smooth_label_ = new QLabel("Smoothness Factor");
  // smooth_ is the same box as boxes_[5]; it is held separately so enter_mode() can hide its row.
  smooth_ = boxes_[5];
  zonge_form->addRow(smooth_label_, smooth_);
  zonge_form->addRow("First Window to output", boxes_[2]);
  zonge_form->addRow("Last Window to output", boxes_[3]);
  zonge_form->addRow("Maximum SEM", boxes_[4]);
  uncertainty_button_ = new QPushButton("Data Uncertainty Options");
  uncertainty_button_->setObjectName("Command_Data_uncertainty");
  zonge_form->addRow(uncertainty_button_);

  uncertainty_ = new QGroupBox;
  uncertainty_->setObjectName("Frame_uncertainty");
  auto* u_layout = new QVBoxLayout(uncertainty_);
  auto* row0 = new QHBoxLayout;
  // Boxes 6 to 8 sit in this group's rows, so they show only while the uncertainty group is
  // visible.
  uncertainty_options_[0] = new QRadioButton("Data Uncertainty = Max ( Std. Deviation,");
  uncertainty_options_[0]->setObjectName("Option_ubcout0");
  row0->addWidget(uncertainty_options_[0]);
  row0->addWidget(boxes_[6]);
  row0->addWidget(new QLabel(")"));
  row0->addStretch(1);
  auto* row1 = new QHBoxLayout;
  uncertainty_options_[1] = new QRadioButton("Data Uncertainty = Max(");
  uncertainty_options_[1]->setObjectName("Option_ubcout1");
  row1->addWidget(uncertainty_options_[1]);
  row1->addWidget(boxes_[7]);
  row1->addWidget(new QLabel("% of data Value ,"));
  row1->addWidget(boxes_[8]);
  row1->addWidget(new QLabel(")"));
  row1->addStretch(1);
  u_layout->addLayout(row0);
  u_layout->addLayout(row1);
  auto* range_button = new QPushButton("Data Range Options");
  range_button->setObjectName("Command_Zonge_options");
  u_layout->addWidget(range_button, 0, Qt::AlignLeft);
  u_layout->addStretch(1);
  uncertainty_options_[0]->setChecked(true);
  // The range group and this group take turns: show_uncertainty() shows exactly one of them.
  uncertainty_->hide();
  left->addWidget(zonge_);
  left->addWidget(uncertainty_);
  left->addStretch(1);
  columns->addLayout(left);

  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel("Output File Location"));
  folder_model_ = new QFileSystemModel(this);
  // Lists folders only, without . and .., and starts background loading from the filesystem root.
  folder_model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  folder_model_->setRootPath("/");
  folders_ = new QTreeView;
  folders_->setObjectName("Dir2");
  folders_->setModel(folder_model_);
  // Only the name column stays visible.
  for (int c = 1; c < folder_model_->columnCount(); ++c) folders_->hideColumn(c);
  folders_->header()->hide();
  // The folders are read in the background: show the chosen one once its parent is read.
  connect(folder_model_, &QFileSystemModel::directoryLoaded, this,
          [this] { folders_->scrollTo(folders_->currentIndex()); });
  right->addWidget(folders_, 1);
  auto* count_row = new QHBoxLayout;
  count_row->addWidget(new QLabel("Number of plot points written to file"));
  count_ = new QLabel("0");
  count_->setObjectName("Label_numout");
  count_row->addWidget(count_);
  count_row->addStretch(1);
  right->addLayout(count_row);
  output_ = new QPushButton("Output to File");
  output_->setObjectName("Command6");
  right->addWidget(output_, 0, Qt::AlignRight);
  columns->addLayout(right, 1);

  // Each box commits on editingFinished, when Return is pressed or focus leaves it, not on each
  // keystroke.
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    QLineEdit* box = boxes_[i];
    const output::SettingBox which = kBoxes[i];
    connect(box, &QLineEdit::editingFinished, this, [this, box, which] { take_setting(box, which); });
  }
  for (int i = 0; i < 2; ++i) {
    connect(uncertainty_options_[static_cast<std::size_t>(i)], &QRadioButton::toggled, this,
            [this, i](bool on) {
              // Only the button turned on writes the choice: index 0 or 1 becomes the
              // UncertaintyChoice of the same value.
              if (on) settings_.uncertainty = static_cast<output::UncertaintyChoice>(i);
            });
  }
  connect(include_repeats_, &QCheckBox::toggled, this,
          [this](bool on) { settings_.include_repeats = on; });
  connect(line_direction_, &QCheckBox::toggled, this,
          [this](bool on) { settings_.line_is_northing = on; });
  connect(uncertainty_button_, &QPushButton::clicked, this, [this] { show_uncertainty(true); });
  connect(range_button, &QPushButton::clicked, this, [this] { show_uncertainty(false); });
  // currentIndexChanged also fires for the program's own clear() and setCurrentIndex(), so load()
  // refills the stations as well.
  connect(lines_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { fill_stations(); });
  connect(channel_, qOverload<int>(&QComboBox::currentIndexChanged), this,
          [this] { channel_chosen(); });
  connect(output_, &QPushButton::clicked, this, &OutputPanel::output_to_file);
  // The boxes start from the default settings_.
  show_settings();
}

void OutputPanel::show_uncertainty(bool on) {
  zonge_->setVisible(!on);
  uncertainty_->setVisible(on);
}

// The box's text goes through enter_setting; a refused text is reported, and the box is then
// rewritten from settings_, so it shows whatever settings_ holds after the attempt.
void OutputPanel::take_setting(QLineEdit* box, output::SettingBox which) {
  // A message box takes the focus, which would end the editing a second time.
  if (box->property("taking").toBool()) return;
  box->setProperty("taking", true);
  if (auto problem = output::enter_setting(settings_, which, box->text().toStdString())) {
    context_.ui->message(*problem);
  }
  box->setText(q(output::setting_text(settings_, which)));
  box->setProperty("taking", false);
}

void OutputPanel::show_settings() {
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    boxes_[i]->setText(q(output::setting_text(settings_, kBoxes[i])));
  }
  // settings_.uncertainty indexes a two-element array, so it must be 0 or 1.
  uncertainty_options_[static_cast<std::size_t>(settings_.uncertainty)]->setChecked(true);
}

// All three lists are cleared even without a database, so a closed database leaves them empty.
void OutputPanel::load() {
  db::Database* db = context_.database();
  // A reload after edits keeps what was chosen while it is still there.
  const QString channel = channel_->currentText();
  const QString line = lines_->currentText();
  channel_->clear();
  lines_->clear();
  stations_->clear();
  if (db == nullptr) return;
  try {
    db::Recordset rs = db->open_recordset(
        "SELECT DISTINCT ReadingDataType FROM [Readings Data Table] ORDER BY ReadingDataType",
        db::RecordsetKind::Snapshot);
    for (; !rs.eof(); rs.move_next()) {
      const std::string name = trim(rs.field_at(0).as_text());
      if (!name.empty()) channel_->addItem(q(name));
    }
    QStringList lines;
    for (const std::string& name : review::line_list(*db)) lines << q(trim(name));
    // The sort is by text, so line "10" comes before "2".
    lines.sort();
    lines_->addItems(lines);
  } catch (const db::EngineError& e) {
    context_.ui->message("An error occurred while reading the survey: " + e.description());
  }
  // An empty previous choice stays unselected; a previous choice that is gone gives -1 from
  // findText.
  channel_->setCurrentIndex(channel.isEmpty() ? -1 : channel_->findText(channel));
  lines_->setCurrentIndex(line.isEmpty() ? -1 : lines_->findText(line));
}

// The all-stations entry comes first, then the line's stations; the selection is left at -1 so the
// user must choose, which output_to_file() requires in Ubc and Zonge modes.
void OutputPanel::fill_stations() {
  stations_->clear();
  db::Database* db = context_.database();
  if (db == nullptr || lines_->currentIndex() < 0) return;
  stations_->addItem(q(output::kAllStations));
  try {
    for (const output::OutputStation& s :
         output::line_stations(*db, lines_->currentText().toStdString())) {
      stations_->addItem(q(s.text));
    }
  } catch (const db::EngineError& e) {
    context_.ui->message("An error occurred while reading the stations: " + e.description());
  }
  stations_->setCurrentIndex(-1);
}

void OutputPanel::channel_chosen() {
  // A merged channel is written as it is stored: its first value, no other choice.
  const bool merged = survey::is_merged_name(channel_->currentText().toStdString());
  // The count check avoids selecting in an empty value list.
  if (merged && value_->count() > 0) value_->setCurrentIndex(0);
  value_->setEnabled(!merged);
}

// The folder follows the database only when a database is open and its path is known; otherwise
// the previous folder stays.
void OutputPanel::enter_mode(output::OutputMode mode) {
  mode_ = mode;
  group_->setTitle(q(output::mode_caption(mode)));
  if (auto* db = context_.database(); db != nullptr && context_.database_path) {
    set_folder(folder_part(context_.database_path()));
  }
  count_->setText("0");
  show_settings();

  // Amira lists the frame values, every other mode the general values.
  value_->clear();
  if (mode == output::OutputMode::Amira) {
    for (std::string_view v : review::output_frame_value_list()) value_->addItem(q(v));
  } else {
    for (std::string_view v : review::output_value_list()) value_->addItem(q(v));
  }
  const QString preferred = context_.preferred_value ? q(context_.preferred_value()) : "Mean";
  // A preferred value missing from the list gives -1 from findText, which max turns into the first
  // item; with no preferred_value function "Mean" is looked for.
  value_->setCurrentIndex(std::max(0, value_->findText(preferred)));
  // Run after the refill so a merged channel again locks the value to the first item.
  channel_chosen();

  const bool amira = mode == output::OutputMode::Amira;
  const bool xyz = mode == output::OutputMode::Xyz;
  const bool zonge = mode == output::OutputMode::Zonge || mode == output::OutputMode::Fld;
  // Stations show except in Amira and Xyz, base name and repeats only in Amira, and line direction
  // only in Zonge and Fld.
  form_->setRowVisible(stations_, !amira && !xyz);
  form_->setRowVisible(base_name_, amira);
  form_->setRowVisible(include_repeats_, amira);
  form_->setRowVisible(line_direction_, zonge);
  auto* zonge_form = static_cast<QFormLayout*>(zonge_->layout());
  // Smoothness and the uncertainty button hide in Amira and Xyz; the range group is shown in every
  // mode.
  zonge_form->setRowVisible(smooth_, !amira && !xyz);
  zonge_form->setRowVisible(uncertainty_button_, !amira && !xyz);
  show_uncertainty(false);
  // Zonge, Fld and Xyz start with no line chosen, which also empties the stations through
  // fill_stations().
  if (zonge || xyz) lines_->setCurrentIndex(-1);
}

std::string OutputPanel::folder() const {
  return folder_model_->filePath(folders_->currentIndex()).toStdString();
}

// The model reads folders in the background, so the index may be found before its parents are
// read; the directoryLoaded handler scrolls to it again later.
void OutputPanel::set_folder(const std::string& folder) {
  const QModelIndex index = folder_model_->index(q(folder));
  folders_->setCurrentIndex(index);
  folders_->scrollTo(index);
  folders_->expand(index);
}

void OutputPanel::output_to_file() {
  // The count is reset first, so any early return leaves 0 shown.
  count_->setText("0");
  db::Database* db = context_.database();
  if (db == nullptr) return;
  Interaction& ui = *context_.ui;
  const bool needs_station =
      mode_ == output::OutputMode::Ubc || mode_ == output::OutputMode::Zonge;
  // The checks stop at the first failure, in this order: line, station (Ubc and Zonge only),
  // channel, value, then the multiplier.
  if (lines_->currentIndex() < 0) {
    ui.message("Please select which survey line to output");
    return;
  }
  if (needs_station && stations_->currentIndex() < 0) {
    ui.message("Please select which station to output");
    return;
  }
  if (channel_->currentIndex() < 0) {
    ui.message("Please select which variable to output");
    return;
  }
  if (value_->currentIndex() < 0) {
    ui.message("Please select which data value to output");
    return;
  }
  const std::optional<double> multiplier = parse_number(multiplier_->text().toStdString());
  if (!multiplier) {
    ui.message("The data multiplier value is not numeric");
    return;
  }
  // Zero is refused; negative multipliers pass.
  if (*multiplier == 0.0) {
    ui.message("The data multiplier value cannot be zero");
    return;
  }
  output::OutputRequest r;
  r.line = lines_->currentText().toStdString();
  r.channel = channel_->currentText().toStdString();
  r.value = value_->currentText().toStdString();
  // Unknown units text falls back to microvolts per amp.
  r.units = output::units_from_text(units_->currentText().toStdString())
                .value_or(output::OutputUnits::MicroVoltsPerAmp);
  r.multiplier = *multiplier;
  r.station = stations_->currentIndex() >= 0 ? stations_->currentText().toStdString()
                                             : std::string(output::kAllStations);
  r.folder = folder();
  r.base_name = base_name_->text().toStdString();
  // Missing context functions give an empty database path and the coordinate "Station".
  r.database_path = context_.database_path ? context_.database_path() : std::string();
  r.coordinate = context_.coordinate ? context_.coordinate() : std::string("Station");
  r.settings = settings_;
  output::OutputResult result;
  {
    BusyScope busy(ui);
    try {
      result = output::write_output(mode_, *db, ui, r);
    } catch (const db::EngineError& e) {
      ui.message("An error occurred while reading the survey: " + e.description());
      return;
    }
  }
  // The count is shown even when nothing was written.
  count_->setText(QString::number(result.count));
  // Only a writer that wrote says so: a refusal has shown its own message.
  if (result.written) ui.message("Data output completed");
}

}  // namespace veldar::app

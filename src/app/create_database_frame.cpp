/*
 * Builds its widgets inside a frame that already exists: a root-name box, a drive list of mounted
 * volumes, and a folder tree over a file-system model. `folder_` is the chosen folder. set_folder
 * keeps the label, the drive list and the tree selection in step with it, and both tree clicks and
 * drive changes go through set_folder. "Create Database" hands the root name and `folder_` to the
 * callback and hides the frame when it succeeds; "Cancel" hides the frame and calls the cancel
 * callback.
 */
#include "app/create_database_frame.hpp"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

#include "common/paths.hpp"
#include "common/text.hpp"

namespace veldar::app {

const char* const CreateDatabaseFrame::kText =
    "Veldar will now create a new database to store your EM data using the name and location "
    "specified below. By default the header information file (*.emh) will have the same root "
    "name as the database file (*.mdb) . If the root name or location specified below are not "
    "suitable, please change them before proceeding.";

CreateDatabaseFrame::CreateDatabaseFrame(
    QFrame* frame, Interaction& ui,
    std::function<bool(const std::string&, const std::string&)> create,
    std::function<void()> cancelled)
    : QObject(frame), frame_(frame), ui_(ui), create_(std::move(create)),
      cancelled_(std::move(cancelled)) {
  frame_->setFrameShape(QFrame::StyledPanel);
  // The frame must already carry a QVBoxLayout; the cast does not check this.
  auto* layout = static_cast<QVBoxLayout*>(frame_->layout());
  auto* text = new QLabel(kText);
  text->setObjectName("Label_createdatabase");
  text->setWordWrap(true);
  layout->addWidget(text);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Database Root Name"), 0, 0);
  root_ = new QLineEdit;
  root_->setObjectName("Text_databasename");
  grid->addWidget(root_, 0, 1);
  grid->addWidget(new QLabel("Drive"), 1, 0);
  drive_ = new QComboBox;
  drive_->setObjectName("Drive1");
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    // Only valid, ready volumes are listed.
    if (volume.isValid() && volume.isReady()) drive_->addItem(volume.rootPath());
  }
  // "/" is always present (inserted first when missing) and starts selected.
  if (drive_->findText("/") < 0) drive_->insertItem(0, "/");
  drive_->setCurrentIndex(drive_->findText("/"));
  grid->addWidget(drive_, 1, 1);
  grid->addWidget(new QLabel("Location"), 2, 0, Qt::AlignTop);
  model_ = new QFileSystemModel(this);
  // The tree shows folders only, without "." and "..", from the file-system root down.
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  model_->setRootPath("/");
  dir_ = new QTreeView;
  dir_->setObjectName("Dir1");
  dir_->setModel(model_);
  // Only the name column is kept.
  for (int c = 1; c < model_->columnCount(); ++c) dir_->hideColumn(c);
  dir_->header()->hide();
  dir_->setMinimumHeight(120);
  grid->addWidget(dir_, 2, 1);
  folder_label_ = new QLabel;
  folder_label_->setObjectName("Label_folder");
  grid->addWidget(folder_label_, 3, 1);
  layout->addLayout(grid);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* create_button = new QPushButton("Create Database");
  create_button->setObjectName("Command_createdatabase");
  auto* cancel_button = new QPushButton("Cancel");
  cancel_button->setObjectName("Command_cancelcreate");
  buttons->addWidget(create_button);
  buttons->addWidget(cancel_button);
  layout->addLayout(buttons);

  connect(create_button, &QPushButton::clicked, this, [this] { create_clicked(); });
  connect(cancel_button, &QPushButton::clicked, this, [this] { cancel_clicked(); });
  // Choosing a drive moves the chosen folder to that volume's root.
  connect(drive_, &QComboBox::currentIndexChanged, this, [this](int i) { drive_changed(i); });
  connect(dir_, &QTreeView::clicked, this, [this](const QModelIndex& index) {
    set_folder(model_->filePath(index));
  });
  // The model reads folders in the background: the chosen folder's row exists only once its
  // parent is read, so the tree is brought to it again as each folder on its way arrives.
  connect(model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
    const QString chosen = QString::fromStdString(folder_);
    // The loaded folder must equal the chosen one or be one of its ancestors; the added '/' stops
    // "/home/a" matching a chosen "/home/ab/x".
    if (chosen == loaded || chosen.startsWith(loaded.endsWith('/') ? loaded : loaded + '/')) {
      show_folder_in_tree();
    }
  });
  // The home folder stands until propose or the person chooses another.
  set_folder(QDir::homePath());
}

void CreateDatabaseFrame::propose(const std::string& header_path) {
  // The root name comes from the header path's root-name part; a path with no folder part falls
  // back to the current folder.
  root_->setText(QString::fromStdString(root_name_part(header_path)));
  std::string folder = folder_part(header_path);
  if (folder.empty()) folder = QDir::currentPath().toStdString();
  // Shown first: a hidden tree has no size to scroll the folder into.
  frame_->show();
  set_folder(QString::fromStdString(folder));
}

// The tree selection can differ from `folder_`, for instance while the model has not yet read the
// chosen folder.
std::string CreateDatabaseFrame::tree_folder() const {
  const QModelIndex index = dir_->currentIndex();
  return index.isValid() ? model_->filePath(index).toStdString() : std::string();
}

std::string CreateDatabaseFrame::root_name() const { return root_->text().toStdString(); }

void CreateDatabaseFrame::set_root_name(const QString& name) { root_->setText(name); }

std::string CreateDatabaseFrame::drive() const {
  // With no item selected the drive is empty, which create_clicked reports.
  return drive_->currentIndex() < 0 ? std::string() : drive_->currentText().toStdString();
}

void CreateDatabaseFrame::set_folder(const QString& folder) {
  folder_ = folder.toStdString();
  folder_label_->setText(folder);
  // The drive list follows the volume that holds the folder.
  const QString root = QStorageInfo(folder).rootPath();
  const int at = drive_->findText(root);
  if (at >= 0 && at != drive_->currentIndex()) {
    // Blocked, or drive_changed would move the folder back to the volume's root.
    const QSignalBlocker block(drive_);
    drive_->setCurrentIndex(at);
  }
  show_folder_in_tree();
}

void CreateDatabaseFrame::show_folder_in_tree() {
  const QModelIndex index = model_->index(QString::fromStdString(folder_));
  // The index is invalid until the model has read the folder's parent; the directoryLoaded handler
  // calls this again later.
  if (!index.isValid()) return;
  // Every ancestor is expanded so the folder's row is visible.
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) dir_->expand(up);
  dir_->setCurrentIndex(index);
  dir_->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void CreateDatabaseFrame::drive_changed(int index) {
  if (index < 0) return;
  set_folder(drive_->itemText(index));
}

bool CreateDatabaseFrame::create_clicked() {
  // The lifecycle checks the root name and the folder; the drive is the frame's own.
  if (!trim(root_name()).empty() && drive().empty()) {
    ui_.message("No drive has been selected");
    return false;
  }
  // A false result from the callback keeps the frame open with its entries.
  if (!create_(root_name(), folder_)) return false;
  frame_->hide();
  return true;
}

void CreateDatabaseFrame::cancel_clicked() {
  frame_->hide();
  // The cancel callback may be empty.
  if (cancelled_) cancelled_();
}

}  // namespace veldar::app

#pragma once
// The create-database frame of the opening panel (`Frame_createdatabase`): the root name and the
// location of a new database, proposed from the header file just written; "Create Database"
// hands them to the database lifecycle.
#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "common/interaction.hpp"

class QComboBox;
class QFileSystemModel;
class QFrame;
class QLabel;
class QLineEdit;
class QTreeView;

namespace veldar::app {

class CreateDatabaseFrame : public QObject {
  Q_OBJECT
 public:
  // The frame's text, as the person reads it.
  static const char* const kText;

  // `create` runs the creation with the root name and folder; false when a check kept the
  // frame open. `cancelled` shows the opening picture again.
  CreateDatabaseFrame(QFrame* frame, Interaction& ui,
                      std::function<bool(const std::string& root, const std::string& folder)> create,
                      std::function<void()> cancelled);

  // Fills the frame from the header file's path and shows it.
  void propose(const std::string& header_path);

  std::string root_name() const;
  void set_root_name(const QString& name);
  std::string drive() const;
  // The chosen folder; the user's home folder until one is proposed or chosen.
  std::string folder() const { return folder_; }
  // The folder selected in the tree `Dir1` (empty when none).
  std::string tree_folder() const;
  void set_folder(const QString& folder);

  // "Create Database" and "Cancel".
  bool create_clicked();
  void cancel_clicked();

 private:
  void drive_changed(int index);
  // Expands the tree down to the chosen folder, selects it and scrolls it into view.
  void show_folder_in_tree();

  QFrame* frame_;
  Interaction& ui_;
  std::function<bool(const std::string&, const std::string&)> create_;
  std::function<void()> cancelled_;
  QLineEdit* root_ = nullptr;
  QComboBox* drive_ = nullptr;
  QTreeView* dir_ = nullptr;
  QFileSystemModel* model_ = nullptr;
  QLabel* folder_label_ = nullptr;
  std::string folder_;
};

}  // namespace veldar::app

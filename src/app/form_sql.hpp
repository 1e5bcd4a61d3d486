#pragma once
// "Query Database": a modal form holding one picture area.
#include <QDialog>

namespace veldar::app {

class FormSql : public QDialog {
  Q_OBJECT
 public:
  explicit FormSql(QWidget* parent = nullptr);
};

}  // namespace veldar::app

/*
 * Builds the Query Database dialog as a vertical layout holding one framed label, Picture1, at
 * least 320 by 240 pixels.
 */
#include "app/form_sql.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace veldar::app {

FormSql::FormSql(QWidget* parent) : QDialog(parent) {
  setObjectName("Form_SQL");
  setWindowTitle("Query Database");
  auto* layout = new QVBoxLayout(this);
  auto* picture = new QLabel;
  picture->setObjectName("Picture1");
  picture->setMinimumSize(320, 240);
  picture->setFrameShape(QFrame::StyledPanel);
  layout->addWidget(picture);
}

}  // namespace veldar::app

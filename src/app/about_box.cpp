/*
 * Builds the About box as one vertical stack: a large bold title, the version, a description and
 * the operating system text, then a two-column grid of memory and system-resource figures, and a
 * default OK button that accepts the dialog. The memory figures are read once, when the box is
 * built; when read_memory_figures gives nothing, both value labels stay empty. Any key press
 * closes the box.
 */
#include "app/about_box.hpp"

#include <QFont>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/system_info.hpp"
#include "common/version.hpp"

namespace veldar::app {
namespace {

// The label is made without a parent; adding it to a layout installed on the dialog reparents it,
// so the dialog owns and deletes it.
QLabel* label(const QString& name, const QString& text) {
  auto* l = new QLabel(text);
  l->setObjectName(name);
  return l;
}

}  // namespace

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle("About Veldar");
  auto* layout = new QVBoxLayout(this);

  QLabel* title = label("Label_title", "Veldar");
  QFont font = title->font();
  // The title is 1.8 times the default point size, so a 9 pt font becomes 16.2 pt.
  font.setPointSizeF(font.pointSizeF() * 1.8);
  font.setBold(true);
  title->setFont(font);
  layout->addWidget(title);
  layout->addWidget(label("label_version", QString::fromStdString(version_text())));
  layout->addWidget(label("Label_description", "Database for time-domain EM survey data"));
  layout->addWidget(label("Label3", QString::fromStdString(operating_system_text())));

  const std::optional<MemoryFigures> memory = read_memory_figures();
  auto* figures = new QGridLayout;
  figures->addWidget(label("Label4", "Memory:"), 0, 0);
  figures->addWidget(
      label("Label5", memory ? QString::fromStdString(free_memory_text(*memory)) : QString()), 0, 1);
  figures->addWidget(label("Label6", "System Resources:"), 1, 0);
  figures->addWidget(
      label("Label7", memory ? QString::fromStdString(free_resources_text(*memory)) : QString()), 1,
      1);
  // Only the value column stretches, so the captions keep their width and the figures take the
  // rest of the row.
  figures->setColumnStretch(1, 1);
  layout->addLayout(figures);

  auto* ok = new QPushButton("OK");
  ok->setObjectName("cmdOK");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignRight);
}

void AboutBox::keyPressEvent(QKeyEvent* event) {
  // Every key, Escape included, accepts the dialog instead of rejecting it, and the event is not
  // passed on to the parent.
  event->accept();
  accept();
}

}  // namespace veldar::app

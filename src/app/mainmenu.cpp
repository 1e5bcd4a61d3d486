/*
 * Builds the working form as a stacked widget holding the opening panel, six working panels, the
 * section frame and the repeats panel, with the notes box as a direct child laid over the stack.
 * The show and select methods only record a flag or an index and then call update_stack.
 * update_stack picks the current page from all the flags together, so callers may set them in any
 * order. The notes box is fitted to the form's whole rectangle when shown and on every resize.
 */
#include "app/mainmenu.hpp"

#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/core/release_notes.hpp"

namespace veldar::app {
namespace {

// The frame gets a vertical layout at once, so callers can cast layout() to QVBoxLayout and fill
// it. The frame has no parent until a stack or layout takes it.
QFrame* make_panel(const QString& name) {
  auto* frame = new QFrame;
  frame->setObjectName(name);
  frame->setFrameShape(QFrame::NoFrame);
  new QVBoxLayout(frame);
  return frame;
}

}  // namespace

MainMenu::MainMenu(QWidget* parent) : QWidget(parent) {
  setObjectName("mainmenu");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget;
  stack_->setObjectName("panel_stack");
  layout->addWidget(stack_);

  // Opening panel: picture, product title, version text and the create-database frame.
  open_ = make_panel("Frame_open");
  // This cast is valid only because make_panel installed a QVBoxLayout.
  auto* open_layout = static_cast<QVBoxLayout*>(open_->layout());
  open_layout->addStretch(1);
  picture_ = new QLabel;
  picture_->setObjectName("Image_open");
  picture_->setAlignment(Qt::AlignCenter);
  // Stays hidden until set_opening_picture loads a file.
  picture_->hide();
  open_layout->addWidget(picture_, 0, Qt::AlignHCenter);
  auto* title = new QLabel("Veldar");
  title->setObjectName("Label_title");
  QFont title_font = title->font();
  title_font.setPointSizeF(title_font.pointSizeF() * 2.6);
  title_font.setBold(true);
  title->setFont(title_font);
  title->setAlignment(Qt::AlignCenter);
  open_layout->addWidget(title);
  auto* subtitle = new QLabel("Database for time-domain EM survey data");
  subtitle->setObjectName("Label_subtitle");
  subtitle->setAlignment(Qt::AlignCenter);
  open_layout->addWidget(subtitle);
  version_ = new QLabel;
  version_->setObjectName("Label_version");
  version_->setAlignment(Qt::AlignCenter);
  open_layout->addWidget(version_);
  create_database_ = make_panel("Frame_createdatabase");
  create_database_->hide();
  open_layout->addWidget(create_database_);
  open_layout->addStretch(1);
  stack_->addWidget(open_);

  for (int n = 0; n < kStorePanels; ++n) {
    store_[n] = make_panel(QStringLiteral("Frame_store%1").arg(n));
    stack_->addWidget(store_[n]);
  }
  section_ = make_panel("Frame_section");
  stack_->addWidget(section_);
  repeat_ = make_panel("Frame_repeat");
  stack_->addWidget(repeat_);

  // The notes panel lies over the stack, not in it.
  whats_new_ = new QGroupBox("Updates to Veldar", this);
  whats_new_->setObjectName("Frame_whats_new");
  auto* notes_layout = new QVBoxLayout(whats_new_);
  whats_new_text_ = new QPlainTextEdit;
  whats_new_text_->setObjectName("Text_whats_new");
  whats_new_text_->setReadOnly(true);
  notes_layout->addWidget(whats_new_text_);
  auto* done = new QPushButton("Done");
  done->setObjectName("Command_whats_new_done");
  notes_layout->addWidget(done, 0, Qt::AlignRight);
  connect(done, &QPushButton::clicked, this, &MainMenu::hide_notes);
  whats_new_->hide();

  // The opening flag starts true, so the opening panel is the first page shown.
  update_stack();
}

void MainMenu::select_store_panel(int n) {
  // An out-of-range index is ignored and the previous selection stays.
  if (n < 0 || n >= kStorePanels) return;
  store_index_ = n;
  update_stack();
}

void MainMenu::show_opening_panel(bool on) {
  opening_shown_ = on;
  update_stack();
}

void MainMenu::show_section_frame(bool on) {
  section_shown_ = on;
  update_stack();
}

void MainMenu::show_repeat_panel(bool on) {
  repeat_shown_ = on;
  update_stack();
}

void MainMenu::show_create_database_frame(bool on) { create_database_->setVisible(on); }

void MainMenu::set_version_text(const QString& text) { version_->setText(text); }

bool MainMenu::set_opening_picture(const QString& path) {
  QPixmap pixmap;
  // On success the picture is shown, even after an earlier show_opening_picture(false).
  if (path.isEmpty() || !pixmap.load(path)) return false;
  picture_->setPixmap(pixmap);
  picture_->show();
  return true;
}

void MainMenu::show_opening_picture(bool on) {
  // With no pixmap loaded, the label stays hidden even when on is true.
  picture_->setVisible(on && picture_->pixmap().isNull() == false);
}

void MainMenu::show_notes() {
  whats_new_text_->clear();
  whats_new_text_->setPlainText(
      QString::fromStdString(release_notes_text(release_notes())));
  // Covers the whole form; raise() puts it above the stack.
  whats_new_->setGeometry(rect());
  whats_new_->show();
  whats_new_->raise();
}

void MainMenu::hide_notes() { whats_new_->hide(); }

bool MainMenu::notes_shown() const { return whats_new_->isVisibleTo(this); }

QWidget* MainMenu::visible_panel() const { return stack_->currentWidget(); }

void MainMenu::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Keeps the notes box covering the form after each resize.
  whats_new_->setGeometry(rect());
}

// Fixed priority order. Example: opening off with both repeats and section on shows the repeats
// panel. The section frame appears only when repeats is off, and the working panel only when all
// three flags are off.
void MainMenu::update_stack() {
  if (opening_shown_) {
    stack_->setCurrentWidget(open_);
  } else if (repeat_shown_) {
    stack_->setCurrentWidget(repeat_);
  } else if (section_shown_) {
    stack_->setCurrentWidget(section_);
  } else {
    stack_->setCurrentWidget(store_[store_index_]);
  }
}

}  // namespace veldar::app

// The desktop Interaction's dialogs, set up and read back without being shown.
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>

#include "app/qt_interaction.hpp"

using veldar::FileChoice;
using veldar::MessageKind;
using veldar::message_kind;
using veldar::app::configure_file_dialog;
using veldar::app::message_icon;

// Checks the desktop dialogs' settings without showing any of them, so no user is needed.
class QtInteractionTest : public QObject {
  Q_OBJECT

 private slots:
  // One overwrite question: the program's when it asks one, else the dialog's.
  void saveDialogAsksOnlyWhenTheCallerDoesNot() {
    // `dialog_stays_quiet` is the expected DontConfirmOverwrite option: set only when the dialog
    // saves and the caller asks its own overwrite question.
    struct Case {
      bool save;
      bool caller_confirms;
      bool dialog_stays_quiet;
    };
    // Save with the caller confirming, save without it, and an open dialog. Only the first turns
    // off the dialog's own question.
    const Case cases[] = {{true, true, true}, {true, false, false}, {false, false, false}};
    for (const Case& c : cases) {
      QFileDialog dialog;
      FileChoice choice{"Survey Header Files (*.emh)|*.emh|All files (*.*)|*.*",
                        "Enter Name of Survey Header File to Write", "/tmp", "/tmp/mica.emh"};
      choice.caller_confirms_overwrite = c.caller_confirms;
      configure_file_dialog(dialog, choice, c.save);
      QCOMPARE(dialog.testOption(QFileDialog::DontConfirmOverwrite), c.dialog_stays_quiet);
      QCOMPARE(dialog.acceptMode(),
               c.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
      QCOMPARE(dialog.windowTitle(), QString("Enter Name of Survey Header File to Write"));
      // The expected suffix matches the first pattern of the filter, `*.emh`, written without the
      // dot.
      QCOMPARE(dialog.defaultSuffix(), QString("emh"));
    }
  }

  void messagesShowTheIconOfTheirKind() {
    struct Case {
      const char* text;
      QMessageBox::Icon icon;
    };
    // `message_kind` works out the kind from the text alone. The three texts here should map to
    // the critical, warning and information icons.
    const Case cases[] = {
        {"An error occurred while storing the survey header: disk full", QMessageBox::Critical},
        {"You must select a receiver type before continuing", QMessageBox::Warning},
        {"Merged data has been deleted", QMessageBox::Information},
    };
    for (const Case& c : cases) QCOMPARE(message_icon(message_kind(c.text)), c.icon);
  }
};

QTEST_MAIN(QtInteractionTest)
#include "qt_interaction_test.moc"

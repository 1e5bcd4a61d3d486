/*
 * Qt Test cases for the about dialog, the query form and the conversion of file filters for Qt
 * dialogs; each slot builds its own widgets, so the slots share no state. The about box is checked
 * by finding its labels by object name and comparing their text, either exactly or against a
 * pattern where the text comes from the host. Closing is driven once by the OK button and once by
 * a key press.
 */
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "app/about_box.hpp"
#include "app/form_sql.hpp"
#include "app/qt_interaction.hpp"

using veldar::app::AboutBox;

class AboutBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void showsVersionSystemAndMemory() {
    AboutBox box;
    QCOMPARE(box.windowTitle(), QString("About Veldar"));
    QCOMPARE(box.findChild<QLabel*>("label_version")->text(),
             QString("Version 3.18 September, 2004"));
    // Label3 is only matched as one word, a space and a dotted number pair, since its text depends
    // on the machine the test runs on.
    QVERIFY(QRegularExpression("^\\S+ \\d+\\.\\d+$")
                .match(box.findChild<QLabel*>("Label3")->text())
                .hasMatch());
    QCOMPARE(box.findChild<QLabel*>("Label4")->text(), QString("Memory:"));
    QVERIFY(QRegularExpression("^\\d+MB Free$")
                .match(box.findChild<QLabel*>("Label5")->text())
                .hasMatch());
    QCOMPARE(box.findChild<QLabel*>("Label6")->text(), QString("System Resources:"));
    // One to three digits then "% Free": the figure comes from the host, so only its shape is
    // checked.
    QVERIFY(QRegularExpression("^\\d{1,3}% Free$")
                .match(box.findChild<QLabel*>("Label7")->text())
                .hasMatch());
  }

  void okOrAnyKeyCloses() {
    {
      AboutBox box;
      box.show();
      box.findChild<QPushButton*>("cmdOK")->click();
      QCOMPARE(box.result(), int(QDialog::Accepted));
      QVERIFY(!box.isVisible());
    }
    {
      AboutBox box;
      box.show();
      // Any key, here Z, must close the box as OK does; only the visibility is checked here, not
      // the result code.
      QTest::keyClick(&box, Qt::Key_Z);
      QVERIFY(!box.isVisible());
    }
  }

  void queryDatabaseForm() {
    veldar::app::FormSql form;
    QCOMPARE(form.windowTitle(), QString("Query Database"));
    QCOMPARE(form.objectName(), QString("Form_SQL"));
  }

  void fileFiltersForQtDialogs() {
    using veldar::app::qt_file_filter;
    // Pipe-separated description and pattern pairs become Qt's ";;"-separated list: the pattern
    // halves are dropped and each description is kept.
    QCOMPARE(qt_file_filter("Database Files (*.mdb)|*.mdb|All files (*.*)|*.*"),
             QString("Database Files (*.mdb);;All files (*.*)"));
    // Commas inside a description's parentheses become spaces, so "(*.bmp,*.ico,*.wmf)" turns into
    // "(*.bmp *.ico *.wmf)".
    QCOMPARE(qt_file_filter("Picture Files (*.bmp,*.ico,*.wmf)|*.bmp;*.ico;*.wmf|All files (*.*)|*.*"),
             QString("Picture Files (*.bmp *.ico *.wmf);;All files (*.*)"));
    // A description without parentheses gets its pattern added: "GDP Files" with "*.raw" gives
    // "GDP Files (*.raw)".
    QCOMPARE(qt_file_filter("GDP Files|*.raw"), QString("GDP Files (*.raw)"));
  }
};

QTEST_MAIN(AboutBoxTest)
#include "about_box_test.moc"

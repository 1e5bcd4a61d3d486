// "Defaults for Plotting Data": checked as typed, stored in the preferences only when right.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/plot_info_form.hpp"
#include "app/recording_interaction.hpp"

using veldar::app::PlotInfoForm;
using veldar::app::Preferences;
using veldar::testing::RecordingInteraction;

// Each test builds its own Preferences and form, so there is no shared setup or cleanup.
class PlotInfoFormTest : public QObject {
  Q_OBJECT

 private slots:
  void showsTheStoredDefaults() {
    Preferences prefs;
    prefs.linear_cutoff = 0.5f;
    prefs.auto_scale_decay = false;
    RecordingInteraction ui;
    PlotInfoForm form(prefs, ui);
    QCOMPARE(form.windowTitle(), QString("Defaults for Plotting Data"));
    // The stored float 0.5 is shown as "0.5", and the unticked auto decay box matches the stored
    // false.
    QCOMPARE(form.findChild<QLineEdit*>("Text_linear_cutoff")->text(), QString("0.5"));
    QVERIFY(!form.findChild<QCheckBox*>("Check_auto_decay")->isChecked());
    // min_decay was not set, so this is the value a default-built Preferences holds.
    QCOMPARE(form.findChild<QLineEdit*>("Text_min_decay")->text(), QString("-5"));
    auto* workbook = form.findChild<QCheckBox*>("Check_preferred_graphics");
    QCOMPARE(workbook->text(), QString("Write plots to a workbook"));
    QVERIFY(workbook->isEnabled());
    QVERIFY(!workbook->isChecked());
  }

  void doneWithoutChangesClosesAsCancel() {
    Preferences prefs;
    RecordingInteraction ui;
    PlotInfoForm form(prefs, ui);
    // Done with nothing edited closes as Rejected and reports no change.
    form.findChild<QPushButton*>("Command_done")->click();
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QVERIFY(!form.changed());
  }

  void aBadRangeIsRefusedAndNothingStored() {
    Preferences prefs;
    RecordingInteraction ui;
    PlotInfoForm form(prefs, ui);
    // Unticking auto response makes the typed range take part in the check. Min 100 over max 10 is
    // refused with one message.
    form.findChild<QCheckBox*>("Check_auto_response")->setChecked(false);
    form.findChild<QLineEdit*>("Text_min_response")->setText("100");
    form.findChild<QLineEdit*>("Text_max_response")->setText("10");
    form.findChild<QPushButton*>("Command_done")->click();
    QCOMPARE(ui.messages, std::vector<std::string>{"The minimum response must be less than the maximum"});
    QVERIFY(!form.changed());
    // After a refusal the preferences keep their value, and min_response stays 0.
    QCOMPARE(prefs.min_response, 0.0f);

    // The same form is still open after the refusal; once max is 1000, Done accepts and copies
    // every edited field into prefs.
    form.findChild<QLineEdit*>("Text_max_response")->setText("1000");
    form.findChild<QLineEdit*>("Text_linear_cutoff")->setText("2");
    form.findChild<QPushButton*>("Command_done")->click();
    QVERIFY(form.changed());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(!prefs.auto_scale_response);
    QCOMPARE(prefs.min_response, 100.0f);
    QCOMPARE(prefs.max_response, 1000.0f);
    QCOMPARE(prefs.linear_cutoff, 2.0f);
  }

  // Ticking "Write plots to a workbook" alone is a change that "Done" stores.
  void workbookModeAloneIsStored() {
    Preferences prefs;
    prefs.auto_scale_response = true;  // stored defaults that pass the checks
    RecordingInteraction ui;
    PlotInfoForm form(prefs, ui);
    form.findChild<QCheckBox*>("Check_preferred_graphics")->setChecked(true);
    form.findChild<QPushButton*>("Command_done")->click();
    // No message at all, so the stored defaults pass every check on their own.
    QCOMPARE(ui.messages, std::vector<std::string>{});
    QVERIFY(form.changed());
    QVERIFY(prefs.plot_using_excel);
  }
};

QTEST_MAIN(PlotInfoFormTest)
#include "plot_info_form_test.moc"

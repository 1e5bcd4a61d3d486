// "Select Data to Print/Save": print mode with its three pairs and switches, channel mode for
// the multi-channel plot; double-clicks, Add All / Remove All, the Done checks, Cancel.
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

#include "app/print_options_form.hpp"
#include "app/recording_interaction.hpp"

using veldar::app::PrintOptionsForm;
using veldar::app::PrintSelections;
using veldar::app::ProgramState;
using veldar::app::SelectionPair;
using veldar::testing::RecordingInteraction;
using Names = std::vector<std::string>;

namespace {

// Three lines, two channels and three graphs. Every test in print mode starts from these.
const Names kLines{"10000N", "10100N", "10200N"};
const Names kChannels{"Hz", "Hx"};
const Names kGraphs{"Observed Response", "Rate of Decay", "% Variation"};

// Copies the texts of the rows in order, so a comparison also checks the order of the rows.
Names entries(const QListWidget* list) {
  Names out;
  for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
  return out;
}

void double_click(QListWidget* list, int row) {
  const QRect r = list->visualItemRect(list->item(row));
  // An item view takes a double-click on the item its last press was on.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
  // Both events go to the viewport at the item's centre, the point where an item view takes mouse
  // input.
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

}  // namespace

class PrintOptionsFormTest : public QObject {
  Q_OBJECT

  template <class T>
  static T* child(QWidget& form, const char* name) {
    T* w = form.findChild<T*>(name);
    if (w == nullptr) qFatal("no child %s", name);
    return w;
  }

 private slots:
  // A default PrintSelections has nothing filled, so every name shows on the "include" side.
  void printModeFirstShowsEveryEntryIncluded() {
    PrintSelections saved;
    ProgramState state;
    RecordingInteraction ui;
    PrintOptionsForm form(saved, state, kLines, kChannels, kGraphs, ui);
    QCOMPARE(form.objectName(), QString("Print_Options"));
    QCOMPARE(form.windowTitle(), QString("Select Data to Print/Save"));
    auto* tabs = child<QTabWidget>(form, "Tab_print_options");
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(entries(child<QListWidget>(form, "List_lines_include")), kLines);
    QCOMPARE(entries(child<QListWidget>(form, "List_channels_include")), kChannels);
    QCOMPARE(entries(child<QListWidget>(form, "List_graphs_include")), kGraphs);
    QVERIFY(child<QListWidget>(form, "List_lines_exclude")->count() == 0);
    QVERIFY(child<QCheckBox>(form, "Check_print_graphs")->isChecked());
    QVERIFY(!child<QCheckBox>(form, "Check_save_spreadsheets")->isChecked());
    QCOMPARE(child<QPushButton>(form, "Command_add_all_lines")->text(), QString("Add All <<"));
    QCOMPARE(child<QPushButton>(form, "Command_remove_all_lines")->text(), QString("Remove All >>"));
    // Only the options page exists until `add_page` is called.
    QCOMPARE(form.pages()->count(), 1);
  }

  void doubleClicksMoveAndDoneKeepsTheChangedPairAndSwitches() {
    PrintSelections saved;
    // A saved pair with something in it is shown as it was saved, not reset to all included.
    saved.graphs = {{"Rate of Decay"}, {"Observed Response"}, true};
    ProgramState state;
    RecordingInteraction ui;
    PrintOptionsForm form(saved, state, kLines, kChannels, kGraphs, ui);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(entries(child<QListWidget>(form, "List_graphs_include")), Names{"Rate of Decay"});
    auto* include = child<QListWidget>(form, "List_lines_include");
    auto* exclude = child<QListWidget>(form, "List_lines_exclude");
    // Row 1 is 10100N: include becomes {10000N, 10200N} and exclude becomes {10100N}.
    double_click(include, 1);
    QCOMPARE(entries(include), (Names{"10000N", "10200N"}));
    QCOMPARE(entries(exclude), Names{"10100N"});
    // Moving 10100N back appends it at the end: {10000N, 10200N, 10100N}. Moving row 0 out then
    // leaves {10200N, 10100N}.
    double_click(exclude, 0);
    double_click(include, 0);
    QCOMPARE(entries(include), (Names{"10200N", "10100N"}));
    child<QCheckBox>(form, "Check_save_spreadsheets")->setChecked(true);
    // Done copies the lists into `saved` and the switches into `state`. The graph pair was not
    // touched and keeps its saved lists.
    child<QPushButton>(form, "Command_done")->click();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(ui.messages.empty());
    QCOMPARE(saved.lines.included, (Names{"10200N", "10100N"}));
    QCOMPARE(saved.lines.excluded, Names{"10000N"});
    QCOMPARE(saved.graphs.included, Names{"Rate of Decay"});
    QVERIFY(state.save_spreadsheets);
    QVERIFY(state.print_graphs);
  }

  void doneRefusesWhatCannotBePrinted() {
    PrintSelections saved;
    ProgramState state;
    RecordingInteraction ui;
    PrintOptionsForm form(saved, state, kLines, kChannels, kGraphs, ui);
    // First Done: both switches are off.
    child<QCheckBox>(form, "Check_print_graphs")->setChecked(false);
    child<QPushButton>(form, "Command_done")->click();
    child<QCheckBox>(form, "Check_print_graphs")->setChecked(true);
    // Second Done: the lines are all excluded.
    child<QPushButton>(form, "Command_remove_all_lines")->click();
    QCOMPARE(child<QListWidget>(form, "List_lines_include")->count(), 0);
    QCOMPARE(entries(child<QListWidget>(form, "List_lines_exclude")), kLines);
    child<QPushButton>(form, "Command_done")->click();
    child<QPushButton>(form, "Command_add_all_lines")->click();
    // Third Done: the lines are back but the graphs are all excluded. Each refusal adds one
    // message and leaves the dialog open.
    child<QPushButton>(form, "Command_remove_all_graphs")->click();
    child<QPushButton>(form, "Command_done")->click();
    QCOMPARE(ui.messages, (std::vector<std::string>{"Neither graphs or save spreadsheets has been selected",
                                                    "No lines have been included",
                                                    "No graphs have been included"}));
    QVERIFY(form.result() != int(QDialog::Accepted));
    // A refused Done writes nothing, so the pairs stay unfilled.
    QVERIFY(!saved.lines.filled && !saved.graphs.filled);
  }

  void cancelKeepsNothing() {
    PrintSelections saved;
    ProgramState state;
    RecordingInteraction ui;
    PrintOptionsForm form(saved, state, kLines, kChannels, kGraphs, ui);
    // Changes made before Cancel reach neither the selections nor the program state.
    child<QPushButton>(form, "Command_remove_all_channels")->click();
    child<QCheckBox>(form, "Check_save_spreadsheets")->setChecked(true);
    child<QPushButton>(form, "Command_cancel")->click();
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QVERIFY(!saved.channels.filled);
    QVERIFY(!state.save_spreadsheets);
  }

  void channelModeTellsTheCallerWhetherToRedraw() {
    SelectionPair pair;
    RecordingInteraction ui;
    {
      // Channel mode is built from one pair and the channel names, without tabs or switches.
      PrintOptionsForm form(pair, kChannels, ui);
      QVERIFY(form.channel_mode());
      QVERIFY(form.findChild<QTabWidget*>() == nullptr);
      QVERIFY(form.findChild<QCheckBox*>("Check_print_graphs") == nullptr);
      QStringList captions;
      for (QLabel* l : form.findChildren<QLabel*>()) captions << l->text();
      QVERIFY(captions.contains("Channels to Include") && captions.contains("Channels to Exclude"));
      // The caption ends with a space, and the test checks that space.
      QCOMPARE(child<QPushButton>(form, "Command_cancel")->text(), QString("Cancel "));
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      double_click(child<QListWidget>(form, "List_plot_channels_include"), 1);
      // A move followed by Cancel asks for no redraw and leaves the pair unfilled.
      child<QPushButton>(form, "Command_cancel")->click();
      QVERIFY(!form.redraw());
      QVERIFY(!pair.filled);
    }
    {
      PrintOptionsForm form(pair, kChannels, ui);
      // Done with no channel included is refused, with the message below.
      child<QPushButton>(form, "Command_remove_all_plot_channels")->click();
      child<QPushButton>(form, "Command_done")->click();
      QCOMPARE(ui.messages, std::vector<std::string>{"No channels have been included"});
      QVERIFY(!form.redraw());
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      // After Remove All, row 1 of exclude is Hx. Moving it back gives included {Hx} and excluded
      // {Hz}, and Done now asks for a redraw.
      double_click(child<QListWidget>(form, "List_plot_channels_exclude"), 1);
      child<QPushButton>(form, "Command_done")->click();
      QCOMPARE(form.result(), int(QDialog::Accepted));
      QVERIFY(form.redraw());
      QCOMPARE(pair.included, Names{"Hx"});
      QCOMPARE(pair.excluded, Names{"Hz"});
    }
    {
      // Opened again: the kept lists, and Done without a move asks for no redraw.
      PrintOptionsForm form(pair, kChannels, ui);
      QCOMPARE(entries(child<QListWidget>(form, "List_plot_channels_include")), Names{"Hx"});
      child<QPushButton>(form, "Command_done")->click();
      QVERIFY(!form.redraw());
    }
  }

  void aFurtherPageCanBeAddedAndShown() {
    PrintSelections saved;
    ProgramState state;
    RecordingInteraction ui;
    PrintOptionsForm form(saved, state, kLines, kChannels, kGraphs, ui);
    auto* progress = new QLabel("progress");
    const int index = form.add_page(progress);
    // The options page is at index 0, so the first page added gets index 1.
    QCOMPARE(index, 1);
    form.show_page(index);
    QCOMPARE(form.pages()->currentWidget(), static_cast<QWidget*>(progress));
  }
};

QTEST_MAIN(PrintOptionsFormTest)
#include "print_options_form_test.moc"

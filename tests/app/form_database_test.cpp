// The database browser over the example survey: groupings, a reading's panel and decay, the
// pop-up actions and the closing work, as the person uses them.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <memory>

#include "app/browse_model.hpp"
#include "app/form_database.hpp"
#include "app/recording_interaction.hpp"
#include "database/data_binary.hpp"
#include "display/widgets/graph_control.hpp"
#include "support/example_survey.hpp"
#include "support/temp_dir.hpp"

using veldar::app::FormDatabase;
using veldar::review::Grouping;
using veldar::review::NodeAction;
using veldar::testing::RecordingInteraction;
namespace db = veldar::db;

// Each test opens FormDatabase on a freshly built example survey in a temporary folder; init and
// cleanup run around every slot, rebuilding the file and resetting the counters, so each test sees
// the unchanged survey whatever ran before.
class FormDatabaseTest : public QObject {
  Q_OBJECT

 private:
  // The temporary folder holds the survey file; cleanup releases the database before resetting
  // this, so the file is closed when the folder goes.
  std::unique_ptr<veldar::testing::TempDir> dir_;
  std::string path_;
  db::Database db_;
  RecordingInteraction ui_;
  // These three record what the form reports through its callbacks, reset to zero and false for
  // each test.
  int finished_ = 0;
  bool changed_ = false;
  int cleanups_ = 0;

  // The context wires the recording interaction to answer dialogs, counts finished calls and keeps
  // their database_changed flag, and counts clean-ups through the second hook; the first hook is
  // left null.
  std::unique_ptr<FormDatabase> open(Grouping g) {
    veldar::app::DatabaseFormContext c;
    c.ui = &ui_;
    c.db = &db_;
    c.hooks = {nullptr, [this] { ++cleanups_; }};
    c.finished = [this](const veldar::review::BrowserChanges& ch,
                        const veldar::review::FinishResult&) {
      ++finished_;
      changed_ = ch.database_changed;
    };
    return std::make_unique<FormDatabase>(c, g);
  }
  template <class W>
  static W* child(QWidget* form, const char* name) {
    // A missing control only warns and returns null, so the test then fails on the dereference;
    // the warning names the object to look for.
    W* w = form->findChild<W*>(name);
    if (w == nullptr) qWarning("no control %s", name);
    return w;
  }
  // Returns the first value of a query as text, so numbers are compared as strings such as "-1" or
  // "3".
  std::string query(const std::string& sql) { return db_.scalar(sql).as_text(); }

 private slots:
  void init() {
    dir_ = std::make_unique<veldar::testing::TempDir>();
    path_ = dir_->file("example.mdb");
    // make_example_survey returns an error text on failure and an empty optional on success.
    const auto failed = veldar::testing::make_example_survey(path_);
    QVERIFY2(!failed, failed.value_or("").c_str());
    db_ = db::Database::open(path_);
    // Drops queued answers and recorded messages left by the previous test.
    ui_ = RecordingInteraction();
    finished_ = 0;
    changed_ = false;
    cleanups_ = 0;
  }
  void cleanup() {
    // Assigning a default Database releases the open file before the folder is deleted.
    db_ = db::Database();
    dir_.reset();
  }

  void readingShowsItsValuesAndDecayAndKeepsItsPlaceAcrossGroupings() {
    auto form = open(Grouping::Line);
    QVERIFY(form->loaded());
    QVERIFY(form->select_reading(4));
    auto* panel = child<QGroupBox>(form.get(), "Frame_reading");
    QVERIFY(!panel->isHidden());
    QCOMPARE(panel->title(), QString("Line: 10000N  Station: 9600  Channel: Z_16Hz"));
    QCOMPARE(child<QLineEdit>(form.get(), "Text_current")->text(), QString("10.15"));
    QVERIFY(child<QCheckBox>(form.get(), "Check_use_reading")->isChecked());
    auto* graph = child<veldar::display::GraphControl>(form.get(), "kqGraph_repeats");
    QCOMPARE(graph->plot().series.size(), std::size_t{1});
    QVERIFY(graph->plot().series[0].x.size() > 10);

    // Another grouping finds the same reading again.
    form->choose_grouping(static_cast<int>(Grouping::Station));
    QCOMPARE(form->shown_reading().value_or(0), 4LL);
    auto* tree = child<QTreeView>(form.get(), "TreeView_database");
    QCOMPARE(tree->currentIndex().data().toString().left(11), QString("Repeat 1 : "));
    QCOMPARE(tree->currentIndex().parent().data().toString(), QString("Z_16Hz"));

    // A click on window 3 switches it off in the stored data, a second click on again.
    form->toggle_window(3);
    db::WindowData d = db::decode_data_binary(
        db_.scalar("SELECT DataBinary FROM [Readings Data Table] WHERE ID = 4").as_bytes(), 20);
    QCOMPARE(d.second[2], 1.0f);
    QCOMPARE(graph->plot().series[0].style[2], veldar::display::kPointHighlighted);
    form->toggle_window(3);
    d = db::decode_data_binary(
        db_.scalar("SELECT DataBinary FROM [Readings Data Table] WHERE ID = 4").as_bytes(), 20);
    QCOMPARE(d.second[2], 0.0f);
  }

  void popupActionsOnNodesAndTheClosingWork() {
    auto form = open(Grouping::Line);
    // The node path runs line, station, channel, the Line grouping's levels.
    QVERIFY(form->select_node({"10000N", "9600", "Z_16Hz"}));
    const std::string before = query("SELECT DataMultiplier FROM [Readings Data Table] WHERE ID = 5");
    // Invert acts on every reading under the node, so both reading 4 and reading 5 end with a
    // multiplier of -1.
    form->run_action(NodeAction::Invert);
    QCOMPARE(ui_.messages.back(), std::string("The specified data has been inverted"));
    QCOMPARE(query("SELECT DataMultiplier FROM [Readings Data Table] WHERE ID = 5"), std::string("-1"));
    QCOMPARE(query("SELECT DataMultiplier FROM [Readings Data Table] WHERE ID = 4"), std::string("-1"));
    // The tree comes back to the node acted on.
    auto* tree = child<QTreeView>(form.get(), "TreeView_database");
    QCOMPARE(tree->currentIndex().data().toString(), QString("Z_16Hz"));

    // Turning the station's readings off, then deleting one reading after its question.
    QVERIFY(form->select_node({"10000N", "9600"}));
    // TurnOff on a station node sets all three masks to 'SKP ' on each of the station's three
    // readings.
    form->run_action(NodeAction::TurnOff);
    QCOMPARE(query("SELECT COUNT(*) FROM [Readings Data Table] WHERE Station = 9600 AND "
                   "Mask_A = 'SKP ' AND Mask_B = 'SKP ' AND Mask_UA = 'SKP '"),
             std::string("3"));
    QVERIFY(form->select_reading(6));
    // The queued Yes answers the confirmation question that Delete asks before removing reading 6.
    ui_.answers.push_back(veldar::Answer::Yes);
    form->run_action(NodeAction::Delete);
    QCOMPARE(ui_.questions.back(), std::string("Confirm deletion of all data for the current node"));
    QCOMPARE(query("SELECT COUNT(*) FROM [Readings Data Table] WHERE ID = 6"), std::string("0"));
    QCOMPARE(tree->currentIndex().data().toString(), QString("9600"));

    // The close box does what "Done" does: the clean-up after a deletion, once.
    QCOMPARE(finished_, 0);
    // Closing the window finishes as Done does: one finished call with the changed flag set after
    // the deletion, and one clean-up; the later press_done finishes nothing more.
    form->close();
    QCOMPARE(finished_, 1);
    QVERIFY(changed_);
    QCOMPARE(cleanups_, 1);
    form->press_done();
    QCOMPARE(finished_, 1);
  }

  // Scaling, resetting, turning on and renaming from the pop-up menu, with their questions.
  void theOtherPopupActions() {
    auto form = open(Grouping::Line);
    QVERIFY(form->select_node({"10000N", "9600", "Z_16Hz"}));
    // The queued input answers the scale prompt; "2" becomes the stored multiplier of the node's
    // readings.
    ui_.inputs.push_back(std::string("2"));
    form->run_action(NodeAction::Scale);
    QCOMPARE(ui_.questions.back(), std::string("Enter the scale value to use"));
    QCOMPARE(ui_.messages.back(), std::string("The specified data has been scaled"));
    QCOMPARE(query("SELECT DataMultiplier FROM [Readings Data Table] WHERE ID = 4"), std::string("2"));
    form->run_action(NodeAction::ResetScale);
    QCOMPARE(ui_.messages.back(),
             std::string("The data scaling for the specified data has been reset"));
    QCOMPARE(query("SELECT DataMultiplier FROM [Readings Data Table] WHERE ID = 4"), std::string("1"));
    // Turning off then on restores Mask_A and Mask_B to "RAW " and leaves Mask_UA as four blanks,
    // giving the twelve-character concatenation below.
    form->run_action(NodeAction::TurnOff);
    form->run_action(NodeAction::TurnOn);
    QCOMPARE(ui_.messages.back(), std::string("The specified data has been enabled"));
    QCOMPARE(query("SELECT Mask_A || Mask_B || Mask_UA FROM [Readings Data Table] WHERE ID = 5"),
             std::string("RAW RAW     "));

    // Renaming is offered on the roots of the Channel grouping, and renames everywhere.
    auto by_channel = open(Grouping::Channel);
    QVERIFY(by_channel->select_node({"Z_4Hz"}));
    ui_.inputs.push_back(std::string("Z_4Hz_B"));
    by_channel->run_action(NodeAction::RenameChannel);
    QCOMPARE(ui_.questions.back(), std::string("Enter the new channel name"));
    // The two counts are compared rather than a fixed number, so the check holds however many
    // readings the example has on that channel.
    QCOMPARE(query("SELECT COUNT(*) FROM [Readings Data Table] WHERE ReadingDataType = 'Z_4Hz_B'"),
             query("SELECT COUNT(*) FROM [Readings Data Table] WHERE ReadingDataType LIKE 'Z_4Hz*'"));
    QCOMPARE(ui_.messages.back(), std::string("Rename operation complete"));
    auto* tree = child<QTreeView>(by_channel.get(), "TreeView_database");
    QCOMPARE(tree->currentIndex().data().toString(), QString("Z_4Hz_B"));
    QVERIFY(ui_.unexpected.empty());
  }

  // Every grouping opens on its root nodes, the reading's levels below them.
  void everyGroupingOpensOnItsRootNodes() {
    // roots and paths are indexed by the grouping index 0 to 6 that grouping_from_index maps; each
    // path leads from a root to a deepest group node.
    const char* const roots[] = {"line_10000n.raw", "Z_16Hz", "10000N", "9550", "line_10000n.raw",
                                 "line_10000n.raw", "line_10000n.raw"};
    const std::vector<std::vector<std::string>> paths = {
        {"line_10000n.raw", "10000N", "9600", "Z_16Hz"}, {"Z_16Hz", "10000N", "9600"},
        {"10000N", "9600", "Z_16Hz"},                    {"9600", "10000N", "Z_16Hz"},
        {"line_10000n.raw", "0005"},                     {"line_10000n.raw", "1", "0005"},
        {"line_10000n.raw", "16", "0005"}};
    for (int g = 0; g < 7; ++g) {
      auto form = open(*veldar::review::grouping_from_index(g));
      QVERIFY(form->loaded());
      auto* tree = child<QTreeView>(form.get(), "TreeView_database");
      QCOMPARE(tree->model()->index(0, 0).data().toString(), QString(roots[g]));
      // Down to a deepest group node, whose children are the readings.
      QVERIFY2(form->select_node(paths[static_cast<std::size_t>(g)]), roots[g]);
      auto* model = static_cast<veldar::app::BrowseModel*>(tree->model());
      // The model reads children on demand; fetch_now loads the selected node's rows at once so
      // its first child can be read without waiting.
      model->fetch_now(tree->currentIndex());
      const QString first = model->index(0, 0, tree->currentIndex()).data().toString();
      QVERIFY2(first.startsWith("Repeat 1 : "), qPrintable(QString(roots[g]) + ": " + first));
    }
    // None of the seven groupings may show a message while opening.
    QVERIFY(ui_.messages.empty());
  }

  void anEmptySurveyDoesNotOpen() {
    const std::string empty = dir_->file("empty.mdb");
    // The command-line tool creates a database with only the example header, so it has no
    // readings; status 0 means it was created.
    QCOMPARE(veldar::testing::run_cli("create " + veldar::testing::quoted(empty) + " --header " +
                                      veldar::testing::quoted(std::string(VELDAR_EXAMPLES) +
                                                              "/survey.emh")).status, 0);
    db_ = db::Database::open(empty);
    auto form = open(Grouping::DataFile);
    // Without readings the form reports not loaded and shows exactly one message.
    QVERIFY(!form->loaded());
    QCOMPARE(ui_.messages, std::vector<std::string>{"There is no data in the database"});
  }
};

QTEST_MAIN(FormDatabaseTest)
#include "form_database_test.moc"

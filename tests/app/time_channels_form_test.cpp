// The time-channel editor over a channel of a real database file.
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/recording_interaction.hpp"
#include "app/time_channels_form.hpp"
#include "database/engine.hpp"
#include "database/schema.hpp"
#include "survey/chn_file.hpp"
#include "survey/header_store.hpp"
#include "survey/time_windows.hpp"

using veldar::app::TimeChannelsForm;
using veldar::survey::WindowColumn;
using veldar::testing::RecordingInteraction;
namespace survey = veldar::survey;
namespace db = veldar::db;

// Exercises TimeChannelsForm against a real database built afresh for each test. init stores a
// header with two Z channels, Z_4Hz at 4 and Z_16Hz at 16, then three time windows for Z_16Hz and
// an empty window set for Z_4Hz. Each test builds the form on one channel together with the
// fixture's pending_ flag, which the form sets once it writes. cleanup checks that no unexpected
// interaction was recorded and closes the database.
class TimeChannelsFormTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  RecordingInteraction ui_;
  db::Database db_;
  // Handed to each form; it is true only after that form has written to the database.
  bool pending_ = false;
  // The channel names offered to the form; init also names the two channels from this list.
  const std::vector<std::string> menu_ = {"Z_4Hz", "Z_16Hz"};

  std::string path(const char* name) const { return (dir_->path() + "/" + name).toStdString(); }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    ui_ = RecordingInteraction{};
    QVERIFY(db::create_database(path("t.mdb"), ui_).ok);
    db_ = db::Database::open(path("t.mdb"));
    survey::SurveyHeader h;
    // The header starts from its reset values, and only its first two channels are filled in.
    survey::reset_header(h);
    for (int i = 0; i < 2; ++i) {
      survey::ChannelDefinition& c = h.channels[static_cast<std::size_t>(i)];
      c.name = menu_[static_cast<std::size_t>(i)];
      c.component = "Z";
      c.antenna_delay = 0.05f;
      c.tx_side_x = 200.0f;
      c.tx_side_y = 100.0f;
      c.tx_turns = 1;
      c.tx_frequency = i == 0 ? 4.0f : 16.0f;
    }
    survey::HeaderFlags flags;
    // A local flag for the setup writes, kept apart from pending_.
    bool pending = false;
    survey::store_header(db_, h, flags, "Station", pending);
    bool write = true;
    // Windows are given as {centre, width} pairs: 0.08/0.02, 0.12/0.04 and 0.2/0.08.
    QVERIFY(survey::store_windows(db_, "Z_16Hz", write, {{0.08f, 0.02f}, {0.12f, 0.04f}, {0.2f, 0.08f}},
                                  pending, ui_));
    // Z_4Hz has its columns but no windows yet.
    write = true;
    QVERIFY(survey::store_windows(db_, "Z_4Hz", write, {}, pending, ui_));
    // Cleared after setup, so each test sees only what its form writes.
    pending_ = false;
  }
  void cleanup() {
    QVERIFY2(ui_.unexpected.empty(), ui_.unexpected.empty() ? "" : ui_.unexpected[0].c_str());
    db_.close();
  }

  void showsTheChannelAndItsWindows() {
    TimeChannelsForm form(db_, "Z_16Hz", menu_, pending_, ui_);
    QVERIFY(form.loaded());
    QCOMPARE(form.windowTitle(), QString("Time Channel Information for : Z_16Hz"));
    // The frequency is shown without decimals and cannot be edited.
    QCOMPARE(form.findChild<QLineEdit*>("Text_tx_frequency")->text(), QString("16"));
    QVERIFY(form.findChild<QLineEdit*>("Text_tx_frequency")->isReadOnly());
    auto* grid = form.findChild<QTableWidget*>("Grid_timechan");
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), QString(" Centre"));
    // The centre 0.08 is shown as 8.000E-2, while 0.2 in the third row is shown as 0.200.
    QCOMPARE(grid->item(0, 1)->text(), QString("8.000E-2"));
    QCOMPARE(grid->item(2, 1)->text(), QString("0.200"));
    // Done without a change writes nothing.
    QVERIFY(form.done_clicked());
    QVERIFY(!form.written());
    QVERIFY(!pending_);
  }

  void unknownChannelIsNotShown() {
    // A channel name absent from the database leaves the form unloaded, with one message.
    TimeChannelsForm form(db_, "Nope", menu_, pending_, ui_);
    QVERIFY(!form.loaded());
    QCOMPARE(ui_.messages, std::vector<std::string>{"Selected channel definition was not found"});
  }

  void cellEditsFollowTheRulesAndDoneStores() {
    TimeChannelsForm form(db_, "Z_16Hz", menu_, pending_, ui_);
    auto* grid = form.findChild<QTableWidget*>("Grid_timechan");
    // Rows are counted from 1: row 2 is the 0.12 window, and 0.3 is refused because it is not
    // below the next centre of 0.2.
    form.edit_cell(2, WindowColumn::Centre, "0.3");
    QCOMPARE(ui_.messages.back(),
             std::string("The new window centre must be less than that for the next window"));
    form.edit_cell(2, WindowColumn::Width, "abc");
    QCOMPARE(ui_.messages.back(), std::string("The specified value is not valid"));
    // Neither refused edit changed the form.
    QVERIFY(!form.changed());
    form.edit_cell(2, WindowColumn::Width, "0.02");
    QVERIFY(form.changed());
    QCOMPARE(grid->item(1, 4)->text(), QString("0.020"));
    // Column 2 follows the new width: 0.12 - 0.02/2 = 0.110.
    QCOMPARE(grid->item(1, 2)->text(), QString("0.110"));
    // A value the checks of Done refuse keeps the form open.
    form.findChild<QLineEdit*>("Text_tx_turns")->setText("0");
    QVERIFY(!form.done_clicked());
    QCOMPARE(ui_.messages.back(), std::string("The Tx Turns must be positive"));
    form.findChild<QLineEdit*>("Text_tx_turns")->setText("2");
    QVERIFY(form.done_clicked());
    QVERIFY(form.written());
    // A written form sets the pending flag it was given; the three windows and the turns are now
    // stored.
    QVERIFY(pending_);
    const survey::TimeWindows stored = survey::load_windows(db_, "Z_16Hz");
    QCOMPARE(stored.size(), std::size_t(3));
    QCOMPARE(stored[1].width, 0.02f);
    QCOMPARE(db_.scalar("SELECT SurveyAntTxTurns FROM [Antenna Data Table] WHERE SurveyAntName = ?",
                        {db::Value("Z_16Hz")}).as_int(), 2);
  }

  void loadDefinitionsFromAndChannelFiles() {
    TimeChannelsForm form(db_, "Z_4Hz", menu_, pending_, ui_);
    QCOMPARE(form.windows().size(), std::size_t(0));
    // With no windows, the grid is disabled.
    QVERIFY(!form.findChild<QTableWidget*>("Grid_timechan")->isEnabled());
    // Copies the Z_16Hz definition, with its three windows and frequency 16, into this form.
    form.load_from("Z_16Hz");
    QCOMPARE(form.windows().size(), std::size_t(3));
    QCOMPARE(form.findChild<QLineEdit*>("Text_tx_frequency")->text(), QString("16"));
    // Written with the antenna delay taken off, read as given.
    ui_.files.push_back(path("w.chn"));
    form.save_channel_file();
    ui_.files.push_back(path("w.chn"));
    form.read_channel_file();
    QCOMPARE(form.windows().size(), std::size_t(3));
    // The first centre of 0.08, less the 0.05 antenna delay, is written as 0.03 and read back
    // unchanged.
    QVERIFY(std::abs(form.windows()[0].centre - 0.03f) < 1e-6f);
    QVERIFY(form.done_clicked());
    // Saved under the form's own channel.
    QCOMPARE(survey::load_windows(db_, "Z_4Hz").size(), std::size_t(3));
  }
};

// Runs every private slot, with init and cleanup around each test.
QTEST_MAIN(TimeChannelsFormTest)
#include "time_channels_form_test.moc"

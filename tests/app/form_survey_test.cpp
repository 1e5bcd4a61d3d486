// The survey design form and the channel definition form: constructed, filled through their
// controls, driven through their chans, read back through their accessors.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/core/receiver_definitions.hpp"
#include "app/form_define_channel.hpp"
#include "app/form_survey.hpp"
#include "app/recording_interaction.hpp"
#include "common/text.hpp"
#include "database/engine.hpp"
#include "database/schema.hpp"
#include "survey/header_file.hpp"
#include "survey/header_store.hpp"

using veldar::Answer;
using veldar::app::FormDefineChannel;
using veldar::app::FormSurvey;
using veldar::app::SurveyFormContext;
using veldar::testing::RecordingInteraction;
namespace survey = veldar::survey;
namespace db = veldar::db;

namespace {

// Every field is filled in as text, and these values pass the define-channel form's save in
// defineChannelFormOverItsLogic. Tests can therefore treat the result as a valid channel and
// change only the name or a single field, as the 16 Hz and gain variants do.
survey::DefineChannelForm channel_fields(const std::string& name) {
  survey::DefineChannelForm f;
  f.name = name;
  f.device = "ZONGE TEM/3";
  f.component = "Z";
  f.units = "V/A";
  f.side = "1";
  f.area = "10000";
  f.gain = "1";
  f.offset_x = "0";
  f.offset_y = "0";
  f.antenna_delay = "0.05";
  f.alias_delay = "0.0125";
  f.tx_frequency = "4";
  f.tx_side_x = "200";
  f.tx_side_y = "100";
  f.tx_turns = "1";
  f.tx_delay = "0.1";
  return f;
}

}  // namespace

// Each test builds a FormSurvey over this fixture's fields, which stand in for the host's shared
// state. The form writes through the pointers in the context, so tests drive it and then read
// header_, flags_, header_path_ and changes_pending_ directly.
class FormSurveyTest : public QObject {
  Q_OBJECT

 private:
  // Recreated in init so every test writes its files into a fresh temporary directory; path()
  // joins names onto it.
  std::unique_ptr<QTemporaryDir> dir_;
  // Scripted interaction: tests queue files, answers and inputs for the form to use, then read
  // back the messages, questions and file titles the form produced.
  RecordingInteraction ui_;
  survey::SurveyHeader header_;
  survey::HeaderFlags flags_;
  std::string header_path_;
  // Set by the form when a save also writes to the open database, as savingInAnOpenDatabase
  // checks.
  bool changes_pending_ = false;
  // Built once per fixture and not reset in init; every form and define-channel dialog in these
  // tests reads this same list.
  veldar::app::ReceiverDefinitions receivers_ = veldar::app::built_in_receiver_definitions();
  // Opened only by savingInAnOpenDatabase; cleanup closes it after every test.
  db::Database db_;

  // Links the form to the fixture's state by pointer. The database and its path are attached only
  // on request, so most tests run the form with no database.
  SurveyFormContext context(bool with_database = false) {
    SurveyFormContext c;
    c.header = &header_;
    c.flags = &flags_;
    c.header_path = &header_path_;
    c.ui = &ui_;
    c.receivers = &receivers_;
    c.changes_pending = &changes_pending_;
    if (with_database) {
      c.database = &db_;
      c.database_path = db_.path();
    }
    return c;
  }
  std::string path(const char* name) const { return (dir_->path() + "/" + name).toStdString(); }
  template <class T>
  static T* child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(name);
    if (c == nullptr) qWarning("no control %s", name);
    return c;
  }
  static void set_text(QWidget& w, const char* name, const QString& text) {
    child<QLineEdit>(w, name)->setText(text);
  }
  // The define-channel form answers with these fields and saves.
  static void define_with(FormSurvey& form, const survey::DefineChannelForm& fields) {
    // The lambda captures the fields by copy, so they stay valid after the caller's object is
    // gone. Each later add_new_channel or edit_channel runs it whenever the form calls
    // run_define_channel.
    form.run_define_channel = [fields](FormDefineChannel& d) {
      d.set_values(fields);
      d.save();
    };
  }

 private slots:
  // Runs before each test: resets the directory, interaction, header, flags, path and pending
  // flag, so no test sees messages or files left by an earlier one.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    ui_ = RecordingInteraction{};
    header_ = survey::SurveyHeader{};
    flags_ = survey::HeaderFlags{};
    header_path_.clear();
    changes_pending_ = false;
  }
  void cleanup() {
    // Fails the test if the recording interaction logged anything as unexpected and prints the
    // first entry; the conditional stops [0] from being read on an empty list.
    QVERIFY2(ui_.unexpected.empty(), ui_.unexpected.empty() ? "" : ui_.unexpected[0].c_str());
    db_.close();
  }

  // A header that is not ready and has no path opens the form in new-survey mode, which resets the
  // header, so the name set first is cleared.
  void opensInNewSurveyModeWithItsLists() {
    header_.survey_name = "left over";
    FormSurvey form(context());
    QCOMPARE(form.windowTitle(), QString("Survey Design Utility"));
    QVERIFY(form.new_survey_mode());
    QCOMPARE(header_.survey_name, std::string());  // the header was reset
    QCOMPARE(child<QComboBox>(form, "Combo_mapprojection")->currentText(), QString("AMG"));
    QCOMPARE(child<QComboBox>(form, "Combo_mapdatum")->currentText(), QString("AGD66"));
    QCOMPARE(child<QComboBox>(form, "Combo_hemisphere")->currentText(), QString("Southern"));
    QCOMPARE(child<QComboBox>(form, "Combo_surveyspheroid")->currentText(), QString("ANS"));
    QCOMPARE(child<QComboBox>(form, "Combo_surveyrxmodel")->count(), 11);
    // Index -1 means no receiver is chosen yet, which returnToVeldarRefusals relies on for its
    // first refusal.
    QCOMPARE(child<QComboBox>(form, "Combo_surveyrxmodel")->currentIndex(), -1);
    QCOMPARE(child<QComboBox>(form, "Combo_SurveyRxArray")->count(), 6);
    QCOMPARE(child<QLineEdit>(form, "Text_Powerline_Filter_Freq")->text(), QString("50"));
    QVERIFY(!form.scan_frame_shown());
    QCOMPARE(form.current_tab(), int(FormSurvey::kSurveyTab));
    QVERIFY(!child<QPushButton>(form, "Command_deletechannel")->isHidden());
    QVERIFY(!flags_.database_out_of_date);
    auto* grid = child<QTableWidget>(form, "Grid_database_channel");
    // The grid always has 32 rows, defined or not; row index 4 shows "5" in column 0, so the
    // numbering column is one-based.
    QCOMPARE(grid->rowCount(), 32);
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), QString("Channel Name"));
    QCOMPARE(grid->item(4, 0)->text(), QString("5"));
  }

  void windowCloseBoxAndEscapeDoNothing() {
    FormSurvey form(context());
    form.show();
    // close() returns false because the close event is refused; only cancel_changes hides the
    // dialog, and it leaves the result Rejected.
    QVERIFY(!form.close());
    QVERIFY(form.isVisible());
    QTest::keyClick(&form, Qt::Key_Escape);
    QVERIFY(form.isVisible());
    form.cancel_changes();
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Rejected));
  }

  // select_tab returns false and stays on the current tab when the section being left fails its
  // check, and the reason appears in ui_.messages.
  void leavingATabChecksItsSection() {
    FormSurvey form(context());
    set_text(form, "Text_surveycost", "a lot");
    QVERIFY(!form.select_tab(FormSurvey::kContractorTab));
    QCOMPARE(form.current_tab(), int(FormSurvey::kSurveyTab));
    QCOMPARE(ui_.messages, std::vector<std::string>{"Survey Cost must be numeric"});
    set_text(form, "Text_surveycost", "1200");
    QVERIFY(form.select_tab(FormSurvey::kContractorTab));
    // The contractor tab needs a duty cycle.
    QVERIFY(!form.select_tab(FormSurvey::kGeographicTab));
    QCOMPARE(ui_.messages.back(), std::string("Duty cycle must be between 0 and 100"));
    set_text(form, "Text_SurveyDutyCycle", "50");
    QVERIFY(form.select_tab(FormSurvey::kGeographicTab));
    // A zone of 120 is refused and 54 is accepted.
    set_text(form, "zone", "120");
    QVERIFY(!form.select_tab(FormSurvey::kThresholdTab));
    QCOMPARE(ui_.messages.back(), std::string("Map zone is invalid"));
    set_text(form, "zone", "54");
    QVERIFY(form.select_tab(FormSurvey::kThresholdTab));
    // An edited threshold must be stored before the tab is left.
    set_text(form, "Text_threshold0", "3");
    QVERIFY(form.thresholds_changed());
    QVERIFY(!form.select_tab(FormSurvey::kCommentsTab));
    QCOMPARE(ui_.messages.back(), std::string("You must store thresholds before continuing"));
    // Loading the default set clears the changed state, which is what lets the comments tab open.
    form.set_thresholds_default();
    QVERIFY(!form.thresholds_changed());
    QVERIFY(form.select_tab(FormSurvey::kCommentsTab));
  }

  void thresholdButtons() {
    FormSurvey form(context());
    form.set_thresholds_default();
    QCOMPARE(child<QLineEdit>(form, "Text_threshold1")->text(), QString("28"));
    QCOMPARE(child<QLineEdit>(form, "Text_maskdescription")->text(),
             QString("Typical Survey Thresholds"));
    // The default set records DEFAULT as its mask file name and the null set records NULL, so
    // form_values shows which set was loaded.
    QCOMPARE(form.form_values().mask_file_name, std::string("DEFAULT"));
    form.set_thresholds_null();
    QCOMPARE(child<QLineEdit>(form, "Text_threshold1")->text(), QString());
    QCOMPARE(form.form_values().mask_description, std::string("No thresholds to be applied"));
    QCOMPARE(form.form_values().mask_file_name, std::string("NULL"));
    // Stored in a threshold file: checked first, then written.
    set_text(form, "Text_threshold0", "30");
    set_text(form, "Text_threshold1", "20");
    // With 30 then 20 the check fails before any file dialog opens, so no file title is recorded
    // and the thresholds remain changed; 30 then 40 passes and is written.
    form.store_thresholds();
    QCOMPARE(ui_.file_titles.size(), std::size_t(0));
    QVERIFY(!ui_.messages.empty());
    QVERIFY(form.thresholds_changed());
    set_text(form, "Text_threshold1", "40");
    // Queued path the save dialog will return; store_thresholds then records it as the mask file
    // name.
    ui_.files.push_back(path("qc.udt"));
    form.store_thresholds();
    QVERIFY(!form.thresholds_changed());
    QCOMPARE(form.form_values().mask_file_name, path("qc.udt"));
    form.set_thresholds_null();
    ui_.files.push_back(path("qc.udt"));
    // After the null set cleared the boxes, reading qc.udt brings back 30, which shows that the
    // stored file round-trips.
    form.read_thresholds();
    QCOMPARE(child<QLineEdit>(form, "Text_threshold0")->text(), QString("30"));
  }

  void returnToVeldarRefusals() {
    FormSurvey form(context());
    form.show();
    // The receiver check comes before the store check: with no model the first refusal is about
    // the receiver, and only after one is chosen does the unstored header refuse.
    QVERIFY(!form.return_to_veldar());
    QCOMPARE(ui_.messages.back(), std::string("You must select a receiver type before continuing"));
    child<QComboBox>(form, "Combo_surveyrxmodel")->setCurrentText("PROTEM");
    QVERIFY(!form.return_to_veldar());
    QCOMPARE(ui_.messages.back(), std::string("You must store header file before continuing"));
    QVERIFY(form.isVisible());
    QVERIFY(!flags_.ready);
  }

  void saveChecksEverySectionFirst() {
    FormSurvey form(context());
    set_text(form, "Text_SurveyDutyCycle", "50");
    child<QComboBox>(form, "Combo_surveyrxmodel")->setCurrentText("GDP-32");
    // With a receiver set but no channel defined, the save stops at its checks, and the empty
    // file_titles shows that no save dialog was opened.
    QVERIFY(!form.save_current_header());
    QCOMPARE(ui_.messages.back(),
             std::string("You must specify at least one antenna for this receiver before "
                         "continuing"));
    QVERIFY(ui_.file_titles.empty());
  }

  void defineChannelsSaveAndReturn() {
    FormSurvey form(context());
    form.show();
    set_text(form, "Text_surveyname", "Mt Mica");
    set_text(form, "Text_surveycostcode", "C-17");
    set_text(form, "Text_SurveyDutyCycle", "50");
    set_text(form, "Text_surveystart", "03/05/2004");
    child<QComboBox>(form, "Combo_surveyrxmodel")->setCurrentText("GDP-32");
    child<QComboBox>(form, "Combo_SurveyRxArray")->setCurrentText("In Loop");
    child<QPlainTextEdit>(form, "Text_surveycomments")->setPlainText("line one\nline two");
    // Each define_with replaces run_define_channel, so the second add_new_channel defines the 16
    // Hz channel in the next free row.
    define_with(form, channel_fields("Z_4Hz"));
    form.add_new_channel();
    survey::DefineChannelForm late = channel_fields("Z_16Hz");
    late.tx_frequency = "16";
    define_with(form, late);
    form.add_new_channel();
    auto* grid = child<QTableWidget>(form, "Grid_database_channel");
    QCOMPARE(grid->item(0, 1)->text(), QString("Z_4Hz"));
    QCOMPARE(grid->item(1, 1)->text(), QString("Z_16Hz"));
    // current_channel is one-based: after two additions the second row is current.
    QCOMPARE(form.current_channel(), 2);
    QVERIFY(flags_.file_out_of_date);

    // The path is given without an extension; the save adds .emh for the header and derives
    // mica.udt for the thresholds file.
    ui_.files.push_back(path("mica"));
    QVERIFY(form.save_current_header());
    QCOMPARE(header_path_, path("mica.emh"));
    QVERIFY(!flags_.file_out_of_date);
    QCOMPARE(header_.survey_name, std::string("Mt Mica"));
    QCOMPARE(header_.rx_model, std::string("GDP-32"));
    QCOMPARE(header_.channels[1].name, std::string("Z_16Hz"));
    QCOMPARE(header_.channels[1].tx_frequency, 16.0f);
    // The plain-text newline is stored as a CR LF pair in the header's comments.
    QCOMPARE(header_.comments, std::string("line one\r\nline two"));
    QCOMPARE(header_.thresholds.file_name, path("mica.udt"));

    // The file reads back to the same header.
    survey::SurveyHeader back;
    std::string back_path;
    // A return of 0 means the file read cleanly; comparing channels and name shows the write and
    // read agree.
    QCOMPARE(survey::read_header_file(header_path_, back, back_path, ui_), 0);
    QCOMPARE(back.channels, header_.channels);
    QCOMPARE(back.survey_name, header_.survey_name);

    // After a successful save, return_to_veldar sets ready and accepts the dialog without
    // producing any message.
    QVERIFY(form.return_to_veldar());
    QVERIFY(flags_.ready);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(ui_.messages.empty());
  }

  void channelGridEditAndDelete() {
    FormSurvey form(context());
    define_with(form, channel_fields("A"));
    form.add_new_channel();
    define_with(form, channel_fields("B"));
    form.add_new_channel();
    define_with(form, channel_fields("C"));
    form.add_new_channel();
    // Row 5 cannot be edited while row 4 is empty.
    bool ran = false;
    // Probe lambda that only records whether the form opened the define-channel dialog at all.
    form.run_define_channel = [&](FormDefineChannel&) { ran = true; };
    form.edit_channel(5);
    QVERIFY(!ran);
    // Editing row 2 keeps it selected and refreshes its name.
    define_with(form, channel_fields("B2"));
    form.edit_channel(2);
    // channels() is zero-based while edit_channel and current_channel count from one, so row 2 is
    // channels()[1].
    QCOMPARE(form.channels()[1].name, std::string("B2"));
    QCOMPARE(form.current_channel(), 2);
    // Deleting: the question, then the rows below move up.
    ui_.answers.push_back(Answer::No);
    form.delete_current_channel();
    QCOMPARE(form.channels()[1].name, std::string("B2"));
    ui_.answers.push_back(Answer::Yes);
    form.delete_current_channel();
    QCOMPARE(ui_.questions.back(), std::string("Confirm that the channel  B2 should be deleted"));
    QCOMPARE(form.channels()[1].name, std::string("C"));
    // After the delete, C moves up to the second slot, the third slot becomes undefined and its
    // grid row is blank.
    QVERIFY(!form.channels()[2].defined());
    QCOMPARE(child<QTableWidget>(form, "Grid_database_channel")->item(2, 1)->text(), QString());
    // An empty row only beeps.
    form.select_channel_row(10);
    form.delete_current_channel();
    QCOMPARE(ui_.questions.size(), std::size_t(2));
  }

  void receiverModelTypedByThePerson() {
    FormSurvey form(context());
    // The duty cycle is filled in so the move to the receiver tab passes the checks of the
    // sections on the way.
    set_text(form, "Text_SurveyDutyCycle", "50");
    QVERIFY(form.select_tab(FormSurvey::kReceiverTab));
    auto* list = child<QComboBox>(form, "Combo_surveyrxmodel");
    const int user = list->findText("USER DEFINED");
    list->setCurrentIndex(user);
    // Inputs are used in order. The blank and the over-16-character names each give a message and
    // the prompt repeats, so the third, six-character name is kept.
    ui_.inputs = {std::string("  "), std::string("A name far longer than sixteen"),
                  std::string("TEM-67")};
    form.choose_receiver_model(user);
    QCOMPARE(ui_.messages, (std::vector<std::string>{
                               "You cannot use a blank for a model name",
                               "You cannot use a model name with more than 16 characters"}));
    QCOMPARE(ui_.questions.back(), std::string("Enter Receiver Model Name"));
    define_with(form, channel_fields("Z"));
    form.add_new_channel();
    ui_.files.push_back(path("user.emh"));
    QVERIFY(form.save_current_header());
    // The typed name, not the list entry, is what the saved header carries as its model.
    QCOMPARE(header_.rx_model, std::string("TEM-67"));
  }

  void geographicAndTopographyFiles() {
    FormSurvey form(context());
    set_text(form, "azimuth", "12.5");
    set_text(form, "zone", "54");
    child<QComboBox>(form, "Combo_mapprojection")->setCurrentText("UTM");
    // store_transform is given a name without an extension; the read below finds the file as
    // grid.rot.
    ui_.files.push_back(path("grid"));
    form.store_transform();
    // Azimuth and projection are changed before reading, so the comparisons show the values came
    // from the file.
    set_text(form, "azimuth", "0");
    child<QComboBox>(form, "Combo_mapprojection")->setCurrentText("AMG");
    ui_.files.push_back(path("grid.rot"));
    form.read_transform();
    QCOMPARE(child<QLineEdit>(form, "azimuth")->text(), QString("12.5"));
    QCOMPARE(child<QComboBox>(form, "Combo_mapprojection")->currentText(), QString("UTM"));

    // A line label and two coordinate rows give three grid rows: the label goes in column 1 and
    // the last elevation, 351, in row 2 column 3.
    std::ofstream(path("topo.xyz")) << "Line 1000\n100 200 350\n110 200 351\n";
    ui_.files.push_back(path("topo.xyz"));
    form.select_xyz_file();
    auto* grid = child<QTableWidget>(form, "Grid_topo");
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(grid->item(0, 1)->text(), QString("Line"));
    QCOMPARE(grid->item(2, 3)->text(), QString("351"));
    QCOMPARE(form.form_values().elevations.size(), std::size_t(3));
    // The second line does not parse, so the message starts with its number, 2. The grid falls
    // back to one empty row and the elevations are cleared.
    std::ofstream(path("bad.xyz")) << "1 2 3\nline x\n";
    ui_.files.push_back(path("bad.xyz"));
    form.select_xyz_file();
    QCOMPARE(ui_.messages.back(), std::string("2Error decoding line number on line "));
    QCOMPARE(grid->rowCount(), 1);  // one empty row
    QVERIFY(form.form_values().elevations.empty());

    std::ofstream(path("notes.txt")) << "first\nsecond\n";
    ui_.files.push_back(path("notes.txt"));
    form.load_text_file();
    // The loaded text has CR LF line ends, including the final one.
    QCOMPARE(form.form_values().comments, std::string("first\r\nsecond\r\n"));
    form.clear_text();
    QCOMPARE(form.form_values().comments, std::string());
  }

  void existingSurveyMode() {
    header_.cost_code = "C-17";
    header_.rx_model = "PROTEM";
    header_.duty_cycle = 50.0f;
    header_.channels[0] = survey::channel_from_form(channel_fields("Z_4Hz"));
    header_.thresholds = survey::default_threshold_set();
    // A ready header with a path opens existing-survey mode: the fields are loaded, delete is
    // hidden, thresholds are locked, and the read and create menu actions are disabled.
    flags_.ready = true;
    header_path_ = path("old.emh");
    FormSurvey form(context());
    QVERIFY(!form.new_survey_mode());
    QCOMPARE(child<QLineEdit>(form, "Text_surveycostcode")->text(), QString("C-17"));
    QCOMPARE(child<QComboBox>(form, "Combo_surveyrxmodel")->currentText(), QString("PROTEM"));
    QVERIFY(child<QPushButton>(form, "Command_deletechannel")->isHidden());
    QVERIFY(!child<QPushButton>(form, "Command_thresholdsnull")->isEnabled());
    QVERIFY(!child<QLineEdit>(form, "Text_threshold0")->isEnabled());
    QCOMPARE(child<QLineEdit>(form, "Text_threshold1")->text(), QString("28"));
    // Only the two actions whose text matches are checked; any other action may stay enabled.
    for (QAction* a : form.findChildren<QAction*>()) {
      if (a->text() == "&Read Existing Header" || a->text() == "&Create New Header") {
        QVERIFY(!a->isEnabled());
      }
    }
    // Loading the cost code marked the header: it must be stored or the changes cancelled.
    QVERIFY(!form.return_to_veldar());
    QCOMPARE(ui_.messages.back(), std::string("You must store header file before continuing"));
    // Sections are not checked for an accepted header.
    set_text(form, "Text_surveycost", "a lot");
    QVERIFY(form.select_tab(FormSurvey::kContractorTab));
  }

  void savingInAnOpenDatabase() {
    // A separate interaction catches create_database's messages so that ui_ holds only the form's.
    RecordingInteraction quiet;
    QVERIFY(db::create_database(path("s.mdb"), quiet).ok);
    db_ = db::Database::open(path("s.mdb"));
    header_.rx_model = "GDP-32";
    header_.duty_cycle = 50.0f;
    header_.channels[0] = survey::channel_from_form(channel_fields("Z_4Hz"));
    header_.channels[1] = survey::channel_from_form(channel_fields("Z_16Hz"));
    bool pending = false;
    // Both channels are put into the database before the form opens; the local pending flag is not
    // used afterwards.
    survey::store_header(db_, header_, flags_, "Station", pending);
    flags_.ready = true;
    header_path_ = path("s.emh");
    // context(true) attaches the open database, so the save also checks and updates its channel
    // rows.
    FormSurvey form(context(true));
    QVERIFY(!form.new_survey_mode());

    // A changed name needs the rename of the data channel, which is not given here.
    survey::DefineChannelForm renamed = channel_fields("Z_4Hz_b");
    define_with(form, renamed);
    form.edit_channel(1);
    // The rename is refused before anything is written; the count of 1 shows the old row is still
    // there under its old name.
    QVERIFY(!form.save_current_header());
    QCOMPARE(ui_.messages.back(),
             std::string("The channel Z_4Hz cannot be renamed to Z_4Hz_b in the open database"));
    QCOMPARE(db_.scalar("SELECT COUNT(*) FROM [Antenna Data Table] WHERE SurveyAntName = ?",
                        {db::Value("Z_4Hz")}).as_int(), 1);

    // A changed set-up is written to the channel's row; the header file and rows follow.
    survey::DefineChannelForm gain = channel_fields("Z_4Hz");
    // Only the gain differs from the stored channel, so the save may update the existing row in
    // place.
    gain.gain = "8";
    define_with(form, gain);
    form.edit_channel(1);
    ui_.files.push_back(path("s.emh"));
    QVERIFY(form.save_current_header());
    // The save dialog proposes the current header path.
    QCOMPARE(ui_.last_choice.proposed_path, path("s.emh"));
    QCOMPARE(db_.scalar("SELECT SurveyAntGain FROM [Antenna Data Table] WHERE SurveyAntName = ?",
                        {db::Value("Z_4Hz")}).as_double(), 8.0);
    QCOMPARE(header_.channels[0].gain, 8.0f);
    // Writing the gain to the database is what sets the shared pending flag.
    QVERIFY(changes_pending_);
    QVERIFY(QFile::exists(QString::fromStdString(path("s.emh"))));
    QVERIFY(form.return_to_veldar());
  }

  // A header file read as a template is never written over without the dialog and its question.
  void saveCurrentHeaderAsksForTheFileRead() {
    survey::SurveyHeader shared;
    shared.rx_model = "GDP-32";
    shared.duty_cycle = 50.0f;
    shared.channels[0] = survey::channel_from_form(channel_fields("Z_4Hz"));
    survey::HeaderFlags written_flags;
    std::string template_path = path("template.emh");
    // The template is written directly, with no form, and its bytes are kept to show later that
    // the form never touched it.
    QCOMPARE(survey::write_header_file(shared, written_flags, template_path, {}, ui_), 0);
    std::ifstream in(template_path, std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)), {});

    FormSurvey form(context());
    ui_.files.push_back(template_path);
    // Reading a header uses the queued path and makes it the form's header_path_.
    form.read_existing_header();
    QCOMPARE(header_path_, template_path);
    set_text(form, "Text_surveyname", "Mt Mica");

    // Declining the overwrite keeps the template as it was.
    ui_.files.push_back(template_path);
    // The same path is queued with a No. caller_confirms_overwrite shows that the form asks the
    // overwrite question itself, and the No stops the write.
    ui_.answers.push_back(Answer::No);
    QVERIFY(!form.save_current_header());
    QCOMPARE(ui_.file_titles.back(), std::string("Enter Name of Survey Header File to Write"));
    QCOMPARE(ui_.last_choice.proposed_path, template_path);
    QVERIFY(ui_.last_choice.caller_confirms_overwrite);
    QCOMPARE(ui_.questions.back(), std::string("The specified file already exists, overwrite?"));
    std::ifstream again(template_path, std::ios::binary);
    QCOMPARE(std::string((std::istreambuf_iterator<char>(again)), {}), original);

    // Another name leaves the template alone and becomes the header file.
    ui_.files.push_back(path("mica.emh"));
    QVERIFY(form.save_current_header());
    QCOMPARE(header_path_, path("mica.emh"));
    std::ifstream still(template_path, std::ios::binary);
    QCOMPARE(std::string((std::istreambuf_iterator<char>(still)), {}), original);
  }

  void scanFrameShowsTheLogAndAddsAScannedChannel() {
    SurveyFormContext c = context();
    int scans = 0;
    // Stub scanner: it counts calls, writes two log lines through the host interaction and reports
    // two channels, a duty cycle, an operator and a job number.
    c.scan = [&](const std::string& file, veldar::Interaction& host) {
      ++scans;
      host.log_line("Scanning data file : " + file);
      host.log_line("Block : 2 Channel field found: Hz_1_0_16000");
      veldar::app::ScanFindings found;
      // The later checks show how these fields land on a channel: 400 becomes tx_side_x, 0.003 the
      // antenna delay, and the last number the transmitter frequency.
      found.channels.push_back({"Hz_1_0_16000", 400, 400, 1, 0, 0.003f, 0.0035f, 16});
      found.channels.push_back({"Hz_1_0_4000", 400, 400, 1, 0, 0.003f, 0.0035f, 4});
      found.duty_cycle = 50.0f;
      found.operator_name = "MOKA";
      found.job_number = "OG432";
      return std::optional<veldar::app::ScanFindings>(found);
    };
    FormSurvey form(c);
    // The scan frame is opened first; select_em_file then uses the queued file and shows the
    // stub's log in the frame.
    form.show_scan_frame();
    ui_.files.push_back(path("line.raw"));
    form.select_em_file();
    QCOMPARE(scans, 1);
    const QString log = child<QPlainTextEdit>(form, "Text_EMscan")->toPlainText();
    QVERIFY2(log.contains("Block : 2 Channel field found: Hz_1_0_16000"), qPrintable(log));
    QCOMPARE(child<QLineEdit>(form, "Text_numchan")->text(), QString("2"));
    auto* inputs = child<QComboBox>(form, "Combo_scanchan");
    QCOMPARE(inputs->count(), 2);
    // The first input channel is chosen, as the list shows it.
    QCOMPARE(inputs->currentIndex(), 0);
    QCOMPARE(inputs->currentText(), QString("Hz_1_0_16000"));

    // The second input becomes the first channel, opened for editing with the scan's set-up.
    inputs->setCurrentIndex(1);
    survey::DefineChannelForm shown;
    // Records what the dialog was opened with, then fills in the device, component and units that
    // the scan does not give before saving.
    form.run_define_channel = [&shown](FormDefineChannel& d) {
      shown = d.values();
      survey::DefineChannelForm completed = shown;
      completed.device = "ZONGE TEM/3";
      completed.component = "Z";
      completed.units = "V/A";
      d.set_values(completed);
      d.save();
    };
    form.add_scanned_channel();
    QCOMPARE(shown.name, std::string("Hz_1_0_4000"));
    QCOMPARE(shown.tx_frequency, std::string("4"));
    QCOMPARE(shown.side, std::string("1"));
    QCOMPARE(form.channels()[0].name, std::string("Hz_1_0_4000"));
    QCOMPARE(form.channels()[0].tx_side_x, 400.0f);
    QCOMPARE(form.channels()[0].antenna_delay, 0.003f);

    // Ending the scan hides the frame and copies the scanned operator into the survey fields.
    form.scan_done();
    QVERIFY(!form.scan_frame_shown());
    QCOMPARE(child<QLineEdit>(form, "Text_surveyoperator")->text(), QString("MOKA"));
  }

  void defineChannelFormOverItsLogic() {
    survey::ChannelSlots chans;
    survey::CurrentTransmitter tx{300.0f, 150.0f, 2, 0.1f, 0.02f};
    // Slot number 1 is one-based and fills chans[0]; the transmitter values and frequency 25 fill
    // the transmitter boxes of a new channel.
    FormDefineChannel form(chans, 1, tx, 25.0f, receivers_, ui_);
    QCOMPARE(form.windowTitle(), QString("Define Channel"));
    QVERIFY(form.findChild<QComboBox*>("Combo_input_channel")->isHidden());
    QCOMPARE(child<QLineEdit>(form, "Text_SurveyAntTxSideX")->text(), QString("300"));
    QCOMPARE(child<QLineEdit>(form, "Text_SurveyAntTxFreq")->text(), QString("25"));
    QCOMPARE(child<QLineEdit>(form, "Text_SurveyAntGain")->text(), QString("1"));
    QCOMPARE(child<QComboBox>(form, "Combo_SurveyUnits")->currentText(), QString("V/A"));
    QVERIFY(child<QComboBox>(form, "Combo_SurveyDevice")->count() > 0);
    // Choosing a device names an unnamed channel and fills area and delay.
    const QString device = child<QComboBox>(form, "Combo_SurveyDevice")->itemText(0);
    // With no name given yet, choosing a device names the channel after that device.
    form.choose_device(device);
    QCOMPARE(child<QLineEdit>(form, "Text_Input_name")->text(), device);
    QVERIFY(!child<QLineEdit>(form, "Text_SurveyAntArea")->text().isEmpty());

    survey::DefineChannelForm bad = channel_fields("Hz merged");
    form.set_values(bad);
    // A name whose second word is merged is refused as reserved, and the message spells the word
    // with a capital.
    QVERIFY(!form.save());
    QCOMPARE(ui_.messages.back(), std::string("The descriptive name Merged is a reserved name"));
    bad.name = "Hz";
    bad.tx_side_y = "-1";
    form.set_values(bad);
    QVERIFY(!form.save());
    QCOMPARE(ui_.messages.back(), std::string("The Transmitter Y side length must be positive"));
    // Refused saves leave the slot undefined; only the third, valid set is written.
    QVERIFY(!chans[0].defined());
    form.set_values(channel_fields("Hz"));
    QVERIFY(form.save());
    QVERIFY(form.saved());
    QCOMPARE(chans[0].name, std::string("Hz"));

    // A later free slot copies the receiver of the slot before it.
    FormDefineChannel second(chans, 2, tx, 25.0f, receivers_, ui_);
    QCOMPARE(child<QLineEdit>(second, "Text_SurveyAntArea")->text(), QString("10000"));
    QCOMPARE(child<QComboBox>(second, "Combo_SurveyComponent")->currentText(), QString("Z"));
    // A defined slot shows the list of defined channels.
    FormDefineChannel again(chans, 1, tx, 25.0f, receivers_, ui_);
    QVERIFY(!again.findChild<QComboBox*>("Combo_input_channel")->isHidden());
    QCOMPARE(child<QLineEdit>(again, "Text_Input_name")->text(), QString("Hz"));
  }
};

QTEST_MAIN(FormSurveyTest)
#include "form_survey_test.moc"

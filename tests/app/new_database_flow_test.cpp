// "&New Database ..." in the main window with the real lifecycle: the survey design form, the
// create-database frame, and the new database opened.
#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/core/core_services.hpp"
#include "app/core/survey_session.hpp"
#include "app/core/user_folders.hpp"
#include "app/create_database_frame.hpp"
#include "app/form_define_channel.hpp"
#include "app/form_survey.hpp"
#include "app/mainform.hpp"
#include "app/mainmenu.hpp"
#include "app/recording_interaction.hpp"
#include "survey/define_channel.hpp"

using veldar::app::CoreServices;
using veldar::app::CreateDatabaseFrame;
using veldar::app::FormDefineChannel;
using veldar::app::FormSurvey;
using veldar::app::MainForm;
using veldar::app::SurveySession;
using veldar::testing::RecordingInteraction;
namespace survey = veldar::survey;

class NewDatabaseFlowTest : public QObject {
  Q_OBJECT

 private:
  // A fresh temporary folder per test holds the config and state folders and the database files
  // the flow creates.
  std::unique_ptr<QTemporaryDir> dir_;
  RecordingInteraction ui_;
  // Joins a file name onto the temporary folder, e.g. "mica.mdb" becomes "<dir>/mica.mdb".
  std::string path(const char* name) const { return (dir_->path() + "/" + name).toStdString(); }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    // Both XDG variables point into the temporary folder before any form is built. Settings and
    // state written by code that follows them then stay out of the person's own folders.
    qputenv("XDG_CONFIG_HOME", (dir_->path() + "/config").toUtf8());
    qputenv("XDG_STATE_HOME", (dir_->path() + "/state").toUtf8());
    ui_ = RecordingInteraction{};
  }

  void newDatabaseThroughTheSurveyDesignForm() {
    // The form, services and session are built in dependency order. The session is handed back to
    // the form before start.
    MainForm form(ui_, veldar::app::preferences_file_path(), veldar::app::log_file_path());
    CoreServices services(ui_);
    SurveySession session(form, services, "Station");
    form.set_session(&session);
    // Wraps the main menu's create-database frame. Pressing create opens the new database through
    // the session, and the second callback does nothing.
    CreateDatabaseFrame frame(
        form.mainmenu()->create_database_frame(), ui_,
        [&](const std::string& root, const std::string& folder) {
          return session.create_and_open(form.shell().state(), ui_, root, folder);
        },
        [] {});
    // Switches the replaced design step between cancelling the form and filling in a whole survey.
    bool abandon = false;
    // Stands in for the survey design step. It fills header_path and returns true to go on to the
    // create frame, or returns false to stop.
    services.design_survey = [&](std::string& header_path) {
      veldar::app::SurveyFormContext c;
      c.header = &services.header();
      c.flags = &services.header_flags();
      c.header_path = &form.shell().state().header_path;
      c.ui = &ui_;
      c.receivers = &form.shell().receivers();
      FormSurvey design(c);
      // Abandoned: the design form is cancelled and false is returned, so new_database goes no
      // further.
      if (abandon) {
        design.cancel_changes();
        return false;
      }
      design.findChild<QLineEdit*>("Text_SurveyDutyCycle")->setText("50");
      design.findChild<QComboBox*>("Combo_surveyrxmodel")->setCurrentText("GDP-32");
      // Adds two channels. run_define_channel is replaced before each add so the name captured by
      // value differs per channel.
      for (const char* name : {"Z_4Hz", "Z_16Hz"}) {
        design.run_define_channel = [name](FormDefineChannel& d) {
          // Starts from the define form's current values and overwrites only the fields a person
          // would type, then saves.
          survey::DefineChannelForm f = d.values();
          f.name = name;
          f.device = "ZONGE TEM/3";
          f.component = "Z";
          f.tx_side_x = "200";
          f.tx_side_y = "200";
          f.tx_turns = "1";
          f.tx_frequency = "4";
          f.area = "10000";
          f.antenna_delay = "0.05";
          d.set_values(f);
          d.save();
        };
        design.add_new_channel();
      }
      // Queues the header file the recording interaction hands back when the next file is asked
      // for.
      ui_.files.push_back(path("mica.emh"));
      // return_to_veldar runs only if saving the header succeeded; either failing stops the flow.
      if (!design.save_current_header() || !design.return_to_veldar()) return false;
      header_path = form.shell().state().header_path;
      // Offers the saved header to the frame, which derives its root name and folder from it, e.g.
      // "<dir>/mica.emh" gives "mica" and "<dir>".
      frame.propose(header_path);
      return true;
    };
    // start runs before any new_database call.
    form.start();

    // Abandoned: the opening panel stays, no frame.
    abandon = true;
    form.new_database();
    QVERIFY(!form.mainmenu()->create_database_frame()->isVisibleTo(form.mainmenu()));
    QVERIFY(!form.shell().state().database_open);

    abandon = false;
    form.new_database();
    QFrame* create = form.mainmenu()->create_database_frame();
    QVERIFY(create->isVisibleTo(form.mainmenu()));
    QCOMPARE(create->findChild<QLabel*>("Label_createdatabase")->text(),
             QString(CreateDatabaseFrame::kText));
    QCOMPARE(frame.root_name(), std::string("mica"));
    QCOMPARE(frame.folder(), dir_->path().toStdString());

    // A blank root name is refused with a message and the frame stays open.
    frame.set_root_name("");
    QVERIFY(!frame.create_clicked());
    QCOMPARE(ui_.messages.back(), std::string("The file root name cannot be blank"));
    frame.set_root_name("mica");
    QVERIFY(frame.create_clicked());
    QVERIFY(!create->isVisibleTo(form.mainmenu()));
    QVERIFY(form.shell().state().database_open);
    // The title names the database made from root "mica" in the proposed folder, i.e. mica.mdb.
    QCOMPARE(form.windowTitle(), QString::fromStdString("EM DATABASE " + path("mica.mdb")));
    QCOMPARE(form.mainmenu()->visible_panel()->objectName(), QString("Frame_store0"));
    // Two antenna rows, one for each channel defined in the design step.
    QCOMPARE(session.database()
                 .scalar("SELECT COUNT(*) FROM [Antenna Data Table]")
                 .as_int(),
             2LL);
    // The receiver model chosen in the design form is stored in the new database.
    QCOMPARE(session.database()
                 .scalar("SELECT SurveyRxModel FROM [Receiver Data Table]")
                 .as_text(),
             std::string("GDP-32"));
    QVERIFY(form.action("&Import EM Data")->isEnabled());
    // No interaction the recording did not expect took place; on failure the first one is printed.
    QVERIFY2(ui_.unexpected.empty(), ui_.unexpected.empty() ? "" : ui_.unexpected[0].c_str());
    form.quit();
  }
};

QTEST_MAIN(NewDatabaseFlowTest)
#include "new_database_flow_test.moc"

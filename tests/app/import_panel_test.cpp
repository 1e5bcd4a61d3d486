// The import panel of the main window with the real import: the example survey's database, its
// GDP line scanned into the log and counters, identified in the identification form and stored.
#include <QAction>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/core/core_services.hpp"
#include "app/core/survey_session.hpp"
#include "app/core/user_folders.hpp"
#include "app/import_panel.hpp"
#include "app/mainform.hpp"
#include "app/mainmenu.hpp"
#include "app/recording_interaction.hpp"
#include "app/translation_table_form.hpp"
#include "database/engine.hpp"
#include "import/import_driver.hpp"
#include "survey/header_file.hpp"

using veldar::app::CoreServices;
using veldar::app::ImportPanel;
using veldar::app::ImportPanelContext;
using veldar::app::MainForm;
using veldar::app::SurveySession;
using veldar::app::TranslationTableForm;
using veldar::testing::RecordingInteraction;
namespace import = veldar::import;

// The fixture builds a main window, core services and a survey session with a real database
// created from an example header, then places the import panel on the first store panel. The
// callbacks in the context count how often the panel calls them.
class ImportPanelTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  RecordingInteraction ui_;
  std::unique_ptr<MainForm> form_;
  std::unique_ptr<CoreServices> services_;
  std::unique_ptr<SurveySession> session_;
  import::ChangePolicies policies_;
  std::unique_ptr<ImportPanel> panel_;
  // Counters for the identification, line-confirmation and end-of-import callbacks, reset in init.
  int identifications_ = 0;
  int line_confirmations_ = 0;
  int end_steps_ = 0;
  bool cancel_identification_ = false;
  QStringList read_only_in_tab_order_;  // read-only boxes of the identification form that take focus

  std::string path(const char* name) const { return (dir_->path() + "/" + name).toStdString(); }
  // The panel is built on this frame, so every child lookup searches only the import panel's
  // controls.
  QFrame* frame() const { return form_->mainmenu()->store_panel(0); }
  template <class W>
  W* child(const char* name) const {
    return frame()->findChild<W*>(name);
  }
  // The table name is wrapped in brackets because the names contain spaces.
  long long count(const char* table) {
    return session_->database()
        .scalar(std::string("SELECT COUNT(*) FROM [") + table + "]")
        .as_int();
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    // Set before MainForm is built, so the config and state locations it uses point inside the
    // temporary directory.
    qputenv("XDG_CONFIG_HOME", (dir_->path() + "/config").toUtf8());
    qputenv("XDG_STATE_HOME", (dir_->path() + "/state").toUtf8());
    ui_ = RecordingInteraction{};
    identifications_ = line_confirmations_ = end_steps_ = 0;
    read_only_in_tab_order_.clear();
    cancel_identification_ = false;
    policies_ = import::ChangePolicies{};
    form_ = std::make_unique<MainForm>(ui_, veldar::app::preferences_file_path(),
                                       veldar::app::log_file_path());
    services_ = std::make_unique<CoreServices>(ui_);
    session_ = std::make_unique<SurveySession>(*form_, *services_, "Station");
    form_->set_session(session_.get());

    // The example survey, created as "veldar-cli create --header" does.
    std::string read_path;
    // The example header goes into the services' header first, because the database is then
    // created from it.
    QCOMPARE(veldar::survey::read_header_file(std::string(VELDAR_EXAMPLES) + "/survey.emh",
                                              services_->header(), read_path, ui_),
             0);
    QVERIFY(session_->create_and_open(form_->shell().state(), ui_, "example",
                                      dir_->path().toStdString()));
    QVERIFY(session_->database().is_open());
    // Messages from creating the database are dropped, so tests see only what the import says.
    ui_.messages.clear();

    ImportPanelContext c;
    c.ui = &ui_;
    // Checked on each call, so the panel picks up a database that a test closes and reopens later.
    c.database = [this]() -> veldar::db::Database* {
      return session_->database().is_open() ? &session_->database() : nullptr;
    };
    c.header = &services_->header();
    c.policies = &policies_;
    c.rx_id_chars = [] { return 0; };
    c.display_coordinate = [] { return std::string("Station"); };
    c.end_of_import = [this] { ++end_steps_; };
    // The real identification form, used as the person would: step through every input and
    // take the proposals, then "Done".
    c.identify = [this](const std::vector<import::InputChannel>& inputs,
                        const veldar::survey::ChannelSlots& definitions,
                        import::ChangePolicies& policies,
                        veldar::Interaction& ui) -> std::optional<std::vector<int>> {
      ++identifications_;
      TranslationTableForm form(inputs, definitions, policies, ui);
      if (!form.loaded()) return std::nullopt;
      // Records read-only boxes that can still take focus; the store test expects this list to be
      // empty.
      for (QLineEdit* box : form.findChildren<QLineEdit*>()) {
        if (box->isReadOnly() && box->focusPolicy() != Qt::NoFocus) {
          read_only_in_tab_order_ << box->objectName();
        }
      }
      if (cancel_identification_) {
        form.press_cancel();
        return std::nullopt;
      }
      auto* next = form.findChild<QPushButton*>("Command_next");
      while (next->isEnabled()) form.next_input();
      form.press_done();
      if (form.cancelled()) return std::nullopt;
      return form.channel_map();
    };
    c.line_info = [this](veldar::db::Database& db, veldar::Interaction& ui) {
      import::LineInfoForm inner = import::fixed_line_info(db, ui, {});
      return import::LineInfoForm(
          [this, inner](const import::LineHeaderValues& shown, bool& append) {
            ++line_confirmations_;
            return inner(shown, append);
          });
    };
    panel_ = std::make_unique<ImportPanel>(frame(), c);
    panel_->refresh_file_list();
  }

  // Tear-down order: the panel before the session, and the database closed before the session is
  // destroyed. The main form goes last because the session was built on it.
  void cleanup() {
    panel_.reset();
    if (session_->database().is_open()) session_->database().close();
    session_.reset();
    services_.reset();
    form_.reset();
  }

  void panelStartsWithTheLogHiddenAndStoreDisabled() {
    QVERIFY(child<QPushButton>("Store_EMdata") != nullptr);
    QVERIFY(!child<QPushButton>("Store_EMdata")->isEnabled());
    QVERIFY(child<QPlainTextEdit>("Text_EMscan")->isHidden());
    QVERIFY(child<QWidget>("Frame_readstats")->isHidden());
    QCOMPARE(child<QListWidget>("Text_filelist")->count(), 0);
  }

  void scanFillsLogAndCountersThenStoreWritesRows() {
    const std::string raw = std::string(VELDAR_EXAMPLES) + "/line_10000n.raw";
    ui_.files.push_back(raw);
    // select_file uses the queued path and opens a single file dialog with the title checked next.
    panel_->select_file();
    QCOMPARE(ui_.file_titles.size(), std::size_t{1});
    QCOMPARE(ui_.file_titles[0], std::string("Enter Name of EM Raw Data File"));
    const QString log = child<QPlainTextEdit>("Text_EMscan")->toPlainText();
    QVERIFY2(log.contains("Channel field found"), qPrintable(log));
    QVERIFY(!child<QPlainTextEdit>("Text_EMscan")->isHidden());
    QVERIFY(!child<QWidget>("Frame_readstats")->isHidden());
    QVERIFY(child<QLabel>("Label_blockcount")->text().toInt() > 0);
    QVERIFY(child<QLabel>("Label_NumHeader")->text().toInt() > 0);
    QVERIFY(child<QPushButton>("Store_EMdata")->isEnabled());
    QCOMPARE(count("Readings Data Table"), 0LL);  // the scan writes nothing

    // store returns 0 when the import completes, after exactly one identification and one
    // end-of-import step.
    QCOMPARE(panel_->store(), 0);
    QCOMPARE(identifications_, 1);
    // Tab moves between the boxes the person can change only.
    QVERIFY2(read_only_in_tab_order_.isEmpty(), qPrintable(read_only_in_tab_order_.join(' ')));
    QCOMPARE(line_confirmations_, 1);  // one line, confirmed before its first block
    QCOMPARE(end_steps_, 1);
    QVERIFY(ui_.unexpected.empty());
    QVERIFY(!ui_.messages.empty());
    QCOMPARE(ui_.messages.back(), std::string("Finished importing data"));
    QCOMPARE(count("Readings Data Table"), 58LL);
    QCOMPARE(count("Station Data Table"), 20LL);
    QCOMPARE(child<QListWidget>("Text_filelist")->count(), 1);
    QCOMPARE(child<QListWidget>("Text_filelist")->item(0)->text().toStdString(), raw);
    // Every store pass follows its own scan.
    QVERIFY(!child<QPushButton>("Store_EMdata")->isEnabled());

    // The same file again: each duplicate header block is answered No, nothing is added.
    QVERIFY(panel_->scan_file(raw) >= 0);
    for (int i = 0; i < 200; ++i) ui_.answers.push_back(veldar::Answer::No);
    panel_->store();
    QCOMPARE(count("Readings Data Table"), 58LL);
    QCOMPARE(count("Survey Data Files"), 1LL);
  }

  // A PROTEM dump in a PROTEM survey: the year is asked in each pass; the three stations of the
  // line are stored with their repeat.
  void protemDumpIsScannedAndStored() {
    // The current database is closed before another header is read into the services, then a new
    // database is created from that header.
    QVERIFY(session_->close_database(form_->shell().state(), ui_));
    std::string read_path;
    QCOMPARE(veldar::survey::read_header_file(std::string(VELDAR_EXAMPLES) + "/protem_survey.emh",
                                              services_->header(), read_path, ui_),
             0);
    QVERIFY(session_->create_and_open(form_->shell().state(), ui_, "protem",
                                      dir_->path().toStdString()));
    ui_.messages.clear();
    // One year is asked in the scan and one in the store; the empty input list afterwards shows
    // both were used.
    ui_.inputs = {std::string("2004"), std::string("2004")};
    QVERIFY(panel_->scan_file(std::string(VELDAR_EXAMPLES) + "/protem_line_100.gx7") >= 0);
    const QString log = child<QPlainTextEdit>("Text_EMscan")->toPlainText();
    QVERIFY2(log.contains(" Channel field found: Z_62.5"), qPrintable(log));
    QCOMPARE(child<QLabel>("Label_blockcount")->text(), QString("13"));
    QCOMPARE(child<QLabel>("Label_NumHeader")->text(), QString("3"));
    QCOMPARE(panel_->store(), 0);
    QVERIFY(ui_.unexpected.empty());
    QVERIFY(ui_.inputs.empty());
    QCOMPARE(ui_.messages.back(), std::string("Finished importing data"));
    QCOMPARE(count("Readings Data Table"), 10LL);
    QCOMPARE(count("Readings Block Table"), 10LL);
    QCOMPARE(count("Station Data Table"), 3LL);
  }

  // A SIROTEM line and an AMIRA line, each in a survey of its own, scanned and stored in the
  // window with the form's proposals.
  void sirotemAndAmiraLinesAreScannedAndStored_data() {
    // Each row gives the header, the data file, a phrase the scan log must contain, and the
    // expected reading and station counts.
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("found");
    QTest::addColumn<qlonglong>("readings");
    QTest::addColumn<qlonglong>("stations");
    QTest::newRow("SIROTEM") << "sirotem_survey.emh" << "sirotem_line_1200n.sir"
                             << " Channel field found: Error_1" << 10LL << 5LL;
    QTest::newRow("AMIRA") << "amira_survey.emh" << "amira_line_200.tem"
                           << " Component field found: X" << 16LL << 8LL;
  }

  void sirotemAndAmiraLinesAreScannedAndStored() {
    QFETCH(QString, header);
    QFETCH(QString, file);
    QFETCH(QString, found);
    QFETCH(qlonglong, readings);
    QFETCH(qlonglong, stations);
    const std::string examples = std::string(VELDAR_EXAMPLES) + "/";
    QVERIFY(session_->close_database(form_->shell().state(), ui_));
    std::string read_path;
    QCOMPARE(veldar::survey::read_header_file(examples + header.toStdString(),
                                              services_->header(), read_path, ui_),
             0);
    QVERIFY(session_->create_and_open(form_->shell().state(), ui_, "receiver",
                                      dir_->path().toStdString()));
    ui_.messages.clear();
    QVERIFY(panel_->scan_file(examples + file.toStdString()) >= 0);
    const QString log = child<QPlainTextEdit>("Text_EMscan")->toPlainText();
    QVERIFY2(log.contains(found), qPrintable(log));
    QCOMPARE(panel_->store(), 0);
    QVERIFY(ui_.unexpected.empty());
    QCOMPARE(ui_.messages.back(), std::string("Finished importing data"));
    QCOMPARE(count("Readings Data Table"), readings);
    QCOMPARE(count("Station Data Table"), stations);
  }

  void cancelledIdentificationStoresNothing() {
    // The identification form is cancelled, so store returns -1, writes no rows or data-file
    // entry, skips the end-of-import step and leaves Store disabled.
    cancel_identification_ = true;
    QVERIFY(panel_->scan_file(std::string(VELDAR_EXAMPLES) + "/line_10000n.raw") >= 0);
    QCOMPARE(panel_->store(), -1);
    QCOMPARE(count("Readings Data Table"), 0LL);
    QCOMPARE(count("Survey Data Files"), 0LL);
    QCOMPARE(end_steps_, 0);
    QVERIFY(!child<QPushButton>("Store_EMdata")->isEnabled());
  }

  void refusedFilesLeaveTheStoreButtonDisabled_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << QString() << "That file does not exist";
    QTest::newRow("only markers") << " ;\n:\n\n;\n" << "That file contained no data";
  }

  void refusedFilesLeaveTheStoreButtonDisabled() {
    QFETCH(QString, content);
    QFETCH(QString, message);
    const std::string file = path("input.raw");
    // A null content means no file is written at all, which gives the missing-file case; the other
    // row writes only separators and blank lines.
    if (!content.isNull()) {
      QFile out(QString::fromStdString(file));
      QVERIFY(out.open(QIODevice::WriteOnly));
      out.write(content.toUtf8());
    }
    // A refused file returns -1 and keeps the log hidden, so Store cannot be pressed.
    QCOMPARE(panel_->scan_file(file), -1);
    QCOMPARE(ui_.messages.back(), message.toStdString());
    QVERIFY(!child<QPushButton>("Store_EMdata")->isEnabled());
    QVERIFY(child<QPlainTextEdit>("Text_EMscan")->isHidden());
  }

  void storeLogWritesTheWholeLog() {
    QVERIFY(panel_->scan_file(std::string(VELDAR_EXAMPLES) + "/line_10000n.raw") >= 0);
    const std::string log_file = path("scan.log");
    ui_.files.push_back(log_file);
    // store_log uses the queued path and writes the whole scan log with CR LF line ends.
    panel_->store_log();
    QFile in(QString::fromStdString(log_file));
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray written = in.readAll();
    QVERIFY(written.contains("Channel field found"));
    QVERIFY(written.contains("\r\n"));
  }
};

QTEST_MAIN(ImportPanelTest)
#include "import_panel_test.moc"

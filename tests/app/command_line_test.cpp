#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "app/command_line.hpp"
#include "common/version.hpp"

using veldar::app::answer_command_line;

class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  void helpAndVersionAreAnsweredAndAnythingElseOpensTheWindow() {
    const struct {
      std::vector<std::string> args;
      bool answered;
      std::string starts;
    } cases[] = {
        {{"--help"}, true, "usage: veldar [--help | --version] [FILE.mdb]\n"},
        {{"-h"}, true, "usage: veldar [--help | --version] [FILE.mdb]\n"},
        {{"survey.mdb", "--version"}, true, "veldar Version "},
        {{"-platform", "offscreen", "--help"}, true, "usage: veldar"},
        {{"--version"}, true, "veldar " + veldar::version_text() + "\n"},
        {{}, false, ""},
        {{"-platform", "offscreen"}, false, ""},
        {{"--helpful"}, false, ""},
    };
    for (const auto& c : cases) {
      const auto answer = answer_command_line(c.args);
      QCOMPARE(answer.has_value(), c.answered);
      if (!answer) continue;
      QCOMPARE(answer->status, 0);
      QVERIFY2(answer->text.rfind(c.starts, 0) == 0, answer->text.c_str());
    }
    QVERIFY(answer_command_line({"--version"})->text == "veldar " + veldar::version_text() + "\n");
  }

  // The launcher's "veldar %f": the first argument that is no option names the survey; Qt has
  // taken its own options out of the list by then.
  void aDatabaseArgumentIsTheSurveyToOpen() {
    const struct {
      std::vector<std::string> args;
      std::optional<std::string> path;
    } cases[] = {
        {{}, std::nullopt},
        {{"/home/field/Job 12/survey.mdb"}, "/home/field/Job 12/survey.mdb"},
        {{"--nograb", "survey.mdb", "other.mdb"}, "survey.mdb"},
        {{"-"}, std::nullopt},
        {{""}, std::nullopt},
    };
    for (const auto& c : cases) {
      QCOMPARE(veldar::app::database_to_open(c.args), c.path);
    }
  }

  // The built program, where there is no display: the answer is printed and the program ends
  // without trying to open its window (which would fail here).
  void theProgramAnswersWithoutADisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    for (const char* arg : {"--help", "--version"}) {
      QProcess veldar;
      veldar.setProcessEnvironment(env);
      veldar.start(VELDAR_APP, {arg});
      QVERIFY(veldar.waitForFinished(120000));
      QCOMPARE(veldar.exitStatus(), QProcess::NormalExit);
      QCOMPARE(veldar.exitCode(), 0);
      const QByteArray out = veldar.readAllStandardOutput();
      QVERIFY2(out.startsWith(arg == std::string("--help") ? "usage: veldar" : "veldar Version "),
               out.constData());
    }
  }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"

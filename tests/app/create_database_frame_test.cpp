// The create-database frame's folder tree: it starts at the user's home and follows the folder
// proposed or chosen, down to rows the tree has not read yet.
#include <QDir>
#include <QFrame>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/create_database_frame.hpp"
#include "app/recording_interaction.hpp"

using veldar::app::CreateDatabaseFrame;

class CreateDatabaseFrameTest : public QObject {
  Q_OBJECT

 private slots:
  void treeStartsAtHomeAndShowsTheChosenFolder() {
    QTemporaryDir home;
    // Enough sibling folders that the chosen one lies below the first screenful.
    for (int i = 0; i < 60; ++i) QVERIFY(QDir(home.path()).mkpath(QString("a%1").arg(i, 2, 10, QChar('0'))));
    const QString chosen = home.path() + "/z_jobs/mica";
    QVERIFY(QDir().mkpath(chosen));
    qputenv("HOME", home.path().toUtf8());

    veldar::testing::RecordingInteraction ui;
    QFrame frame;
    new QVBoxLayout(&frame);
    CreateDatabaseFrame create(&frame, ui, [](const std::string&, const std::string&) { return true; },
                               [] {});
    frame.resize(500, 400);
    frame.show();
    QCOMPARE(QString::fromStdString(create.folder()), QDir::homePath());
    QTRY_COMPARE(QString::fromStdString(create.tree_folder()), QDir::homePath());

    // As on the opening panel: the frame is hidden until a header proposes its folder.
    frame.hide();
    create.propose((chosen + "/mica.emh").toStdString());
    QVERIFY(frame.isVisible());
    QCOMPARE(QString::fromStdString(create.folder()), chosen);
    auto* tree = frame.findChild<QTreeView*>("Dir1");
    QVERIFY(tree != nullptr);
    QTRY_COMPARE(QString::fromStdString(create.tree_folder()), chosen);
    // Selected and in view once the folders on its way have been read.
    QTRY_VERIFY(tree->viewport()->rect().contains(tree->visualRect(tree->currentIndex())));
    QVERIFY(ui.unexpected.empty());
  }
};

QTEST_MAIN(CreateDatabaseFrameTest)
#include "create_database_frame_test.moc"

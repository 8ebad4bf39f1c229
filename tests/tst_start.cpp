// Starting where the user left off: the window built as the program builds
// it, with the user's configuration in a temporary folder (XDG_CONFIG_HOME),
// restarted by building it again. The language chosen last comes back, the
// language can be chosen before any device is found, the start scan follows
// its switch, and the settings file's folder is offered again. Scans go only
// to the simulator on 127.0.0.2.

#include "pages_fixture.h"

#include <QAbstractItemView>
#include <QSettings>
#include <QTemporaryDir>

using namespace Pages;

namespace {

// Chooses a language in the box as a user does: the arrow key opens the
// list, the item is picked with Enter.
void chooseLanguage(const Vanto_Widget &w, int index)
{
    QComboBox *box = combo(w, QStringLiteral("comboBox_language"));
    if (box->currentIndex() == index)
        return;
    QTest::keyClick(box, Qt::Key_Down);
    QAbstractItemView *view = box->view();
    view->setCurrentIndex(view->model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
}

} // namespace

class TestStart : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void languageChosenLastComesBack_data();
    void languageChosenLastComesBack();
    void languageBeforeAnyDevice();
    void startScanFollowsItsSwitch_data();
    void startScanFollowsItsSwitch();
    void settingsFolderIsOfferedAfterRestart();
};

void TestStart::init()
{
    QSettings().clear();
}

void TestStart::languageChosenLastComesBack_data()
{
    QTest::addColumn<QVariant>("stored"); // what the configuration holds at first
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("scanText");
    QTest::newRow("Chinese") << QVariant() << 1 << QString::fromUtf8("扫描");
    QTest::newRow("back to English") << QVariant(1) << 0 << QStringLiteral("SCANNING");
}

void TestStart::languageChosenLastComesBack()
{
    QFETCH(QVariant, stored);
    QFETCH(int, chosen);
    QFETCH(QString, scanText);
    if (stored.isValid())
        QSettings().setValue(QStringLiteral("window/language"), stored);
    ProgramLook look;
    {
        Vanto_Widget w;
        // Built as the configuration says; building does not overwrite it.
        QCOMPARE(combo(w, "comboBox_language")->currentIndex(), stored.isValid() ? stored.toInt() : 0);
        chooseLanguage(w, chosen);
        QCOMPARE(combo(w, "comboBox_language")->currentIndex(), chosen);
    }
    // The restart.
    Vanto_Widget w;
    QCOMPARE(combo(w, "comboBox_language")->currentIndex(), chosen);
    QCOMPARE(button(w, "btn_scan")->text(), scanText);
    QCOMPARE(combo(w, "comboBox_page6_character_size")->itemText(0),
             chosen == 1 ? QString::fromUtf8("小") : QStringLiteral("Small"));
}

// Before a scan only the title bar, the scan button, the device list and the
// language show; the language box already switches the window.
void TestStart::languageBeforeAnyDevice()
{
    ProgramLook look;
    Vanto_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(combo(w, "comboBox_language")->isVisible());
    QVERIFY(label(w, "label_language")->isVisible());
    QVERIFY(!button(w, "btn_status")->isVisible());
    QCOMPARE(combo(w, "comboBox_devName")->count(), 0);

    chooseLanguage(w, 1);
    QCOMPARE(button(w, "btn_scan")->text(), QString::fromUtf8("扫描"));
    QCOMPARE(label(w, "label_language")->text(), QString::fromUtf8("语言"));
    QCOMPARE(QSettings().value(QStringLiteral("window/language")).toInt(), 1);
}

void TestStart::startScanFollowsItsSwitch_data()
{
    QTest::addColumn<QVariant>("start"); // start/scan; invalid: not set
    QTest::addColumn<bool>("scans");
    QTest::newRow("not set") << QVariant() << true;
    QTest::newRow("on") << QVariant(true) << true;
    QTest::newRow("off") << QVariant(false) << false;
}

void TestStart::startScanFollowsItsSwitch()
{
    QFETCH(QVariant, start);
    QFETCH(bool, scans);
    if (start.isValid())
        QSettings().setValue(QStringLiteral("start/scan"), start);
    SimBench b; // scans ask 127.0.0.2 only
    QVERIFY(b.bindSim());

    b.w.scanAtStart();

    if (!scans) {
        QCOMPARE(b.framesAfterQuiet(), QList<QByteArray>());
        QCOMPARE(combo(b.w, "comboBox_devName")->count(), 0);
        QCOMPARE(b.w.statusMessage(), QString());
        return;
    }
    // As a press of SCANNING: the device is found, selected and read.
    QVERIFY(waitFor([&] { return b.reports.count() >= 1; }));
    QCOMPARE(b.frames.value(0), scanRequest());
    QCOMPARE(combo(b.w, "comboBox_devName")->currentText(), QStringLiteral("QUAD SPLIT------127.0.0.2"));
    QVERIFY(!button(b.w, "btn_status")->isHidden());
}

void TestStart::settingsFolderIsOfferedAfterRestart()
{
    TempWorkDir work;
    QVERIFY(work.isValid());
    QTemporaryDir chosen;
    QVERIFY(chosen.isValid());
    const QString folder = QFileInfo(chosen.path()).absoluteFilePath();
    ProgramLook look;
    {
        Vanto_Widget w;
        FileChoice choice(folder + QStringLiteral("/mine.ini"));
        QVERIFY(press(w, "btn_page6_save_settings"));
        QCOMPARE(choice.folder, QFileInfo(work.path()).absoluteFilePath());
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/mine.ini")));
    }
    Vanto_Widget w;
    FileChoice choice(FileChoice::Cancel);
    QVERIFY(press(w, "btn_page6_load_settings"));
    QCOMPARE(choice.folder, folder);
    QCOMPARE(choice.offered, folder + QStringLiteral("/userSettings_qx7316.ini"));
}

int main(int argc, char *argv[])
{
    // The user's configuration in a folder of the test's own, before anything
    // reads it; the organisation name makes the window keep it.
    QTemporaryDir config;
    if (!config.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QCoreApplication::setOrganizationName(QStringLiteral("QX7316 test"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_start"));
    QApplication app(argc, argv);
    TestStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_start.moc"

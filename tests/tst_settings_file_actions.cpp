// Save Settings and Load Settings as a part of their own: the real link and
// the simulator, real files in a temporary folder, plain buttons, no window.

#include "action_bench.h"
#include "languages.h"

#include <QFileInfo>

using namespace Actions;

namespace {
const QString FileName = QStringLiteral("userSettings_qx7316.ini");

// A record unlike the simulator's factory settings in a few places.
SettingsRecord changed(SettingsRecord r)
{
    r.outputFormat = 5;
    r.layoutMode = 3;
    r.umd[1].textColor = 6;
    r.meter[2].channel = 4;
    return r;
}
} // namespace

class TestSettingsFileActions : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip();
    void cancelSendsNothing_data();
    void cancelSendsNothing();
    void fileLikeTheDeviceSendsNothing();
    void questionNamesSettingsAsThePagesDo_data();
    void questionNamesSettingsAsThePagesDo();
    void unreadableFileIsRefusedBeforeTheDeviceIsRead();
};

// What is saved comes back: a load of a file that differs sends one record,
// the file's, and the line counts what came from it.
void TestSettingsFileActions::roundTrip()
{
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    ActionBench b;
    QVERIFY(b.start());
    const SettingsRecord saved = changed(b.pages);
    b.pages = saved;
    {
        FileChoice file(FileChoice::TakeOffered);
        b.files->save();
        QVERIFY(b.waitEnded());
        QCOMPARE(file.shown, 1);
        QVERIFY(file.saving);
        QCOMPARE(QFileInfo(file.folder).canonicalFilePath(), QFileInfo(dir.path()).canonicalFilePath());
    }
    const QString path = QFileInfo(dir.file(FileName)).absoluteFilePath();
    QCOMPARE(b.line(), QStringLiteral("Settings saved to ") + path);
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(b.changesAfterQuiet(), QList<QByteArray>());
    QCOMPARE(b.saveSettings.styleSheet(), QString::fromLatin1(Look::NormalButton));

    // The pages move away from the file; the device still has its factory settings.
    b.pages = *b.shown;
    FileChoice file(FileChoice::TakeOffered);
    b.files->load();
    QVERIFY(waitFor([] { return openQuestion() != nullptr; }));
    const QString asked = openQuestion()->text();
    QVERIFY2(asked.contains(QStringLiteral("4 setting(s) differ")), qPrintable(asked));
    QVERIFY2(asked.contains(QStringLiteral("DESK (127.0.0.2)")), qPrintable(asked));
    QVERIFY(answer(QStringLiteral("button_yes")));
    QVERIFY(b.waitEnded());

    const QList<QByteArray> sent = b.changesAfterQuiet();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(codeOf(sent.first()), quint8(0xA6));
    TestSupport::compareFileFields(b.sim->record(), saved);
    TestSupport::compareFileFields(b.pages, saved);
    QVERIFY2(b.line().startsWith(QStringLiteral("Loaded 53 of 53 settings from %1 to DESK (127.0.0.2) (saved from DESK (127.0.0.2) on ")
                                     .arg(path)),
             qPrintable(b.line()));
    QCOMPARE(b.loadSettings.styleSheet(), QString::fromLatin1(Look::NormalButton));
}

void TestSettingsFileActions::cancelSendsNothing_data()
{
    QTest::addColumn<bool>("atDialog"); // else at the question
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("line");
    QTest::newRow("file dialog") << true << 0 << "Load Settings cancelled";
    QTest::newRow("file dialog, Chinese") << true << 1 << QString::fromUtf8("已取消加载设置");
    QTest::newRow("question") << false << 0 << "Load Settings cancelled: nothing was sent to DESK (127.0.0.2)";
}

void TestSettingsFileActions::cancelSendsNothing()
{
    QFETCH(bool, atDialog);
    QFETCH(int, language);
    QFETCH(QString, line);
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(TestSupport::writeBytes(dir.file(FileName), "[Page_Scale]\nOutput_Layouts=4\n"));
    ActionBench b;
    QVERIFY(b.language.use(QString::fromLatin1(Languages::List[language].locale)));
    QVERIFY(b.start());
    const QByteArray before = b.sim->record().encode();

    FileChoice file(atDialog ? FileChoice::Cancel : FileChoice::TakeOffered);
    b.files->load();
    if (!atDialog)
        QVERIFY(answer(QStringLiteral("button_cancel")));
    QVERIFY(b.waitEnded());
    QCOMPARE(file.shown, 1);
    QCOMPARE(b.line(), line);
    QCOMPARE(b.changesAfterQuiet(), QList<QByteArray>());
    QCOMPARE(b.sim->record().encode(), before);
    if (atDialog) // the device is read only once a file was chosen
        QVERIFY(!b.frames.contains(readAllRequest()));
}

void TestSettingsFileActions::fileLikeTheDeviceSendsNothing()
{
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    ActionBench b;
    QVERIFY(b.start());
    {
        FileChoice file(FileChoice::TakeOffered);
        b.files->save(); // the pages show the device's settings
        QVERIFY(b.waitEnded());
    }
    FileChoice file(FileChoice::TakeOffered);
    b.files->load();
    QVERIFY(b.waitEnded());
    QVERIFY(!openQuestion());
    QCOMPARE(b.line(), QStringLiteral("%1 holds the settings DESK (127.0.0.2) has already: nothing was sent")
                           .arg(QFileInfo(dir.file(FileName)).absoluteFilePath()));
    QCOMPARE(b.changesAfterQuiet(), QList<QByteArray>());
}

void TestSettingsFileActions::questionNamesSettingsAsThePagesDo_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("listed");
    QTest::newRow("English") << QString()
                             << QStringLiteral("OUTPUT › Layout: quad (1) → input1-right-three-left (5)\n"
                                               "FUNC › Character Size: Small → Middle\n"
                                               "UMD CHAR › SDI IN2 › Text Color: White → Megenta\n"
                                               "UMD CHAR › SDI IN3 › Content: \"SDI 3\" → \"STUDIO\"\n"
                                               "AUDIO METER › SDI IN4 › Channel: CH1-2 → CH5-6\n"
                                               "OSD STAUS › SDI IN1 › Position: Left → Right");
    QTest::newRow("Chinese") << QStringLiteral("zh_CN")
                             << QStringLiteral("输出 › 画面布局: quad (1) → input1-right-three-left (5)\n"
                                               "功能 › 字符大小: 小 → 中\n"
                                               "UMD 字符 › SDI 输入2 › 文字颜色: 白色 → 洋酒红\n"
                                               "UMD 字符 › SDI 输入3 › 内容: \"SDI 3\" → \"STUDIO\"\n"
                                               "音频柱 › SDI 输入4 › 通道: 通道1-2 → 通道5-6\n"
                                               "OSD 状态 › SDI 输入1 › 位置: 左 → 右");
}

// The question lists each differing setting by the page, the row and the
// column it has on the pages, with its values as the lists word them.
void TestSettingsFileActions::questionNamesSettingsAsThePagesDo()
{
    QFETCH(QString, locale);
    QFETCH(QString, listed);
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(TestSupport::writeBytes(dir.file(FileName), "[Page_Scale]\nOutput_Layouts=4\nCharacter_Size=1\n"
                                                        "[Page_Overlay]\nUmd_Text_Color_Line_2=3\nUmd_Char_Line_3=STUDIO\n"
                                                        "[Page_Audio]\nAudio_In_Ch_Line_4=2\n"
                                                        "[Page_Input]\nInput_Postion_Line_1=2\n"));
    ActionBench b;
    QVERIFY(b.language.use(locale));
    QVERIFY(b.start());
    FileChoice file(FileChoice::TakeOffered);
    b.files->load();
    QVERIFY(waitFor([] { return openQuestion() != nullptr; }));
    const QString asked = openQuestion()->text();
    // The list follows the line that counts the differences.
    QCOMPARE(asked.mid(asked.lastIndexOf(QLatin1String("\n\n")) + 2).section(QLatin1Char('\n'), 1), listed);
    QVERIFY(answer(QStringLiteral("button_cancel")));
    QVERIFY(b.waitEnded());
}

// A file that cannot be loaded is refused before anything, a read-all
// included, goes to the device.
void TestSettingsFileActions::unreadableFileIsRefusedBeforeTheDeviceIsRead()
{
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(TestSupport::writeBytes(dir.file(FileName), QByteArray("\x00\x01 not a settings file \xff", 24)));
    ActionBench b;
    QVERIFY(b.start());
    FileChoice file(FileChoice::TakeOffered);
    b.files->load();
    QVERIFY(b.waitEnded());
    QVERIFY2(b.line().startsWith(QStringLiteral("Settings not loaded: ")), qPrintable(b.line()));
    QVERIFY(b.settle());
    QCOMPARE(b.frames, QList<QByteArray>());
}

QTEST_MAIN(TestSettingsFileActions)
#include "tst_settings_file_actions.moc"

// A text the user is typing leaves only on the user's Return or the user's
// own move of the focus. What the tool does meanwhile (a silent device shown
// as such, a language switch, a rescan, a dialog) leaves the field focused,
// editable and holding the text, and sends nothing; Return then sends the
// text once.

#include "pages_fixture.h"

#include <QAbstractItemView>

using namespace Pages;

namespace {

const QString Silent = QStringLiteral("QUAD SPLIT (127.0.0.2) is not answering");
const QString NameField = QStringLiteral("lineEdit_page1_custom_name");
const QString UmdField = QStringLiteral("lineEdit_page3_content_2");
// The device's silence, shortened from the product's 2 s, and a quick poll.
constexpr int SilenceMs = 200;
constexpr int PollMs = 25;

// The navigation button of a field's page.
QString pageOf(const QString &field)
{
    return field == NameField ? QStringLiteral("btn_status") : QStringLiteral("btn_overlay");
}

// The command Return sends for `text` in the field.
QByteArray commandFor(const QString &field, const QString &text)
{
    if (field == NameField)
        return blockFrame(0x91, text.toLatin1() + '\0');
    return frame1Block(0x99, 1, DeviceSettings::umdTextBytes(text));
}

// The frames that carry a typed text: a custom name or a UMD text.
QList<QByteArray> textCommands(const QList<QByteArray> &frames)
{
    QList<QByteArray> out;
    for (const QByteArray &f : frames)
        if (codeOf(f) == 0x91 || codeOf(f) == 0x99)
            out << f;
    return out;
}

QWidget *pages(const Vanto_Widget &w)
{
    return TestSupport::find<QWidget>(&w, QStringLiteral("stackedWidget"));
}

bool shownSilent(const Vanto_Widget &w)
{
    return w.statusMessage() == Silent
           && combo(w, QStringLiteral("comboBox_devName"))->currentText().endsWith(QStringLiteral("(not answering)"));
}

bool shownAnswering(const Vanto_Widget &w)
{
    return !combo(w, QStringLiteral("comboBox_devName"))->currentText().endsWith(QStringLiteral("(not answering)"))
           && pages(w)->isEnabled();
}

// The window shown and active, its field focused on its page and `typed`
// typed in, without Return.
QLineEdit *startTyping(SimBench &b, const QString &field, const QString &typed)
{
    if (!waitFor([&] { return !b.w.scanner()->isScanning(); })) // its line said
        return nullptr;
    b.w.show();
    b.w.activateWindow();
    if (!QTest::qWaitForWindowActive(&b.w))
        return nullptr;
    button(b.w, pageOf(field))->click();
    QLineEdit *line = edit(b.w, field);
    line->setFocus(Qt::TabFocusReason);
    if (!waitFor([&] { return line->hasFocus(); }))
        return nullptr;
    line->selectAll();
    QTest::keyClicks(line, typed);
    return line;
}

} // namespace

class TestTypingFocus : public QObject
{
    Q_OBJECT

private slots:
    void silenceKeepsTheEdit_data();
    void silenceKeepsTheEdit();
    void toolTakingTheFocusSendsNothing_data();
    void toolTakingTheFocusSendsNothing();
    void usersMoveSends_data();
    void usersMoveSends();
};

void TestTypingFocus::silenceKeepsTheEdit_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("missedPolls"); // 0: until the silence is shown
    // Polls every 25 ms and a reply time of 200 ms: 40 missed polls are
    // five times the silence that makes a device "not answering".
    for (const QString &field : {NameField, UmdField}) {
        QTest::addRow("%s, silent until shown", qPrintable(field)) << field << 0;
        QTest::addRow("%s, silent for 40 polls", qPrintable(field)) << field << 40;
    }
}

// The device misses its polls while the user types: the silence is shown,
// the field keeps the focus, stays editable and sends nothing; once the
// device answers again, Return sends the whole text once.
void TestTypingFocus::silenceKeepsTheEdit()
{
    QFETCH(QString, field);
    QFETCH(int, missedPolls);
    const QString text = field == NameField ? QStringLiteral("Studio") : QStringLiteral("Cam 1 waiting");

    SimBench b;
    QVERIFY(b.start());
    b.w.dataLink()->setReplyTimeout(SilenceMs);
    b.w.setPollInterval(PollMs);
    QLineEdit *line = startTyping(b, field, text.left(4));
    QVERIFY(line);

    b.sim.setMute(true);
    const int pollsBefore = int(b.frames.count(readAllRequest()));
    QVERIFY2(waitFor([&] { return shownSilent(b.w); }, 15000),
             qPrintable(b.w.statusMessage()));
    QVERIFY(waitFor([&] { return b.frames.count(readAllRequest()) >= pollsBefore + missedPolls; }, 30000));
    // Still the user's to edit: the rest is typed while the device is silent.
    QVERIFY(line->hasFocus());
    QVERIFY(line->isEnabled());
    QTest::keyClicks(line, text.mid(4));
    QCOMPARE(line->text(), text);
    QVERIFY(shownSilent(b.w));
    QCOMPARE(textCommands(b.frames), QList<QByteArray>());

    b.sim.setMute(false);
    QVERIFY(waitFor([&] { return shownAnswering(b.w); }));
    QCOMPARE(textCommands(b.framesAfterQuiet()), QList<QByteArray>());
    QVERIFY(line->hasFocus());
    QCOMPARE(line->text(), text);

    QTest::keyClick(line, Qt::Key_Return);
    QVERIFY(waitFor([&] { return !textCommands(b.frames).isEmpty(); }));
    QCOMPARE(textCommands(b.framesAfterQuiet()), QList<QByteArray>{commandFor(field, text)});
}

void TestTypingFocus::toolTakingTheFocusSendsNothing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("action");
    QTest::newRow("language list opened and picked") << NameField << "language";
    QTest::newRow("rescan that no longer hears the device") << UmdField << "rescan";
    QTest::newRow("settings file dialog opened and cancelled") << NameField << "dialog";
    QTest::newRow("settings file dialog, UMD text") << UmdField << "dialog";
    QTest::newRow("another window, a report meanwhile") << NameField << "window";
    QTest::newRow("another window, a report meanwhile, UMD text") << UmdField << "window";
}

// Each action moves the focus away from the field and back, or would
// disable its page; none of them ends the user's edit, nor does a report
// that arrives meanwhile replace the text.
void TestTypingFocus::toolTakingTheFocusSendsNothing()
{
    QFETCH(QString, field);
    QFETCH(QString, action);
    const QString text = QStringLiteral("Stud");

    SimBench b;
    SimDeviceOptions options = SimBench::simOptions();
    options.bindAddress = SecondDeviceAddress;
    SimDevice second(options);
    QVERIFY(b.start());
    QLineEdit *line = startTyping(b, field, text);
    QVERIFY(line);

    if (action == QLatin1String("language")) {
        // The list opens over the field; Enter in it picks Chinese.
        QComboBox *language = combo(b.w, QStringLiteral("comboBox_language"));
        language->showPopup();
        QVERIFY(QTest::qWaitForWindowActive(language->view()->window()));
        QVERIFY(!line->hasFocus());
        QTest::keyClick(language->view(), Qt::Key_Down);
        QTest::keyClick(language->view(), Qt::Key_Return);
        QVERIFY(waitFor([&] { return !language->view()->isVisible(); }));
        QCOMPARE(language->currentIndex(), 1);
    } else if (action == QLatin1String("rescan")) {
        // Only the other device answers: the selected one is listed as not
        // answering and its pages would go grey.
        // (After the first scan, which thus selected the first device.)
        QVERIFY(second.start());
        b.w.scanner()->setScanTargets({DeviceAddress, SecondDeviceAddress});
        b.sim.setMute(true);
        button(b.w, QStringLiteral("btn_scan"))->click();
        QVERIFY(waitFor([&] {
            return !b.w.scanner()->isScanning()
                   && combo(b.w, QStringLiteral("comboBox_devName"))->currentText().endsWith(QStringLiteral("(not answering)"));
        }));
    } else if (action == QLatin1String("window")) {
        // Another program's window has the keyboard; the device reports
        // meanwhile, under its own name and texts.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!line->hasFocus());
        const int reports = b.reports.count();
        b.w.setPollInterval(250);
        QVERIFY(waitFor([&] { return b.reports.count() > reports; }));
    } else {
        TempWorkDir dir;
        QVERIFY(dir.isValid());
        FileChoice choice(FileChoice::Cancel);
        QVERIFY(press(b.w, QStringLiteral("btn_page6_save_settings")));
        QVERIFY(waitFor([&] { return choice.shown > 0 && !QApplication::activeModalWidget(); }));
    }

    // The window is active again, as the window manager makes it; the
    // focus is back in the field, with the text, and nothing was sent.
    b.w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&b.w));
    QVERIFY(waitFor([&] { return line->hasFocus(); }));
    QVERIFY(line->isEnabled());
    QCOMPARE(line->text(), text);
    QCOMPARE(textCommands(b.framesAfterQuiet()), QList<QByteArray>());

    b.sim.setMute(false);
    b.w.setPollInterval(250);
    QVERIFY(waitFor([&] { return shownAnswering(b.w); }));
    QTest::keyClick(line, Qt::Key_Return);
    QVERIFY(waitFor([&] { return !textCommands(b.frames).isEmpty(); }));
    QCOMPARE(textCommands(b.framesAfterQuiet()), QList<QByteArray>{commandFor(field, text)});
    QCOMPARE(second.commandsApplied(), 0);
}

void TestTypingFocus::usersMoveSends_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("silent");
    QTest::newRow("name, Tab") << NameField << int(Qt::Key_Tab) << false;
    QTest::newRow("UMD text, Shift+Tab") << UmdField << int(Qt::Key_Backtab) << false;
    // The user's own move ends the edit also while the device is silent;
    // then the pages go grey, as they waited to.
    QTest::newRow("name, Tab, device silent") << NameField << int(Qt::Key_Tab) << true;
}

void TestTypingFocus::usersMoveSends()
{
    QFETCH(QString, field);
    QFETCH(int, key);
    QFETCH(bool, silent);
    const QString text = QStringLiteral("Cam 1");

    SimBench b;
    QVERIFY(b.start());
    QLineEdit *line = startTyping(b, field, text);
    QVERIFY(line);
    if (silent) {
        b.sim.setMute(true);
        b.w.dataLink()->setReplyTimeout(SilenceMs);
        b.w.setPollInterval(PollMs);
        QVERIFY(waitFor([&] { return shownSilent(b.w); }, 15000));
        QVERIFY(pages(b.w)->isEnabled());
    }

    QTest::keyClick(line, Qt::Key(key), key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    QVERIFY(!line->hasFocus());
    QVERIFY(waitFor([&] { return !textCommands(b.frames).isEmpty(); }));
    QCOMPARE(textCommands(b.framesAfterQuiet()), QList<QByteArray>{commandFor(field, text)});
    if (silent)
        QVERIFY(waitFor([&] { return !pages(b.w)->isEnabled(); }));
}

QTEST_MAIN(TestTypingFocus)
#include "tst_typing_focus.moc"

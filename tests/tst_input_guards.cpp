// What keeps a keystroke from doing more than the user meant, on the real
// window against the simulator on 127.0.0.2: browsing a list does not change
// it, the keyboard focus shows, and a character the device cannot take is
// refused with the reason in the status line.

#include "pages_fixture.h"

#include <QAbstractItemView>
#include <QApplication>

using namespace Pages;

namespace {

// Navigation buttons by page index.
const char *const PageButtons[6] = {"btn_status", "btn_scaling", "btn_overlay",
                                    "btn_audio_meter", "btn_staus_display", "btn_func"};

// A second simulated device at 127.0.0.3, so that the device list has
// somewhere to go; it keeps every frame it receives.
class SecondDevice
{
public:
    SecondDevice() : sim(options())
    {
        QObject::connect(&sim, &SimDevice::frameReceived, [this](const QByteArray &f) {
            if (f == barrierFrame())
                ++barriers;
            else
                frames << f;
        });
    }

    static SimDeviceOptions options()
    {
        SimDeviceOptions o;
        o.bindAddress = SecondDeviceAddress;
        o.name = QStringLiteral("CAM B");
        return o;
    }

    bool settle() { return barrier.pass(SecondDeviceAddress, [this] { return barriers; }); }

    SimDevice sim;
    QList<QByteArray> frames;
    BarrierSender barrier;
    int barriers = 0;
};

// The window shown and active, so that focus and popups behave as on a desktop.
bool showActive(Vanto_Widget &w)
{
    w.show();
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

// Types as a user would, without Return.
void type(QWidget *target, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(target, c.toLatin1());
        else // QTest knows key codes for ASCII only; the text is what counts
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// How many pixels of the ring `width` pixels wide along the edge differ.
int ringDifference(const QImage &a, const QImage &b, int width, int *ringSize)
{
    int differ = 0;
    *ringSize = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const bool ring = x < width || y < width || x >= a.width() - width || y >= a.height() - width;
            if (!ring)
                continue;
            ++*ringSize;
            if (a.pixel(x, y) != b.pixel(x, y))
                ++differ;
        }
    return differ;
}

} // namespace

class TestInputGuards : public QObject
{
    Q_OBJECT

private slots:
    void browsingOpensTheList_data();
    void browsingOpensTheList();
    void focusShows_data();
    void focusShows();
    void refusedInputSaysWhy_data();
    void refusedInputSaysWhy();
};

void TestInputGuards::browsingOpensTheList_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("page"); // the page the list is on; -1: always shown
    QTest::addColumn<int>("key");  // 0: a letter that starts another item

    const struct {
        const char *name;
        int page;
    } lists[] = {{"comboBox_page2_output_format", 1}, {"comboBox_devName", -1}, {"comboBox_language", -1}};
    const struct {
        int key;
        const char *name;
    } keys[] = {{Qt::Key_Up, "Up"},     {Qt::Key_Down, "Down"}, {Qt::Key_PageUp, "PageUp"},
                {Qt::Key_PageDown, "PageDown"}, {Qt::Key_Home, "Home"}, {Qt::Key_End, "End"},
                {0, "letter"}};
    for (const auto &l : lists)
        for (const auto &k : keys)
            QTest::addRow("%s %s", l.name, k.name) << QString::fromLatin1(l.name) << l.page << k.key;
}

// A key on a closed list opens it at its current item and sends nothing;
// only a pick in the open list changes the value.
void TestInputGuards::browsingOpensTheList()
{
    QFETCH(QString, list);
    QFETCH(int, page);
    QFETCH(int, key);

    SimBench b;
    SecondDevice second;
    const bool devices = list == QLatin1String("comboBox_devName");
    if (devices) {
        QString why;
        QVERIFY2(second.sim.start(&why), qPrintable(why));
        b.w.scanner()->setScanTargets({DeviceAddress, SecondDeviceAddress});
    }
    QVERIFY(b.start());
    QComboBox *box = combo(b.w, list);
    if (devices)
        QVERIFY(waitFor([&] { return box->count() == 2 && !b.w.scanner()->isScanning(); }));
    QVERIFY(showActive(b.w));
    if (page >= 0)
        button(b.w, QLatin1String(PageButtons[page]))->click();

    // Somewhere every key would move the list from, as it moves it by itself.
    const bool upwards = key == Qt::Key_Up || key == Qt::Key_PageUp || key == Qt::Key_Home;
    const int start = box->count() > 2 ? box->count() / 2 : (upwards ? 1 : 0);
    box->setCurrentIndex(start);
    QVERIFY(b.settle());
    QVERIFY(!devices || second.settle());
    b.frames.clear();
    second.frames.clear();

    box->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(box->hasFocus());
    if (key) {
        QTest::keyClick(box, Qt::Key(key));
    } else {
        QString letter;
        for (int i = 0; i < box->count() && letter.isEmpty(); ++i)
            if (box->itemText(i).at(0) != box->currentText().at(0))
                letter = box->itemText(i).left(1);
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, letter, Qt::NoModifier);
    }

    QCOMPARE(box->currentIndex(), start);
    QVERIFY2(box->view()->isVisible(), "the list did not open");
    QCOMPARE(box->view()->currentIndex().row(), start);
    QVERIFY(!devices || second.settle());
    QCOMPARE(b.framesAfterQuiet(), QList<QByteArray>());
    QCOMPARE(second.frames, QList<QByteArray>());

    // A pick in the open list is a change, sent once.
    const int picked = start + 1 < box->count() ? start + 1 : start - 1;
    QTest::keyClick(box->view(), picked > start ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(box->view(), Qt::Key_Return);
    QCOMPARE(box->currentIndex(), picked);
    QVERIFY(!box->view()->isVisible());
    QList<QByteArray> here, there; // at 127.0.0.2, at 127.0.0.3
    if (list == QLatin1String("comboBox_page2_output_format"))
        here << frame1(0x92, picked);
    if (devices)
        (box->currentText().endsWith(SecondDeviceAddress.toString()) ? there : here) << readAllRequest();
    QVERIFY(!devices || second.settle());
    QCOMPARE(b.framesAfterQuiet(), here);
    QCOMPARE(second.frames, there);
}

void TestInputGuards::focusShows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("page"); // -1: not on a page

    QTest::newRow("button") << "btn_scan" << -1;
    QTest::newRow("button of the current page") << "btn_status" << 0;
    QTest::newRow("function button") << "btn_page6_save_settings" << 5;
    QTest::newRow("layout button") << "btn_mode1" << 1;
    QTest::newRow("title bar button") << "btnMin" << -1;
    QTest::newRow("page list") << "comboBox_page2_output_format" << 1;
    QTest::newRow("device list") << "comboBox_devName" << -1;
    QTest::newRow("language list") << "comboBox_language" << -1;
    QTest::newRow("line edit") << "lineEdit_page1_custom_name" << 0;
    QTest::newRow("read-only line edit") << "lineEdit_page1_firmware_version" << 0;
}

// Each kind of focusable widget looks different along its edge when it has
// the keyboard focus.
void TestInputGuards::focusShows()
{
    QFETCH(QString, name);
    QFETCH(int, page);

    SimBench b;
    QVERIFY(b.start());
    QVERIFY(showActive(b.w));
    if (page >= 0)
        button(b.w, QLatin1String(PageButtons[page]))->click();
    auto *target = widget<QWidget>(b.w, name);
    QVERIFY(target->isVisible());
    QWidget *elsewhere = name == QLatin1String("btn_scan") ? static_cast<QWidget *>(combo(b.w, "comboBox_devName"))
                                                           : button(b.w, QStringLiteral("btn_scan"));

    elsewhere->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(elsewhere->hasFocus());
    const QImage unfocused = target->grab().toImage().convertToFormat(QImage::Format_RGB32);
    target->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(target->hasFocus());
    const QImage focused = target->grab().toImage().convertToFormat(QImage::Format_RGB32);

    QCOMPARE(focused.size(), unfocused.size());
    int ring = 0;
    const int differ = ringDifference(unfocused, focused, 2, &ring);
    // Rounded corners keep some of the ring outside the frame.
    QVERIFY2(differ * 2 > ring, qPrintable(QStringLiteral("%1 of %2 edge pixels differ").arg(differ).arg(ring)));
}

void TestInputGuards::refusedInputSaysWhy_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("english"); // empty: nothing refused, the status line unchanged
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QByteArray>("sent"); // by Return afterwards

    const QString name = QStringLiteral("lineEdit_page1_custom_name");
    const QString umd = QStringLiteral("lineEdit_page3_content_2");
    const QString dashEn = QStringLiteral("The name cannot hold \"-\": the device would be listed by the part before it.");
    const QString dashZh = QStringLiteral("名称不能包含 \"-\"：设备列表只会显示它前面的部分。");
    const QString latinEn = QStringLiteral("Only Latin characters can be sent to the device: \"位\" was not taken.");
    const QString latinZh = QStringLiteral("只能向设备发送拉丁字符：\"位\" 未被接受。");
    const QString longEn = QStringLiteral("At most 16 characters can be sent to the device: the rest was not taken.");
    const QString longZh = QStringLiteral("最多只能向设备发送 16 个字符：多出的部分未被接受。");
    const QString seventeen = QStringLiteral("ABCDEFGHIJKLMNOPQ");
    const QString sixteen = seventeen.left(16);

    QTest::newRow("name with a dash") << name << 0 << "CAM-A" << "CAMA" << dashEn << dashZh
                                      << blockFrame(0x91, QByteArray("CAMA", 5));
    QTest::newRow("name outside Latin-1") << name << 0 << "机位4" << "4" << latinEn << latinZh
                                          << blockFrame(0x91, QByteArray("4", 2));
    QTest::newRow("name of 17 characters") << name << 0 << seventeen << sixteen << longEn << longZh
                                           << blockFrame(0x91, sixteen.toLatin1() + '\0');
    // The UMD text command carries UTF-16: a plant labels its sources in Chinese.
    QTest::newRow("UMD text in Chinese") << umd << 2 << "机位4" << "机位4" << QString() << QString()
                                         << frame1Block(0x99, 1, hex("3a 67 4d 4f 34 00"));
    QTest::newRow("UMD text of 17 characters") << umd << 2 << seventeen << sixteen << longEn << longZh
                                               << frame1Block(0x99, 1, DeviceSettings::umdTextBytes(sixteen));
    QTest::newRow("UMD text may hold a dash") << umd << 2 << "CAM-A" << "CAM-A" << QString() << QString()
                                              << frame1Block(0x99, 1, hex("43 00 41 00 4d 00 2d 00 41 00"));
}

// The field keeps what it took, the status line says in both languages why
// the rest was not taken, and nothing leaves before Return.
void TestInputGuards::refusedInputSaysWhy()
{
    QFETCH(QString, field);
    QFETCH(int, page);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QString, english);
    QFETCH(QString, chinese);
    QFETCH(QByteArray, sent);

    SimBench b;
    QVERIFY(b.start());
    // The scan's own news comes last; a refusal must not be overwritten by it.
    QVERIFY(waitFor([&] { return !b.w.scanner()->isScanning(); }));
    QVERIFY(showActive(b.w));
    // A name the device reports is shown as it is, and nothing is said of it,
    // though nobody could type it.
    QVERIFY(b.poke(blockFrame(0x91, QByteArray("CAM-A", 6))));
    const QString before = b.w.statusMessage();
    QVERIFY(b.refresh()); // from the status page
    QCOMPARE(edit(b.w, "lineEdit_page1_custom_name")->text(), QStringLiteral("CAM-A"));
    QCOMPARE(b.w.statusMessage(), before);

    if (page != 0)
        button(b.w, QLatin1String(PageButtons[page]))->click();
    QLineEdit *line = edit(b.w, field);
    line->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(line->hasFocus());
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Backspace);
    QVERIFY(b.settle());
    b.frames.clear();

    type(line, typed);
    QCOMPARE(line->text(), kept);
    QCOMPARE(b.w.statusMessage(), english.isEmpty() ? before : english);
    QCOMPARE(b.framesAfterQuiet(), QList<QByteArray>());

    QTest::keyClick(line, Qt::Key_Return);
    QVERIFY(b.waitFrames(1));
    QCOMPARE(b.framesAfterQuiet(), QList<QByteArray>{sent});

    if (!english.isEmpty()) {
        QComboBox *language = combo(b.w, "comboBox_language");
        language->setCurrentIndex(1);
        QCOMPARE(b.w.statusMessage(), chinese);
        language->setCurrentIndex(0);
        QCOMPARE(b.w.statusMessage(), english);
    }
}

QTEST_MAIN(TestInputGuards)
#include "tst_input_guards.moc"

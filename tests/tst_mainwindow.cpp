// The main window as a whole: what a fresh start shows, the form's widget
// tree, the slot table, page navigation, the language switch and the title
// bar. A simulated device on 127.0.0.2 plays the peer; every scan goes to
// that address only.

#include "form_texts.h"
#include "fourscren.h"
#include "look.h"
#include "port_sharing.h"
#include "simdevice.h"
#include "startup.h"
#include "test_support.h"
#include "top.h"
#include "value_codes.h"
#include "vanto7356_workdata.h"
#include "vanto_widget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QUdpSocket>

#include <memory>

namespace {

// settle() writes this number out in its own call, so a change of port has to be made in both
// places.
constexpr quint16 Port = 7000;
const QHostAddress DeviceAddress(QStringLiteral("127.0.0.2"));
// Serves both as the expected object name of the window and as the parent name in the formPlaces()
// rows for its direct children.
const char *const WindowName = "Vanto_Widget";

// Navigation buttons in id order: the id is the page index.
const char *const NavigationButtons[6] = {"btn_status", "btn_scaling", "btn_overlay",
                                          "btn_audio_meter", "btn_staus_display", "btn_func"};

using TestSupport::find;

// A window that can only ever scan the simulated device's address.
std::unique_ptr<Vanto_Widget> makeWindow()
{
    // Runs for every window a test makes, so it has to tolerate being called many times within one
    // process.
    Startup::prepareApplication();
    auto window = std::make_unique<Vanto_Widget>();
    // Set before the caller gets the window, so a later click on btn_scan cannot scan anything but
    // the simulated device.
    window->scanner()->setScanTargets({DeviceAddress});
    return window;
}

// Counts the recorded frames whose byte 16 is the read-all code. Other frames are passed over, so
// comparing the result with frames.count() shows whether anything else was sent.
int readAlls(const QSignalSpy &frames)
{
    int n = 0;
    // A spy keeps one argument list per emission; argument 0 of frameReceived is the frame's
    // bytes.
    for (const QList<QVariant> &args : frames) {
        const QByteArray frame = args.at(0).toByteArray();
        // The size check keeps a short frame from being read past its end. The cast matters
        // because char may be signed: a byte of 128 or more would otherwise compare as a negative
        // number.
        if (frame.size() > 16 && quint8(frame.at(16)) == ValueCodes::ReadAll)
            ++n;
    }
    return n;
}

// The 48 lists that the language switch refills, in the order it keeps them.
QStringList keptBoxes()
{
    // The order is part of the result, because languageSwitch() derives each list's choice from
    // its position here.
    QStringList names{QStringLiteral("comboBox_page2_border_enable"), QStringLiteral("comboBox_page2_border_color")};
    const char *const perInput[] = {"page3_umd_enable", "page3_position", "page3_text_color",
                                    "page3_background_color", "page4_meter_enable", "page4_position",
                                    "page4_channel", "page5_status_enable", "page5_position",
                                    "page5_text_color", "page5_background_color"};
    // All four inputs of one kind come before the next kind, so page3_umd_enable_1 to _4 are
    // followed by page3_position_1. The 11 kinds give 44 names, and the two before and two after
    // bring the total to 48.
    for (const char *kind : perInput)
        for (int n = 1; n <= 4; ++n)
            names << QStringLiteral("comboBox_%1_%2").arg(QLatin1String(kind)).arg(n);
    names << QStringLiteral("comboBox_page6_character_size") << QStringLiteral("comboBox_page6_setting");
    return names;
}

// The items a language-dependent list must hold.
QStringList itemsOf(const QString &box, bool english)
{
    using namespace ValueCodes;
    namespace L = FormTexts;
    // Generic parameters let one lambda take tables of different types, and references avoid
    // copying them or losing an array's length.
    auto pick = [english](auto &en, auto &zh) { return english ? items(en) : items(zh); };
    // The tests go by parts of the name and the first match wins, so special cases have to stand
    // above the general ones.
    if (box.contains(QLatin1String("enable")))
        return pick(OnOff, L::OnOffZh);
    // Has to come before the general "color" test below, which would also match this name and
    // return the list for text and background colours.
    if (box == QLatin1String("comboBox_page2_border_color"))
        return pick(BorderColors, L::BorderColorsZh);
    // The meter page offers two positions where the other pages offer three; below the general
    // "position" test this branch would never be reached.
    if (box.startsWith(QLatin1String("comboBox_page4_position")))
        return pick(TwoPositions, L::TwoPositionsZh);
    if (box.contains(QLatin1String("position")))
        return pick(ThreePositions, L::ThreePositionsZh);
    // Covers the text and background colours of pages 3 and 5 alike, since both kinds of name
    // contain "color".
    if (box.contains(QLatin1String("color")))
        return pick(Colors, L::ColorsZh);
    if (box.contains(QLatin1String("channel")))
        return pick(Channels, L::ChannelsZh);
    if (box.contains(QLatin1String("character_size")))
        return pick(CharacterSizes, L::CharacterSizesZh);
    if (box.contains(QLatin1String("page6_setting")))
        return pick(ApplyModes, L::ApplyModesZh);
    // qFatal() ends the program, so a list added to keptBoxes() without a branch here stops the
    // run instead of being compared with an empty list. The return after it only completes the
    // function.
    qFatal("no item list for %s", qPrintable(box));
    return {};
}

QStringList itemsIn(const QComboBox *box)
{
    // Reads the items back through the widget, so the comparison is with what a user would see and
    // not with the tables that filled it.
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

QString textOf(const QWidget *widget)
{
    // Other widget types get a fixed marker. For the preview's inner group boxes in pageState()
    // that marker is the same before and after a switch, so it never causes a difference.
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    return QStringLiteral("<neither button nor label>");
}

// What the language switch must leave alone on the pages and in the preview:
// looks, enable and hide states, edited texts, preview geometry and texts.
QStringList pageState(const QWidget *window)
{
    QStringList lines;
    // Takes every descendant of the page stack and of the preview box, at any depth, hence also
    // the pages that are not showing.
    for (const char *root : {"stackedWidget", "groupBox"}) {
        const auto widgets = find(window, QLatin1String(root))->findChildren<QWidget *>();
        for (const QWidget *w : widgets) {
            // Qt creates helper widgets of its own inside lists and scroll areas, without a name
            // or with one starting with qt_. They may appear at any time, so counting them would
            // make two snapshots differ for no reason of the form's.
            if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
                continue;
            // isHidden() reports the widget's own flag, so widgets on a page that is not current
            // still give a meaningful value. The style sheet is filled in last because a later
            // arg() would replace any %n inside it.
            QString line = QStringLiteral("%1 enabled=%2 hidden=%3 style=%4")
                               .arg(w->objectName()).arg(w->isEnabled()).arg(w->isHidden()).arg(w->styleSheet());
            // Line edits hold what the user typed, which must survive the switch; the labels and
            // buttons of the pages are meant to change, so their text is not recorded.
            if (auto *edit = qobject_cast<const QLineEdit *>(w))
                line += QStringLiteral(" text=") + edit->text();
            // Only the preview's positions and texts have to stay put. On the pages, translated
            // labels may well shift the layout.
            if (QLatin1String(root) == QLatin1String("groupBox")) {
                const QRect g = w->geometry();
                line += QStringLiteral(" rect=%1,%2,%3,%4 text=%5")
                            .arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()).arg(textOf(w));
            }
            lines << line;
        }
    }
    return lines;
}

// Collects the warnings of connectSlotsByName while a window is built.
QStringList slotWarnings;
// A message handler is a plain function without a context argument, so the collected warnings and
// the handler to restore are kept in namespace variables.
QtMessageHandler previousHandler = nullptr;
void collectSlotWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Matching warnings are kept back for slotsConnectByName() to report; all other messages go on
    // to the handler that was installed before.
    if (message.contains(QLatin1String("connectSlotsByName")))
        slotWarnings << message;
    else if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

// QTest runs the private slots in the order they are declared, and a slot with a matching _data
// function once for each of its rows. Tests that need a device begin with startConnected(), check
// that it succeeded and use settle() before counting frames; the others only make a window.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this by name after each test function and each data row, also after a failure,
    // so no window or bound port carries over to the next one.
    void cleanup();

    void startState();
    void startLists_data();
    void startLists();

    void formTree_data();
    void formTree();
    void layoutButtons_data();
    void layoutButtons();
    void lineEdits_data();
    void lineEdits();

    void slotTable_data();
    void slotTable();
    void slotsConnectByName();

    void navigation_data();
    void navigation();
    void statusAlwaysReads();

    void languageSwitch_data();
    void languageSwitch();
    void languageSwitchReentersNoHandler();
    void statusLineFollowsLanguage();
    void tabOrderFollowsScreen_data();
    void tabOrderFollowsScreen();

    void titleBarDrag_data();
    void titleBarDrag();
    void titleBarDoubleClick();
    void minimiseButton();
    void closeButton();

private:
    // Declared outside the slots section so that QTest does not run the helpers as tests. A failed
    // check inside startConnected() only leaves that function, so each caller has to look at
    // QTest::currentTestFailed() before it goes on.
    void startConnected();
    // Returns false when the barrier has not arrived within the time limit, so the callers wrap it
    // in QVERIFY.
    bool settle();

    // Owned by the test and made afresh for each row; the raw pointers w in the tests stay valid
    // until cleanup().
    std::unique_ptr<Vanto_Widget> window;
    std::unique_ptr<Vanto_Widget> formWindow; // shared by the rows of formTree
    std::unique_ptr<SimDevice> device;
    std::unique_ptr<QSignalSpy> frames; // every frame the device received
};

void TestMainWindow::cleanup()
{
    // During the rows of formTree the shared window is kept. It goes in the cleanup of the next
    // test function, as there is no hook between the last row and that one.
    if (qstrcmp(QTest::currentTestFunction(), "formTree") != 0)
        formWindow.reset();
    // The spy goes before the device it watches, and the window before the device, so the device
    // is still there for whatever the window does while it is destroyed.
    frames.reset();
    window.reset();
    device.reset();
}

// Where a user starts working: the simulated device found, selected and its
// first report applied, so that the sending gate is open. The device's frame
// counter starts empty afterwards.
void TestMainWindow::startConnected()
{
    SimDeviceOptions options;
    options.bindAddress = DeviceAddress;
    device = std::make_unique<SimDevice>(options);
    QString error;
    QVERIFY2(device->start(&error), qPrintable(error));
    // Attached before the window exists, so the read-all count further down covers everything the
    // window has sent.
    frames = std::make_unique<QSignalSpy>(device.get(), &SimDevice::frameReceived);

    window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Created before the scan is started; a report that came in before the spy existed would be
    // missed and the wait below would time out.
    QSignalSpy reports(window->dataLink(), &Vanto7356_workdata::on_signals_7356Data);

    QTest::mouseClick(find<QPushButton>(window.get(), QStringLiteral("btn_scan")), Qt::LeftButton);
    // The list is filled from network replies, so the check is repeated while events are
    // processed, for up to five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(find<QComboBox>(window.get(), QStringLiteral("comboBox_devName"))->count(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(reports.count() >= 1, 5000);
    // Connecting has to cause exactly one read-all. Checking it here gives the tests a known
    // starting point before the record is cleared.
    QCOMPARE(readAlls(*frames), 1);
    // The page stack is hidden until a device is in use, as startState() checks, so seeing it
    // confirms that the window has accepted the device.
    QVERIFY(find(window.get(), QStringLiteral("stackedWidget"))->isVisible());
    frames->clear();
}

// Returns once every frame sent to the device so far has reached it: a
// barrier frame sent now arrives behind them. The barrier is not kept among
// the frames.
bool TestMainWindow::settle()
{
    using TestSupport::barrierFrame;
    // Work that is already waiting gets its turn before the marker goes out; a frame sent after
    // the marker is not covered by it.
    TestSupport::drainEvents();
    QUdpSocket marker;
    // Port 0 lets the system pick a free port, so the marker never competes with the window or the
    // device for port 7000.
    marker.bind(TestSupport::BarrierAddress, 0);
    marker.writeDatagram(barrierFrame(), DeviceAddress, 7000);
    // Gives the barrier's position among the recorded frames or -1, by comparing the whole
    // content. It is called once more for the removal, so the position is up to date then.
    auto barrierAt = [this] {
        for (int i = 0; i < frames->count(); ++i)
            if (frames->at(i).at(0).toByteArray() == barrierFrame())
                return i;
        return -1;
    };
    const bool seen = TestSupport::waitUntil([&] { return barrierAt() >= 0; }, 5000);
    // Taking the barrier out keeps the counts exact: after one read-all and the barrier,
    // frames->count() is 1 again and not 2.
    if (seen)
        frames->removeAt(barrierAt());
    return seen;
}

// --- start ----------------------------------------------------------------

void TestMainWindow::startState()
{
    // Bound before the window exists, so not even its first moments go unseen.
    QUdpSocket atDevice, atLoopback;
    // No SimDevice runs in this test; these two sockets take its place and keep any datagram until
    // the checks at the end. The port has to be shared, because the window also uses it while they
    // are open.
    QVERIFY(bindSharedWithOwnUser(atDevice, DeviceAddress, Port));
    QVERIFY(bindSharedWithOwnUser(atLoopback, QHostAddress(QHostAddress::LocalHost), Port));

    window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    Vanto_Widget *w = window.get();

    QCOMPARE(w->objectName(), QString::fromLatin1(WindowName));
    // Compares the complete value, so an additional flag or window type fails as well as a missing
    // one.
    QCOMPARE(int(w->windowFlags()), int(Qt::Dialog | Qt::FramelessWindowHint));
    QCOMPARE(w->styleSheet(), QString::fromLatin1(Look::WindowBackground));
    QCOMPARE(w->size(), QSize(1120, 650));
    QCOMPARE(w->windowTitle(), QStringLiteral("QX5862"));

    // Only the title bar, the scan button, the device list, the divider and
    // the language (it can be chosen before any device is found) show.
    QStringList shown;
    // Direct children are enough: a hidden container hides its contents, and the title bar's own
    // widgets belong to the title bar.
    const auto children = w->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (const QWidget *child : children) {
        // isVisibleTo() asks whether the child would show along with the window, which does not
        // depend on the desktop. Children that are windows themselves are not part of the form's
        // surface.
        if (child->isWindow() || !child->isVisibleTo(w))
            continue;
        // A message line may exist, as long as it says nothing yet.
        const auto *label = qobject_cast<const QLabel *>(child);
        if (label && label->objectName() == QLatin1String("label_message") && label->text().isEmpty())
            continue;
        shown << child->objectName();
    }
    // Sorting makes the result independent of the order in which the form creates its children;
    // the expected names are therefore listed alphabetically.
    shown.sort();
    QCOMPARE(shown, QStringList({"btn_scan", "comboBox_devName", "comboBox_language", "label_language", "line",
                                 "widget"}));

    for (const char *name : {"btn_status", "btn_scaling", "btn_overlay", "btn_audio_meter", "btn_staus_display",
                             "btn_func", "groupBox", "stackedWidget",
                             "label_version", "line_2", "btn_mode17", "btn_mode18", "btn_mode19", "btn_mode20",
                             "label_page6_setting", "comboBox_page6_setting", "btn_page6_apply_2"})
        QVERIFY2(find(w, QLatin1String(name))->isHidden(), name);
    // Hidden one by one are only these; the other layout buttons wait for their page.
    for (int n = 1; n <= 16; ++n)
        QVERIFY(!find(w, QStringLiteral("btn_mode%1").arg(n))->isHidden());

    // The order of the pages matters, not only their number: a navigation button's id is used
    // directly as the index into this stack.
    auto *stack = find<QStackedWidget>(w, QStringLiteral("stackedWidget"));
    QCOMPARE(stack->count(), 6);
    QCOMPARE(stack->currentIndex(), 0);
    const char *const pages[] = {"page", "page_2", "page_3", "page_4", "page_5", "page_6"};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(stack->widget(i)->objectName(), QString::fromLatin1(pages[i]));

    // Button 0 is marked active to match the current index 0, although the buttons themselves are
    // still hidden.
    for (int id = 0; id < 6; ++id)
        QCOMPARE(find(w, QLatin1String(NavigationButtons[id]))->styleSheet(),
                 QString::fromLatin1(id == 0 ? Look::ActiveButton : Look::NormalButton));
    QCOMPARE(find(w, QStringLiteral("btn_scan"))->styleSheet(), QString::fromLatin1(Look::NormalButton));

    // The English set replaces the form's own texts.
    QCOMPARE(find<QLabel>(w, QStringLiteral("label_version"))->text(), QStringLiteral("Version:1.0.2.9"));
    QCOMPARE(find<QLabel>(w, QStringLiteral("label_page2_switch_source"))->text(), QStringLiteral("Switch Audio Source"));
    for (int n = 1; n <= 4; ++n)
        QCOMPARE(find<QLineEdit>(w, QStringLiteral("lineEdit_page3_content_%1").arg(n))->text(),
                 QStringLiteral("SDI %1").arg(n));

    auto *devices = find<QComboBox>(w, QStringLiteral("comboBox_devName"));
    QCOMPARE(devices->count(), 0);
    // An empty address stands for no device selected, so this also confirms that creating and
    // showing the window selects none.
    QVERIFY(w->dataLink()->deviceAddress().isEmpty());

    // The device list's text handler does nothing, not even for a text that
    // looks like a listed device.
    for (const QString &text : {QStringLiteral("QUAD SPLIT------127.0.0.2"), QString()}) {
        // The slot is private, so it is called by name through the meta object. invokeMethod()
        // returns false if no slot with this name and argument exists, so a renamed slot fails
        // here too.
        QVERIFY(QMetaObject::invokeMethod(w, "on_comboBox_devName_currentTextChanged", Q_ARG(QString, text)));
        QVERIFY(w->dataLink()->deviceAddress().isEmpty());
        QCOMPARE(devices->count(), 0);
        QCOMPARE(stack->currentIndex(), 0);
        QVERIFY(stack->isHidden());
        QVERIFY(find(w, QStringLiteral("btn_status"))->isHidden());
    }

    // The helper returns the first datagram that was waiting. If that is the barrier itself,
    // nothing had arrived ahead of it, so the window has sent nothing to this address.
    QVERIFY2(TestSupport::firstBeforeBarrier(atDevice) == TestSupport::barrierFrame(),
             "a datagram reached 127.0.0.2:7000");
    QVERIFY2(TestSupport::firstBeforeBarrier(atLoopback) == TestSupport::barrierFrame(),
             "a datagram reached 127.0.0.1:7000");
}

void TestMainWindow::startLists_data()
{
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("expected");

    using ValueCodes::items;
    // This list and the next two are named here directly because they are not in keptBoxes(); the
    // language switch does not refill them.
    QTest::newRow("output format") << QStringList{"comboBox_page2_output_format"} << items(ValueCodes::OutputFormats);
    QTest::newRow("audio source") << QStringList{"comboBox_page2_switch_source"} << items(ValueCodes::AudioSources);
    QTest::newRow("language") << QStringList{"comboBox_language"} << QStringList{"English", "中文"};
    // The language-dependent lists, grouped by the list they share.
    QMap<QString, QStringList> byList;
    // Lists with the same English items end up under one key, the items joined with a bar, so each
    // distinct list is spelled out in one row. No item may contain a bar, or the split below would
    // cut it in two.
    for (const QString &box : keptBoxes())
        byList[itemsOf(box, true).join(QLatin1Char('|'))] << box;
    // Only the row's tag is cut to 40 characters; the expected items come from the full key. A
    // QMap runs in key order, so the rows are sorted by item text and not by page.
    for (auto it = byList.cbegin(); it != byList.cend(); ++it)
        QTest::newRow(qPrintable(it.key().left(40))) << it.value() << it.key().split(QLatin1Char('|'));
}

void TestMainWindow::startLists()
{
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, expected);

    // No device and no language change: the expected lists are the English ones a new window
    // starts with.
    window = makeWindow();
    for (const QString &name : boxes) {
        const QComboBox *box = find<QComboBox>(window.get(), name);
        QCOMPARE(itemsIn(box), expected);
        // Filling a list must leave its first item chosen, not an empty selection, which would be
        // index -1.
        QCOMPARE(box->currentIndex(), 0);
    }
}

// --- form -----------------------------------------------------------------

namespace {

// One expected widget. A row may leave out what does not apply: a null rect turns off the geometry
// check in formTree(), and a missing layout name turns off the grid check.
struct Place {
    const char *name;
    const char *className;
    const char *parent;
    QRect rect;                   // top-level children only
    // Left null for widgets outside a grid. QString::fromLatin1() turns null into an empty string,
    // which is what formTree() tests for.
    const char *layout = nullptr; // grid cell, for widgets on the pages
    int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
};

QVector<Place> formPlaces()
{
    // The rectangles are x, y, width and height relative to the window, so btn_scan with {90, 47,
    // 75, 30} ends just before x = 165.
    QVector<Place> places{
        {"btn_scan", "QPushButton", WindowName, {90, 47, 75, 30}},
        {"comboBox_devName", "QComboBox", WindowName, {180, 44, 351, 40}},
        {"btn_overlay", "QPushButton", WindowName, {890, 130, 81, 30}},
        {"btn_scaling", "QPushButton", WindowName, {780, 130, 81, 30}},
        {"btn_func", "QPushButton", WindowName, {890, 200, 81, 30}},
        {"btn_status", "QPushButton", WindowName, {670, 130, 81, 30}},
        {"btn_audio_meter", "QPushButton", WindowName, {670, 200, 81, 30}},
        {"btn_staus_display", "QPushButton", WindowName, {780, 200, 81, 30}},
        {"groupBox", "QGroupBox", WindowName, {20, 230, 480, 270}},
        {"stackedWidget", "QStackedWidget", WindowName, {520, 280, 584, 301}},
        {"label_version", "QLabel", WindowName, {1010, 610, 101, 31}},
        {"label_language", "QLabel", WindowName, {810, 50, 61, 20}},
        {"comboBox_language", "QComboBox", WindowName, {910, 46, 111, 31}},
        {"line", "QFrame", WindowName, {0, 90, 1101, 20}},
        {"widget", "Top", WindowName, {0, 0, 1120, 20}},
        {"line_2", "QFrame", WindowName, {520, 240, 1191, 20}},
    };
    // Place holds bare character pointers, so composed names need storage that outlives this
    // function. A QByteArray keeps its characters on the heap, so a pointer to them stays valid
    // when the list grows and moves its entries.
    static QList<QByteArray> names; // keeps the generated names alive
    auto keep = [](const QByteArray &name) { names.append(name); return names.last().constData(); };

    // The preview's geometry follows the layout mode; only the tree is fixed.
    for (int n = 1; n <= 4; ++n) {
        const QByteArray digit = QByteArray::number(n);
        const char *box = keep("g_sdi" + digit);
        // The empty braces give a null rect, so formTree() checks only the name, class and parent
        // of this box.
        places.append({box, "QGroupBox", "groupBox", {}});
        for (const char *label : {"label_umd_char", "label_osd_", "label_audio_meter_"})
            places.append({keep(label + digit), "QLabel", box, {}});
    }

    // Adds a widget that a grid places. Its geometry depends on fonts and style, so the rect stays
    // empty and the grid position is compared instead. The spans are rows first, then columns.
    auto cell = [&places](const char *name, const char *cls, const char *parent, const char *layout,
                          int row, int column, int rowSpan = 1, int columnSpan = 1) {
        places.append({name, cls, parent, {}, layout, row, column, rowSpan, columnSpan});
    };
    cell("label_page1_custom_name", "QLabel", "page", "gridLayout_4", 0, 0);
    cell("lineEdit_page1_custom_name", "QLineEdit", "page", "gridLayout_4", 0, 1);
    cell("label_page1_firmware_version", "QLabel", "page", "gridLayout_4", 1, 0);
    cell("lineEdit_page1_firmware_version", "QLineEdit", "page", "gridLayout_4", 1, 1);
    cell("label_page1_output_status", "QLabel", "page", "gridLayout_4", 5, 0);
    cell("lineEdit_page1_output_status", "QLineEdit", "page", "gridLayout_4", 5, 1);

    cell("label_page2_output_format", "QLabel", "page_2", "gridLayout_9", 0, 0);
    cell("comboBox_page2_output_format", "QComboBox", "page_2", "gridLayout_9", 0, 1);
    cell("label_page2_border_enable", "QLabel", "page_2", "gridLayout_9", 0, 4);
    cell("comboBox_page2_border_enable", "QComboBox", "page_2", "gridLayout_9", 0, 5);
    cell("label_page2_switch_source", "QLabel", "page_2", "gridLayout_9", 2, 0);
    cell("comboBox_page2_switch_source", "QComboBox", "page_2", "gridLayout_9", 2, 1);
    cell("label_page2_border_color", "QLabel", "page_2", "gridLayout_9", 2, 4);
    cell("comboBox_page2_border_color", "QComboBox", "page_2", "gridLayout_9", 2, 5);
    // Laid out as on screen, with numbers falling from left to right: row 1, column 0 holds
    // btn_mode8. The null entries end the shorter third row.
    static const char *const modeButtons[3][8] = {
        {"btn_mode16", "btn_mode15", "btn_mode14", "btn_mode13", "btn_mode12", "btn_mode11", "btn_mode10", "btn_mode9"},
        {"btn_mode8", "btn_mode7", "btn_mode6", "btn_mode5", "btn_mode4", "btn_mode3", "btn_mode2", "btn_mode1"},
        {"btn_mode17", "btn_mode18", "btn_mode19", "btn_mode20", nullptr, nullptr, nullptr, nullptr}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 8 && modeButtons[r][c]; ++c)
            cell(modeButtons[r][c], "QPushButton", "page_2", "gridLayout_8", r, c);

    // Overlay pages: a header row, then one row per input.
    struct Column { const char *kind; const char *cls; };
    // The three overlay pages are built alike, so a short description of each one's columns yields
    // all its rows. Here prefix is the part of the page name used inside the widget names.
    const struct {
        const char *page, *prefix, *layout;
        QVector<Column> columns;
    } overlayPages[] = {
        {"page_3", "page3", "gridLayout_5",
         {{"umd_enable", "QComboBox"}, {"position", "QComboBox"}, {"text_color", "QComboBox"},
          {"background_color", "QComboBox"}, {"content", "QLineEdit"}}},
        {"page_4", "page4", "gridLayout",
         {{"meter_enable", "QComboBox"}, {"position", "QComboBox"}, {"channel", "QComboBox"}}},
        {"page_5", "page5", "gridLayout_2",
         {{"status_enable", "QComboBox"}, {"position", "QComboBox"}, {"text_color", "QComboBox"},
          {"background_color", "QComboBox"}}},
    };
    for (const auto &p : overlayPages) {
        const QByteArray prefix(p.prefix);
        // The headings start at column 1 because column 0 holds the input labels of the rows
        // below.
        for (int c = 0; c < p.columns.size(); ++c)
            cell(keep("label_" + prefix + '_' + p.columns[c].kind), "QLabel", p.page, p.layout, 0, c + 1);
        for (int n = 1; n <= 4; ++n) {
            const QByteArray digit = QByteArray::number(n);
            cell(keep("label_" + prefix + "_sdi_in" + digit), "QLabel", p.page, p.layout, n, 0);
            for (int c = 0; c < p.columns.size(); ++c) {
                // The content column is a line edit, and its name starts accordingly; all other
                // columns are lists. For page4 with n = 2 and c = 1 the result is
                // comboBox_page4_position_2 in row 2, column 2.
                const QByteArray kind(p.columns[c].kind);
                const QByteArray name = kind == "content" ? "lineEdit_" + prefix + "_content_" + digit
                                                          : "comboBox_" + prefix + '_' + kind + '_' + digit;
                cell(keep(name), p.columns[c].cls, p.page, p.layout, n, c + 1);
            }
        }
    }

    // The two group boxes sit in the page's grid, but what they contain has the group box as its
    // parent and a grid of its own, so row and column numbers start again at 0.
    cell("groupBox_2", "QGroupBox", "page_6", "gridLayout_3", 0, 0);
    cell("groupBox_3", "QGroupBox", "page_6", "gridLayout_3", 0, 1);
    cell("label_page6_character_size", "QLabel", "groupBox_2", "gridLayout_6", 0, 0);
    // The trailing 1, 2 means one row high and two columns wide; with 2, 1 the row would expect a
    // widget two rows high.
    cell("comboBox_page6_character_size", "QComboBox", "groupBox_2", "gridLayout_6", 0, 1, 1, 2);
    cell("label_page6_setting", "QLabel", "groupBox_2", "gridLayout_6", 1, 0);
    cell("comboBox_page6_setting", "QComboBox", "groupBox_2", "gridLayout_6", 1, 1, 1, 2);
    cell("btn_page6_apply_2", "QPushButton", "groupBox_2", "gridLayout_6", 1, 3);
    cell("btn_page6_save_settings", "QPushButton", "groupBox_2", "gridLayout_6", 2, 0);
    cell("btn_page6_save_to_custom1", "QPushButton", "groupBox_2", "gridLayout_6", 2, 1);
    cell("btn_page6_load_defaults", "QPushButton", "groupBox_2", "gridLayout_6", 2, 2, 1, 2);
    cell("btn_page6_load_settings", "QPushButton", "groupBox_2", "gridLayout_6", 3, 0);
    cell("btn_page6_save_to_custom2", "QPushButton", "groupBox_2", "gridLayout_6", 3, 1);
    cell("label_page6_ip_address", "QLabel", "groupBox_3", "gridLayout_7", 0, 0);
    cell("lineEdit_page6_ip_address", "QLineEdit", "groupBox_3", "gridLayout_7", 0, 2);
    cell("label_page6_subnet_mask", "QLabel", "groupBox_3", "gridLayout_7", 1, 0, 1, 2);
    cell("lineEdit_page6_subnet_mask", "QLineEdit", "groupBox_3", "gridLayout_7", 1, 2);
    cell("label_page6_gateway", "QLabel", "groupBox_3", "gridLayout_7", 2, 0);
    cell("lineEdit_page6_gateway", "QLineEdit", "groupBox_3", "gridLayout_7", 2, 2);
    cell("btn_page6_apply", "QPushButton", "groupBox_3", "gridLayout_7", 3, 1, 1, 2);
    return places;
}

} // namespace

void TestMainWindow::formTree_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QRect>("cell"); // column, row, column span, row span

    // The row's tag is also its data: formTree() reads the widget name back from it. The grid cell
    // travels as a QRect, so column stands for x and row for y, with the column span as width.
    for (const Place &p : formPlaces())
        QTest::newRow(p.name) << QString::fromLatin1(p.className) << QString::fromLatin1(p.parent) << p.rect
                              << QString::fromLatin1(p.layout)
                              << QRect(p.column, p.row, p.columnSpan, p.rowSpan);
}

void TestMainWindow::formTree()
{
    QFETCH(QString, className);
    QFETCH(QString, parentName);
    QFETCH(QRect, rect);
    QFETCH(QString, layout);
    QFETCH(QRect, cell);

    // The rows only read the form, never change it: one window serves them all.
    if (!formWindow)
        formWindow = makeWindow();
    const Vanto_Widget *window = formWindow.get();
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    // Looks for all matches and not just one, so a name used twice in the form fails in the same
    // way as a missing one.
    const auto matches = window->findChildren<QWidget *>(name);
    QCOMPARE(matches.size(), 1);
    const QWidget *widget = matches.first();
    // The class name has to match exactly: a plain QWidget in place of the title bar's Top would
    // fail here even with the right name and position.
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    QVERIFY(widget->parentWidget());
    QCOMPARE(widget->parentWidget()->objectName(), parentName);
    // Null means width and height are both 0, which is how formPlaces() leaves rows without a
    // fixed position.
    if (!rect.isNull())
        QCOMPARE(widget->geometry(), rect);
    if (!layout.isEmpty()) {
        const auto *grid = find<QGridLayout>(window, layout);
        // The cast only satisfies the parameter type; the call searches the grid and does not
        // change the widget. It returns -1 for a widget that is not in this grid.
        const int index = grid->indexOf(const_cast<QWidget *>(widget));
        QVERIFY2(index >= 0, "not in its grid layout");
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(QRect(column, row, columnSpan, rowSpan), cell);
    }
}

void TestMainWindow::layoutButtons_data()
{
    QTest::addColumn<QSize>("pageSize");
    // A default QSize is invalid, and the isValid() test in layoutButtons() then leaves the stack
    // at the size the form gave it.
    QTest::newRow("as the form places it") << QSize();
    QTest::newRow("wider and taller") << QSize(900, 480);
}

void TestMainWindow::layoutButtons()
{
    QFETCH(QSize, pageSize);

    window = makeWindow();
    Vanto_Widget *w = window.get();
    auto *stack = find<QStackedWidget>(w, QStringLiteral("stackedWidget"));
    auto *outer = find<QGridLayout>(w, QStringLiteral("gridLayout_9"));
    auto *buttons = find<QGridLayout>(w, QStringLiteral("gridLayout_8"));

    // The button grid spans the output page's full width below the lists.
    int index = -1;
    // layout() is null for items that hold a widget, so only the nested button grid can match. The
    // index is needed because getItemPosition() works by index.
    for (int i = 0; i < outer->count(); ++i)
        if (outer->itemAt(i)->layout() == buttons)
            index = i;
    QVERIFY(index >= 0);
    int row, column, rowSpan, columnSpan;
    outer->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    // Read as column 0, row 3, six columns wide and one row high.
    QCOMPARE(QRect(column, row, columnSpan, rowSpan), QRect(0, 3, 6, 1));
    QCOMPARE(buttons->horizontalSpacing(), 20);
    QCOMPARE(buttons->verticalSpacing(), 20);

    // The page only has to be on screen to be laid out; no device is needed.
    w->show();
    // Without a device the stack stays hidden, and hidden widgets are not laid out, so it is shown
    // directly and turned to the output page at index 1.
    stack->show();
    stack->setCurrentIndex(1);
    if (pageSize.isValid())
        stack->resize(pageSize);

    QVERIFY(QTest::qWaitForWindowExposed(w));
    QApplication::processEvents();

    auto button = [w](int n) { return find<QPushButton>(w, QStringLiteral("btn_mode%1").arg(n)); };
    for (int n = 1; n <= 20; ++n) {
        // Equal minimum and maximum sizes fix the button, so the larger page in the second row
        // must leave its size unchanged.
        QCOMPARE(button(n)->minimumSize(), QSize(53, 41));
        QCOMPARE(button(n)->maximumSize(), QSize(53, 41));
        QVERIFY(button(n)->text().isEmpty());
    }
    // Buttons 17 to 20 are hidden and get no place from the layout, so the actual size and the
    // gaps are checked only up to 16.
    for (int n = 1; n <= 16; ++n)
        QCOMPARE(button(n)->size(), QSize(53, 41));

    // Rows: 16 down to 9 above 8 down to 1.
    for (int n = 16; n >= 1; --n) {
        const QRect here = button(n)->geometry();
        // Buttons 9 and 1 end their rows and have no right-hand neighbour.
        if (n != 9 && n != 1) {
            const QRect right = button(n - 1)->geometry();
            // right() is the last pixel inside the rectangle, hence the extra 1. A button at x = 0
            // that is 53 wide has right() = 52; the next one at x = 73 gives 73 - 52 - 1 = 20.
            QCOMPARE(right.left() - here.right() - 1, 20);
            QCOMPARE(right.top(), here.top());
        }
        // The button below has a number lower by 8: 16 stands above 8 and 9 above 1.
        if (n >= 9) {
            const QRect below = button(n - 8)->geometry();
            QCOMPARE(below.top() - here.bottom() - 1, 20);
            QCOMPARE(below.left(), here.left());
        }
    }
}

void TestMainWindow::lineEdits_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("readOnly");

    // One letter more than the field takes. All the letters differ, so the result also shows that
    // the last one was refused and not an earlier one pushed out.
    const QString seventeen = QStringLiteral("ABCDEFGHIJKLMNOPQ");
    for (int n = 1; n <= 4; ++n)
        QTest::addRow("UMD text %d refuses a 17th character", n)
            << QStringLiteral("lineEdit_page3_content_%1").arg(n) << seventeen << seventeen.left(16) << false;
    // An empty expectation means the typed keys had no effect.
    QTest::newRow("firmware version is read-only") << "lineEdit_page1_firmware_version" << "1.2" << "" << true;
    QTest::newRow("output status is read-only") << "lineEdit_page1_output_status" << "720p50" << "" << true;
    QTest::newRow("custom name is editable") << "lineEdit_page1_custom_name" << "Studio 4" << "Studio 4" << false;
}

void TestMainWindow::lineEdits()
{
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(bool, readOnly);

    window = makeWindow();
    // A UMD text is greyed out while its line is off, as it is at start.
    if (edit.startsWith(QLatin1String("lineEdit_page3_content_")))
        find<QComboBox>(window.get(), QStringLiteral("comboBox_page3_umd_enable_") + edit.right(1))->setCurrentIndex(1);
    auto *lineEdit = find<QLineEdit>(window.get(), edit);
    // A disabled field ignores keys too, so without this check the read-only rows could pass for
    // the wrong reason.
    QVERIFY(lineEdit->isEnabled());
    QCOMPARE(lineEdit->isReadOnly(), readOnly);
    // clear() works on a read-only field as well, since only input by the user is blocked. Every
    // row therefore starts from an empty text.
    lineEdit->clear();
    QTest::keyClicks(lineEdit, typed);
    QCOMPARE(lineEdit->text(), expected);
}

// --- slots ----------------------------------------------------------------

void TestMainWindow::slotTable_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("signature");

    // The order is checked as well as the names: an entry's position here must equal the slot's
    // position among the class's own methods, so a new slot in the header needs its entry at the
    // same place.
    QStringList table{"on_btn_scan_clicked()",
                      "show_dev_name()",
                      "on_comboBox_devName_currentTextChanged(QString)",
                      "reading_device_information(QByteArray)",
                      "btnGrp_clicked(uint8_t)",
                      "on_lineEdit_page1_custom_name_editingFinished()",
                      "on_comboBox_page2_output_format_currentIndexChanged(int)",
                      "on_comboBox_page2_border_enable_currentIndexChanged(int)",
                      "on_comboBox_page2_border_color_currentIndexChanged(int)",
                      "btnGrpMode_clicked(uint8_t)"};
    // Expands one pattern into the four slots of the inputs, in the order 1 to 4.
    auto four = [&table](const char *pattern) {
        for (int n = 1; n <= 4; ++n)
            table << QString::fromLatin1(pattern).arg(n);
    };
    four("on_comboBox_page3_umd_enable_%1_currentIndexChanged(int)");
    four("on_comboBox_page3_position_%1_currentIndexChanged(int)");
    four("on_comboBox_page3_text_color_%1_currentIndexChanged(int)");
    four("on_comboBox_page3_background_color_%1_currentIndexChanged(int)");
    four("on_lineEdit_page3_content_%1_editingFinished()");
    four("on_comboBox_page4_meter_enable_%1_currentIndexChanged(int)");
    four("on_comboBox_page4_position_%1_currentIndexChanged(int)");
    four("on_comboBox_page4_channel_%1_currentIndexChanged(int)");
    four("on_comboBox_page5_status_enable_%1_currentIndexChanged(int)");
    four("on_comboBox_page5_position_%1_currentIndexChanged(int)");
    four("on_comboBox_page5_text_color_%1_currentIndexChanged(int)");
    four("on_comboBox_page5_background_color_%1_currentIndexChanged(int)");
    table << "on_btn_page6_save_settings_clicked()"
          << "on_btn_page6_load_settings_clicked()"
          << "on_btn_page6_save_to_custom1_clicked()"
          << "on_btn_page6_save_to_custom2_clicked()"
          << "on_btn_page6_load_defaults_clicked()"
          << "on_btn_page6_apply_clicked()"
          << "on_comboBox_page6_character_size_currentIndexChanged(int)"
          << "on_comboBox_language_currentIndexChanged(int)"
          << "on_comboBox_devName_currentIndexChanged(int)"
          << "on_btn_page6_apply_2_clicked()"
          << "on_comboBox_page6_setting_currentIndexChanged(int)"
          << "on_comboBox_page2_switch_source_currentIndexChanged(int)";
    // Guards the table itself: 10 slots at the start, 12 patterns of four and 12 at the end make
    // 70.
    QCOMPARE(table.size(), 70);
    // The index in the tag keeps the rows in step with the table and distinct; the part from the
    // bracket on is cut off to keep the tag readable.
    for (int i = 0; i < table.size(); ++i)
        QTest::addRow("%d %s", i, qPrintable(table.at(i).section(QLatin1Char('('), 0, 0))) << i << table.at(i);
}

void TestMainWindow::slotTable()
{
    QFETCH(int, index);
    QFETCH(QString, signature);

    // The static meta object is enough, so no window has to be made for these rows.
    const QMetaObject &meta = Vanto_Widget::staticMetaObject;
    // Exactly the 70 slots and nothing else of its own: no signals, no invokables.
    QCOMPARE(meta.methodCount() - meta.methodOffset(), 70);
    // The offset skips the methods inherited from the base classes, so index 0 is the first one
    // the class declares itself.
    const QMetaMethod method = meta.method(meta.methodOffset() + index);
    // Signatures are stored in normalised form, so a parameter declared as const QString & appears
    // as QString.
    QCOMPARE(QString::fromLatin1(method.methodSignature()), signature);
    QCOMPARE(method.methodType(), QMetaMethod::Slot);
    QCOMPARE(method.access(), QMetaMethod::Private);
}

void TestMainWindow::slotsConnectByName()
{
    // A slot whose name matches no widget's signal is silently dead, apart
    // from this warning while the form connects.
    slotWarnings.clear();
    // Slots are connected by name while the form is set up inside the constructor, so the handler
    // has to be in place before the window is made. It is taken out before the check, so that the
    // check's own output goes the usual way.
    previousHandler = qInstallMessageHandler(collectSlotWarnings);
    window = makeWindow();
    qInstallMessageHandler(previousHandler);
    QVERIFY2(slotWarnings.isEmpty(), qPrintable(slotWarnings.join(QLatin1Char('\n'))));
}

// --- navigation -----------------------------------------------------------

void TestMainWindow::navigation_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("key"); // 0: a mouse click

    // Four ways for each of six buttons give 24 rows. Return and Enter are separate because the
    // main keyboard and the number pad send different key codes.
    const QPair<int, const char *> ways[] = {
        {0, "click"}, {Qt::Key_Space, "space"}, {Qt::Key_Return, "return"}, {Qt::Key_Enter, "enter"}};
    for (const auto &way : ways)
        for (int id = 0; id < 6; ++id)
            QTest::addRow("%s %s", NavigationButtons[id], way.second) << id << way.first;
}

void TestMainWindow::navigation()
{
    QFETCH(int, id);
    QFETCH(int, key);

    startConnected();
    // Without a connected device the rest would only add follow-up failures, or use a window that
    // was never made.
    if (QTest::currentTestFailed())
        return;
    Vanto_Widget *w = window.get();
    auto *stack = find<QStackedWidget>(w, QStringLiteral("stackedWidget"));
    auto *button = find<QPushButton>(w, QLatin1String(NavigationButtons[id]));
    // Leave the status page first, so that every button has a page to change.
    const int from = id == 1 ? 2 : 1;
    // The starting page always differs from the target: btn_overlay is used to leave for
    // btn_scaling, and btn_scaling for all the others. Otherwise a button that does nothing could
    // pass.
    QTest::mouseClick(find<QPushButton>(w, QLatin1String(NavigationButtons[from])), Qt::LeftButton);
    QCOMPARE(stack->currentIndex(), from);
    // Whatever the first click caused has to arrive before the record is cleared, or it would be
    // counted for the button under test.
    QVERIFY(settle());
    frames->clear();

    if (key) {
        // Key events depend on focus, and a widget only gets the focus in an active window.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        button->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(button));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    } else {
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QCOMPARE(stack->currentIndex(), id);
    // Checks all six, so the button of the page just left has to lose its highlight too.
    for (int other = 0; other < 6; ++other)
        QCOMPARE(find(w, QLatin1String(NavigationButtons[other]))->styleSheet(),
                 QString::fromLatin1(other == id ? Look::ActiveButton : Look::NormalButton));

    // Waits for the read-all first, in case it is sent with a delay; a barrier sent too early
    // would not cover it.
    if (id == 0)
        QTRY_COMPARE_WITH_TIMEOUT(readAlls(*frames), 1, 3000);
    QVERIFY(settle());
    // Only the status page asks the device for its state. The other pages must send nothing, and
    // the status page nothing beyond its one read-all.
    QCOMPARE(frames->count(), id == 0 ? 1 : 0);
    QCOMPARE(readAlls(*frames), id == 0 ? 1 : 0);
}

void TestMainWindow::statusAlwaysReads()
{
    startConnected();
    if (QTest::currentTestFailed())
        return;
    auto *status = find<QPushButton>(window.get(), QStringLiteral("btn_status"));
    auto *stack = find<QStackedWidget>(window.get(), QStringLiteral("stackedWidget"));
    QCOMPARE(stack->currentIndex(), 0);

    // The status page is already showing, so neither click changes the page; each must still cause
    // its own read-all, with the two not merged into one.
    QTest::mouseClick(status, Qt::LeftButton);
    QTest::mouseClick(status, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(readAlls(*frames), 2, 3000);
    QVERIFY(settle());
    QCOMPARE(frames->count(), 2);
    QCOMPARE(stack->currentIndex(), 0);
    QCOMPARE(status->styleSheet(), QString::fromLatin1(Look::ActiveButton));
}

// --- languages ------------------------------------------------------------

void TestMainWindow::languageSwitch_data()
{
    // The index to choose in comboBox_page6_setting. With 0 the apply button btn_page6_apply_2 is
    // hidden, which is checked before the switch.
    QTest::addColumn<int>("applyMode");
    QTest::newRow("manual apply") << 1;
    QTest::newRow("auto apply") << 0;
}

void TestMainWindow::languageSwitch()
{
    QFETCH(int, applyMode);

    startConnected();
    if (QTest::currentTestFailed())
        return;
    Vanto_Widget *w = window.get();
    auto *language = find<QComboBox>(w, QStringLiteral("comboBox_language"));

    // Varied choices, none the first item, as a user would leave them.
    const QStringList names = keptBoxes();
    QVector<int> chosen;
    for (int k = 0; k < names.size(); ++k) {
        auto *box = find<QComboBox>(w, names[k]);
        // Gives 1 to count - 1, never 0: a list of four items at k = 2 gets 1 + 10 % 3 = 2, and a
        // list of two items always gets 1. The list needs at least two items, as the modulus would
        // otherwise be 0.
        int index = 1 + (k * 5) % (box->count() - 1);
        if (names[k] == QLatin1String("comboBox_page3_text_color_2"))
            index = 6; // Yellow
        if (names[k] == QLatin1String("comboBox_page6_character_size"))
            index = 2; // Large
        // This name is last in keptBoxes(), so the mode changes after all other kept lists, while
        // the output format, the audio source and the texts below are set with the new mode in
        // force.
        if (names[k] == QLatin1String("comboBox_page6_setting"))
            index = applyMode;
        box->setCurrentIndex(index);
        chosen << index;
    }
    auto *format = find<QComboBox>(w, QStringLiteral("comboBox_page2_output_format"));
    auto *source = find<QComboBox>(w, QStringLiteral("comboBox_page2_switch_source"));
    auto *devices = find<QComboBox>(w, QStringLiteral("comboBox_devName"));
    format->setCurrentIndex(13);
    source->setCurrentIndex(2);
    // Includes an empty text and one of exactly 16 characters, the longest the field takes, so
    // both ends of the range have to survive the switch.
    const char *const typed[] = {"Camera A", "Desk", "", "Long name 16 chr"};
    for (int n = 1; n <= 4; ++n) {
        auto *edit = find<QLineEdit>(w, QStringLiteral("lineEdit_page3_content_%1").arg(n));
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(typed[n - 1]));
    }

    // These lists are not translated, so both their items and their choice must come through the
    // switch unchanged.
    const QStringList fixedBoxes{"comboBox_page2_output_format", "comboBox_page2_switch_source", "comboBox_devName"};
    auto fixedState = [&] {
        QStringList state;
        for (const QString &name : fixedBoxes) {
            const QComboBox *box = find<QComboBox>(w, name);
            // Name, index and items in one line, so a failed comparison shows which list changed
            // and how.
            state << name + QLatin1Char('@') + QString::number(box->currentIndex()) + QLatin1Char(':')
                         + itemsIn(box).join(QLatin1Char('|'));
        }
        return state;
    };
    const QStringList fixedBefore = fixedState();
    const QStringList pageBefore = pageState(w);
    QCOMPARE(find(w, QStringLiteral("btn_page6_apply_2"))->isHidden(), applyMode == 0);
    QCOMPARE(devices->count(), 1);

    QVERIFY(settle()); // the choices above went to the device; count afresh
    frames->clear();

    // A new window starts in English, at index 0, so each of the three steps is a real change.
    // Going to Chinese twice shows that a second refill works like the first.
    for (const int lang : {1, 0, 1}) {
        const bool english = lang == 0;
        language->setCurrentIndex(lang);
        QCOMPARE(language->currentIndex(), lang);

        // Refilling a list loses its selection, so the index must be put back by the window; items
        // and index are checked together for that reason.
        for (int k = 0; k < names.size(); ++k) {
            const QComboBox *box = find<QComboBox>(w, names[k]);
            QCOMPARE(box->currentIndex(), chosen[k]);
            QCOMPARE(itemsIn(box), itemsOf(names[k], english));
        }
        // Walks the program's own text table, so a widget added there is covered without a change
        // to this test.
        for (const FormTexts::WidgetText &t : FormTexts::Texts)
            QCOMPARE(textOf(find(w, QLatin1String(t.objectName))),
                     QString::fromUtf8(english ? t.english : t.chinese));
        QCOMPARE(fixedState(), fixedBefore);
        QCOMPARE(pageState(w), pageBefore);
    }

    // Spot checks of what a user reads, independent of the program's tables.
    QCOMPARE(find<QComboBox>(w, QStringLiteral("comboBox_page3_text_color_2"))->currentText(), QStringLiteral("黄色"));
    QCOMPARE(find<QComboBox>(w, QStringLiteral("comboBox_page6_character_size"))->currentText(), QStringLiteral("大"));
    QCOMPARE(find<QPushButton>(w, QStringLiteral("btn_scan"))->text(), QStringLiteral("扫描"));
    QCOMPARE(find<QLabel>(w, QStringLiteral("label_version"))->text(), QStringLiteral("版本:1.0.2.9"));
    QCOMPARE(find<QPushButton>(w, QStringLiteral("btn_staus_display"))->text(), QStringLiteral("OSD 状态"));
    // The loop ends in Chinese, so this is another real change, back to English. The literals are
    // compared exactly and must match the program's texts letter for letter.
    language->setCurrentIndex(0);
    QCOMPARE(find<QComboBox>(w, QStringLiteral("comboBox_page3_text_color_2"))->currentText(), QStringLiteral("Yellow"));
    QCOMPARE(find<QComboBox>(w, QStringLiteral("comboBox_page3_text_color_1"))->itemText(3), QStringLiteral("Megenta"));
    QCOMPARE(find<QPushButton>(w, QStringLiteral("btn_staus_display"))->text(), QStringLiteral("OSD STAUS"));

    // The barrier closes the count: what the switches sent, if anything, is in the record by now.
    QVERIFY(settle());
    // The choices above are read back once they pause; that read-all is
    // not the language switch's.
    QVERIFY2(frames->count() == readAlls(*frames) && readAlls(*frames) <= 1,
             "the language switch sent something to the device");
}

// --- title bar ------------------------------------------------------------

// Emissions of a list's currentIndexChanged that start while the same list's
// signal is still being handled: a handler that sets its own list again.
// Qt 5 does not emit for an unchanged index, Qt 6 does for an empty list, so
// such a handler runs itself until the stack is gone.
struct QSignalSpyCallbackSet {
    // Declared here because it is not part of Qt's public headers. QtCore reads the fields by
    // position, so their order and types have to match those of the Qt library in use.
    typedef void (*BeginCallback)(QObject *caller, int signal_or_method_index, void **argv);
    typedef void (*EndCallback)(QObject *caller, int signal_or_method_index);
    BeginCallback signal_begin_callback, slot_begin_callback;
    EndCallback signal_end_callback, slot_end_callback;
};
void Q_CORE_EXPORT qt_register_signal_spy_callbacks(QSignalSpyCallbackSet *callback_set);

namespace {
// Registered callbacks are plain function pointers, so the state they share is static and has to
// be cleared before each use.
struct ReentryWatch {
    static inline int signalIndex = -1;
    static inline QHash<QObject *, int> depth;
    static inline QStringList reentered;
    static void begin(QObject *caller, int index, void **)
    {
        if (index != signalIndex || !qobject_cast<QComboBox *>(caller))
            return;
        // The count is kept per object: a list changed inside another list's handler starts from 0
        // and is not noted. Names are kept up to 20, which bounds the message when a handler keeps
        // calling itself.
        if (depth[caller]++ > 0 && reentered.size() < 20)
            reentered << caller->objectName();
    }
    static void end(QObject *caller, int index)
    {
        // Must filter exactly as begin() does; otherwise the counts would not return to 0 and
        // later emissions would look nested.
        if (index == signalIndex && qobject_cast<QComboBox *>(caller))
            --depth[caller];
    }
};
} // namespace

void TestMainWindow::languageSwitchReentersNoHandler()
{
    startConnected();
    if (QTest::currentTestFailed())
        return;
    Vanto_Widget *w = window.get();
    auto *language = find<QComboBox>(w, QStringLiteral("comboBox_language"));

    ReentryWatch::signalIndex = QComboBox::staticMetaObject.indexOfSignal("currentIndexChanged(int)");
    ReentryWatch::depth.clear();
    ReentryWatch::reentered.clear();
    // The struct is a local variable, so it has to be taken out again with a null pointer before
    // the function ends. The callbacks apply to the whole process, and no check that could return
    // early stands in between.
    QSignalSpyCallbackSet callbacks{ReentryWatch::begin, nullptr, ReentryWatch::end, nullptr};
    qt_register_signal_spy_callbacks(&callbacks);
    // Goes to Chinese and back with the border list at each of its two values, since the border
    // choice also decides whether the colour list is enabled.
    for (int border : {0, 1}) {
        find<QComboBox>(w, QStringLiteral("comboBox_page2_border_enable"))->setCurrentIndex(border);
        language->setCurrentIndex(1);
        language->setCurrentIndex(0);
    }
    qt_register_signal_spy_callbacks(nullptr);
    QVERIFY2(ReentryWatch::reentered.isEmpty(), qPrintable(ReentryWatch::reentered.join(QLatin1Char(' '))));
}

void TestMainWindow::statusLineFollowsLanguage()
{
    startConnected();
    if (QTest::currentTestFailed())
        return;
    Vanto_Widget *w = window.get();
    auto *language = find<QComboBox>(w, QStringLiteral("comboBox_language"));
    // A refused network address is one of the messages.
    find<QLineEdit>(w, QStringLiteral("lineEdit_page6_ip_address"))->setText(QStringLiteral("10.0.0"));
    // The button is on a page that is not showing, so click() triggers it directly instead of
    // simulating a mouse click at a position on screen. The address has only three parts, which is
    // why it is refused.
    find<QPushButton>(w, QStringLiteral("btn_page6_apply"))->click();
    const QString english = w->statusMessage();
    QVERIFY2(english.startsWith(QLatin1String("Not sent")), qPrintable(english));

    language->setCurrentIndex(1);
    QVERIFY2(w->statusMessage().startsWith(QString::fromUtf8("未发送")), qPrintable(w->statusMessage()));
    language->setCurrentIndex(0);
    // Coming back to English has to give the very same message, so it has to be kept in a form
    // that can be worded again and must not be cleared by a switch.
    QCOMPARE(w->statusMessage(), english);
}

void TestMainWindow::tabOrderFollowsScreen_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("pageWidgets");

    QStringList output{"comboBox_page2_output_format", "comboBox_page2_border_enable",
                       "comboBox_page2_switch_source"}; // the colour list is off with the border
    // The numbers fall because the grid shows them that way; Tab follows the screen from left to
    // right and top to bottom, not the numbering.
    for (int n : {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1})
        output << QStringLiteral("btn_mode%1").arg(n);
    QStringList umd, meter, status;
    // Goes through the inputs row by row, all fields of input 1 before those of input 2, unlike
    // keptBoxes(), which groups by kind.
    for (int n = 1; n <= 4; ++n) {
        umd << QStringLiteral("comboBox_page3_umd_enable_%1").arg(n) << QStringLiteral("comboBox_page3_position_%1").arg(n)
            << QStringLiteral("comboBox_page3_text_color_%1").arg(n)
            << QStringLiteral("comboBox_page3_background_color_%1").arg(n)
            << QStringLiteral("lineEdit_page3_content_%1").arg(n);
        meter << QStringLiteral("comboBox_page4_meter_enable_%1").arg(n) << QStringLiteral("comboBox_page4_position_%1").arg(n)
              << QStringLiteral("comboBox_page4_channel_%1").arg(n);
        status << QStringLiteral("comboBox_page5_status_enable_%1").arg(n)
               << QStringLiteral("comboBox_page5_position_%1").arg(n)
               << QStringLiteral("comboBox_page5_text_color_%1").arg(n)
               << QStringLiteral("comboBox_page5_background_color_%1").arg(n);
    }
    // The two read-only fields are included: they refuse typing but still take the focus, so their
    // text can be selected and copied.
    QTest::newRow("status") << 0
        << QStringList{"lineEdit_page1_custom_name", "lineEdit_page1_firmware_version", "lineEdit_page1_output_status"};
    QTest::newRow("output") << 1 << output;
    QTest::newRow("UMD") << 2 << umd;
    QTest::newRow("audio meter") << 3 << meter;
    QTest::newRow("source status") << 4 << status;
    // The apply-mode list and its button are missing here because they are hidden at start, and
    // Tab skips hidden widgets.
    QTest::newRow("function") << 5
        << QStringList{"comboBox_page6_character_size", "btn_page6_save_settings", "btn_page6_save_to_custom1",
                       "btn_page6_load_defaults", "btn_page6_load_settings", "btn_page6_save_to_custom2",
                       "lineEdit_page6_ip_address", "lineEdit_page6_subnet_mask", "lineEdit_page6_gateway",
                       "btn_page6_apply"};
}

void TestMainWindow::tabOrderFollowsScreen()
{
    QFETCH(int, page);
    QFETCH(QStringList, pageWidgets);

    startConnected();
    if (QTest::currentTestFailed())
        return;
    Vanto_Widget *w = window.get();
    find<QPushButton>(w, QLatin1String(NavigationButtons[page]))->click();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto *scan = find<QPushButton>(w, QStringLiteral("btn_scan"));
    scan->setFocus(Qt::TabFocusReason);
    // The focus may arrive only after some events, so the check is repeated. The walk needs a
    // known first widget, as every later one depends on it.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(scan));

    // The expected path is the top row, then the six navigation buttons, then the page; only the
    // last part differs between the rows.
    QStringList want{"btn_scan", "comboBox_devName", "comboBox_language"};
    for (const char *button : NavigationButtons)
        want << QLatin1String(button);
    want << pageWidgets;
    QStringList got{QApplication::focusWidget()->objectName()};
    // The first entry is already in the list, so there is one Tab fewer than names. Each key goes
    // to whichever widget has the focus at that moment, and the names are compared only at the
    // end, so a failure shows the first place where the paths part.
    for (int i = 1; i < want.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        got << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(got, want);
}

void TestMainWindow::titleBarDrag_data()
{
    // Passed as an int and cast back in the test, which avoids a column of an enum type. Dragging
    // is expected to work with each of the three buttons.
    QTest::addColumn<int>("buttonValue");
    QTest::newRow("left") << int(Qt::LeftButton);
    QTest::newRow("right") << int(Qt::RightButton);
    QTest::newRow("middle") << int(Qt::MiddleButton);
}

void TestMainWindow::titleBarDrag()
{
    QFETCH(int, buttonValue);
    const auto button = Qt::MouseButton(buttonValue);

    window = makeWindow();
    Vanto_Widget *w = window.get();
    w->move(40, 30);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Some desktops move a window with a delay, so the test waits until the position is the one it
    // calculates from.
    QTRY_COMPARE(w->pos(), QPoint(40, 30));
    auto *bar = find<Top>(w, QStringLiteral("widget"));

    // Builds the event by hand so that pointer position and held buttons are exactly as given,
    // without moving the real pointer. The local position is worked out at each call because the
    // bar moves with the window. sendEvent() returns after the handling, so the position can be
    // checked at once.
    auto send = [bar](QEvent::Type type, const QPoint &global, Qt::MouseButton which, Qt::MouseButtons held) {
        QMouseEvent event(type, bar->mapFromGlobal(global), global, which, held, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    };
    const QPoint start = w->pos();
    const QPoint grab = bar->mapToGlobal(QPoint(600, 10)); // between the label and the buttons

    send(QEvent::MouseButtonPress, grab, button, button);
    QCOMPARE(w->pos(), start);
    // The window moves by the pointer's distance from the press: from (40, 30) by (37, 21) to (77,
    // 51).
    send(QEvent::MouseMove, grab + QPoint(37, 21), Qt::NoButton, button);
    QCOMPARE(w->pos(), start + QPoint(37, 21));
    // Far beyond the bar and back towards the top left: the window follows.
    send(QEvent::MouseMove, grab + QPoint(-13, 29), Qt::NoButton, button);
    // Still measured from the press and not from the previous move: adding the steps' offsets
    // would give start + (24, 50).
    QCOMPARE(w->pos(), start + QPoint(-13, 29));
    send(QEvent::MouseMove, grab + QPoint(250, 400), Qt::NoButton, button);
    QCOMPARE(w->pos(), start + QPoint(250, 400));
    send(QEvent::MouseButtonRelease, grab + QPoint(250, 400), button, Qt::NoButton);
    QCOMPARE(w->pos(), start + QPoint(250, 400));

    // After the release neither move may shift the window: not the one without a button, and not
    // the one that reports a held button without a new press.
    send(QEvent::MouseMove, grab + QPoint(300, 300), Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseMove, grab + QPoint(5, 5), Qt::NoButton, button);
    QApplication::processEvents();
    QCOMPARE(w->pos(), start + QPoint(250, 400));

    // A new drag starts from the new press, not from where the last one ended.
    const QPoint again = grab + QPoint(100, 100);
    send(QEvent::MouseButtonPress, again, button, button);
    send(QEvent::MouseMove, again + QPoint(-60, -80), Qt::NoButton, button);
    send(QEvent::MouseButtonRelease, again + QPoint(-60, -80), button, Qt::NoButton);
    // The second drag starts from start + (250, 400) and moves by (-60, -80), which gives start +
    // (190, 320).
    QCOMPARE(w->pos(), start + QPoint(190, 320));
}

void TestMainWindow::titleBarDoubleClick()
{
    window = makeWindow();
    Vanto_Widget *w = window.get();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto *bar = find<Top>(w, QStringLiteral("widget"));
    const QRect before = w->geometry();

    // The same spot as in the drag test, clear of the label and the buttons, so the bar itself
    // receives the double click.
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(600, 10));
    QApplication::processEvents();
    QVERIFY(!w->isMaximized());
    // Having no state at all also rules out full screen and minimised, which the isMaximized()
    // check alone would let through.
    QCOMPARE(int(w->windowState()), int(Qt::WindowNoState));
    QCOMPARE(w->geometry(), before);
}

void TestMainWindow::minimiseButton()
{
    window = makeWindow();
    Vanto_Widget *w = window.get();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTest::mouseClick(find<QPushButton>(w, QStringLiteral("btnMin")), Qt::LeftButton);
    // The desktop may apply the new state later, so it is waited for.
    QTRY_VERIFY(w->windowState() & Qt::WindowMinimized);
    QVERIFY(w->isMinimized());
}

void TestMainWindow::closeButton()
{
    window = makeWindow();
    Vanto_Widget *w = window.get();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Closing the last such window is what ends the program.
    QVERIFY(w->testAttribute(Qt::WA_QuitOnClose));
    QTest::mouseClick(find<QPushButton>(w, QStringLiteral("btnClose")), Qt::LeftButton);
    // The object itself must survive being closed, since the test still owns it and cleanup()
    // deletes it; that is why visibility is checked here.
    QTRY_VERIFY(!w->isVisible());
}

// Supplies main() with an application object and runs the class. The moc file has to be included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

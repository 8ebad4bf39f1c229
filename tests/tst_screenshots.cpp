// Pictures of every page in both languages, with a simulated device on
// 127.0.0.2 supplying the settings. Each picture is saved for people to look
// at and checked for what must be visible in it: the window's grey, the
// green mark on the current page's button, the grey of the others, the cyan
// device list and, on the output page, the layout pictures.

#include "startup.h"
#include "test_support.h"
#include "simdevice.h"
#include "vanto7356_workdata.h"
#include "vanto_widget.h"
#include "fourscren.h"

#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QAbstractItemView>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <memory>

#ifndef SCREENSHOT_DIR
#error "SCREENSHOT_DIR must name the directory for the pictures"
#endif

namespace {

const QHostAddress DeviceAddress(QStringLiteral("127.0.0.2"));
const char *const NavigationButtons[6] = {"btn_status", "btn_scaling", "btn_overlay",
                                          "btn_audio_meter", "btn_staus_display", "btn_func"};
const char *const LanguageTags[2] = {"en", "zh"};
// The list opened on each page for a second picture.
const char *const OpenedLists[6] = {"comboBox_devName", "comboBox_page2_output_format", "comboBox_page3_text_color_1",
                                    "comboBox_page4_channel_1", "comboBox_page5_background_color_1",
                                    "comboBox_page6_character_size"};

// Empty on every page: below the divider, left of the buttons, above the preview.
const QPoint EmptySpot(300, 150);

using TestSupport::find;

bool near(QColor actual, QColor expected, int tolerance)
{
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
           && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

QString describe(QColor c)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// The button's face above its caption, inside the border: captions of the
// long texts reach almost to the sides.
QColor faceOf(const QImage &shot, const QWidget *window, const QWidget *button)
{
    return shot.pixelColor(button->mapTo(window, QPoint(button->width() / 2, 5)));
}

// Darkest and lightest grey level in an area.
QPair<int, int> greyRange(const QImage &shot, const QRect &area)
{
    int darkest = 255, lightest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const int grey = qGray(shot.pixel(x, y));
            darkest = qMin(darkest, grey);
            lightest = qMax(lightest, grey);
        }
    return {darkest, lightest};
}

} // namespace

class TestScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pages_data();
    void pages();

private:
    void showLanguage(int language);
    QImage scanButtonIn(int language);

    std::unique_ptr<SimDevice> device;
    std::unique_ptr<Vanto_Widget> window;
};

void TestScreenshots::initTestCase()
{
    QVERIFY(QDir().mkpath(QStringLiteral(SCREENSHOT_DIR)));

    // As the program starts: the window's font, with a stand-in where it is missing.
    Startup::prepareApplication();

    SimDeviceOptions options;
    options.bindAddress = DeviceAddress;
    device = std::make_unique<SimDevice>(options);
    QString error;
    QVERIFY2(device->start(&error), qPrintable(error));

    window = std::make_unique<Vanto_Widget>();
    window->scanner()->setScanTargets({DeviceAddress});
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QSignalSpy reports(window->dataLink(), &Vanto7356_workdata::on_signals_7356Data);
    QTest::mouseClick(find<QPushButton>(window.get(), QStringLiteral("btn_scan")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(find<QComboBox>(window.get(), QStringLiteral("comboBox_devName"))->count(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(reports.count() >= 1, 5000);
}

void TestScreenshots::cleanupTestCase()
{
    window.reset();
    device.reset();
}

void TestScreenshots::showLanguage(int language)
{
    auto *box = find<QComboBox>(window.get(), QStringLiteral("comboBox_language"));
    box->setCurrentIndex(language);
    QCOMPARE(box->currentIndex(), language);
}

QImage TestScreenshots::scanButtonIn(int language)
{
    const int before = find<QComboBox>(window.get(), QStringLiteral("comboBox_language"))->currentIndex();
    showLanguage(language);
    const QImage picture = find(window.get(), QStringLiteral("btn_scan"))->grab().toImage();
    showLanguage(before);
    return picture;
}

void TestScreenshots::pages_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("page");
    for (int language = 0; language < 2; ++language)
        for (int page = 0; page < 6; ++page)
            QTest::addRow("page%d_%s", page + 1, LanguageTags[language]) << language << page;
}

void TestScreenshots::pages()
{
    QFETCH(int, language);
    QFETCH(int, page);
    QVERIFY(window);
    Vanto_Widget *w = window.get();

    showLanguage(language);
    auto *button = find<QPushButton>(w, QLatin1String(NavigationButtons[page]));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(find<QStackedWidget>(w, QStringLiteral("stackedWidget"))->currentIndex(), page);
    if (page == 0) // the status page asks for a fresh report: let it arrive first
        QTest::qWait(200);

    const QImage shot = w->grab().toImage();
    const QString file = QDir(QStringLiteral(SCREENSHOT_DIR))
                             .filePath(QStringLiteral("%1.png").arg(QLatin1String(QTest::currentDataTag())));
    QVERIFY2(shot.save(file), qPrintable(file));

    QCOMPARE(shot.size(), QSize(1120, 650));

    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QColor c = shot.pixelColor(EmptySpot + QPoint(dx, dy));
            QVERIFY2(near(c, QColor(58, 58, 58), 2), qPrintable(describe(c)));
        }

    for (int id = 0; id < 6; ++id) {
        const QColor face = faceOf(shot, w, find(w, QLatin1String(NavigationButtons[id])));
        if (id == page)
            QVERIFY2(face.green() > 200 && face.red() < 100 && face.blue() < 100,
                     qPrintable(QStringLiteral("active %1 is %2").arg(NavigationButtons[id], describe(face))));
        else
            QVERIFY2(face.red() > 190 && face.green() > 190 && face.blue() > 190
                         && qAbs(face.red() - face.green()) < 30,
                     qPrintable(QStringLiteral("%1 is %2").arg(NavigationButtons[id], describe(face))));
    }

    // The device list's border: cyan, on its left edge halfway down.
    const QWidget *devices = find(w, QStringLiteral("comboBox_devName"));
    bool cyan = false;
    for (int x = 0; x < 3 && !cyan; ++x)
        cyan = near(shot.pixelColor(devices->mapTo(w, QPoint(x, devices->height() / 2))), QColor(0x00, 0xbc, 0xd4), 40);
    QVERIFY2(cyan, "no cyan border on the device list");

    if (page == 1) {
        // Every shown layout button carries its picture, dark ground with
        // light figures, where a bare button would be light grey all over.
        for (int n = 1; n <= 16; ++n) {
            const QWidget *mode = find(w, QStringLiteral("btn_mode%1").arg(n));
            const QRect middle(mode->mapTo(w, QPoint(10, 8)), QSize(mode->width() - 20, mode->height() - 16));
            const QPair<int, int> range = greyRange(shot, middle);
            QVERIFY2(range.first < 130 && range.second > 200,
                     qPrintable(QStringLiteral("%1: grey %2..%3").arg(mode->objectName()).arg(range.first).arg(range.second)));
        }
    }

    // The same page with one of its lists open, the popup drawn where it opens.
    auto *list = find<QComboBox>(w, QLatin1String(OpenedLists[page]));
    list->showPopup();
    QWidget *popup = list->view()->window();
    QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), 5000);
    QImage withList = shot;
    {
        QPainter painter(&withList);
        painter.drawImage(w->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab().toImage());
    }
    list->hidePopup();
    const QString listFile = QDir(QStringLiteral(SCREENSHOT_DIR))
                                 .filePath(QStringLiteral("%1_list.png").arg(QLatin1String(QTest::currentDataTag())));
    QVERIFY2(withList.save(listFile), qPrintable(listFile));

    if (language == 1) {
        const QImage chinese = find(w, QStringLiteral("btn_scan"))->grab().toImage();
        QVERIFY2(chinese != scanButtonIn(0), "the scan button reads the same in both languages");
    }
}

QTEST_MAIN(TestScreenshots)
#include "tst_screenshots.moc"

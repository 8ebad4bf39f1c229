// On a screen smaller than the window (a 1024x600 netbook or panel PC, or
// the offscreen platform's 800x600) every control can be scrolled into view
// and lies inside the screen's available area; on a screen large enough the
// window is shown as drawn. The real window, offscreen.

#include "screen_fit.h"
#include "test_support.h"
#include "vanto_widget.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

namespace {

const QSize Drawn(1120, 650);

QRect onScreen(const QWidget *w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

} // namespace

class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void fitted_data();
    void fitted();
    void smallScreenReachesEveryControl_data();
    void smallScreenReachesEveryControl();
    void largeScreenShowsWindowAsDrawn();
};

void TestScreenFit::fitted_data()
{
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");

    QTest::newRow("large screen: as drawn, where it is")
        << QPoint(100, 50) << QRect(0, 0, 1920, 1040) << QRect(QPoint(100, 50), Drawn);
    QTest::newRow("large screen: sticking out, moved in")
        << QPoint(1500, 900) << QRect(0, 0, 1920, 1040) << QRect(QPoint(800, 390), Drawn);
    QTest::newRow("1024x600: the whole area") << QPoint(300, 200) << QRect(0, 0, 1024, 600) << QRect(0, 0, 1024, 600);
    QTest::newRow("panel on top: below it") << QPoint(0, 0) << QRect(0, 40, 1024, 560) << QRect(0, 40, 1024, 560);
    QTest::newRow("too low only: full width, moved in")
        << QPoint(500, 100) << QRect(0, 0, 1600, 600) << QRect(QPoint(480, 0), QSize(1120, 600));
    QTest::newRow("second screen to the left")
        << QPoint(-2000, 10) << QRect(-1280, 0, 1280, 1024) << QRect(QPoint(-1280, 10), Drawn);
}

void TestScreenFit::fitted()
{
    QFETCH(QPoint, position);
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    QCOMPARE(ScreenFit::fitted(Drawn, position, available), expected);
}

void TestScreenFit::smallScreenReachesEveryControl_data()
{
    QTest::addColumn<QRect>("available");
    QTest::newRow("1024x600") << QRect(0, 0, 1024, 600);
    QTest::newRow("1024x600, panel on top") << QRect(0, 40, 1024, 560);
    QTest::newRow("the offscreen screen") << QGuiApplication::primaryScreen()->availableGeometry();
}

void TestScreenFit::smallScreenReachesEveryControl()
{
    QFETCH(QRect, available);
    Vanto_Widget w;
    QCOMPARE(w.size(), Drawn);
    QPointer<QScrollArea> area;
    {
        const ScreenFit fit(&w, available);
        area = fit.scrollArea();
        QVERIFY(area);
        QCOMPARE(fit.shown(), area.data());
        fit.shown()->show();
        QVERIFY(QTest::qWaitForWindowExposed(area));
        QVERIFY(available.contains(area->frameGeometry()));
        QCOMPARE(w.size(), Drawn); // the form as drawn, scrolled

        // The title bar's buttons, the status line and the version at the
        // far corners, and the controls of the first row.
        const QStringList controls{QStringLiteral("btnClose"), QStringLiteral("btnMin"),
                                   QStringLiteral("label_message"), QStringLiteral("label_version"),
                                   QStringLiteral("btn_scan"), QStringLiteral("comboBox_devName"),
                                   QStringLiteral("comboBox_language")};
        for (const QString &name : controls) {
            QWidget *control = TestSupport::find<QWidget>(&w, name);
            // Of a control wider than the screen (the status line), its start.
            const QSize room = area->viewport()->size() - QSize(2, 2);
            const QRect part(control->mapTo(&w, QPoint(0, 0)), control->size().boundedTo(room));
            if (part.size() == control->size())
                area->ensureWidgetVisible(control, 0, 0);
            else
                area->ensureVisible(part.center().x(), part.center().y(), part.width() / 2 + 1, part.height() / 2 + 1);
            const QRect seen = onScreen(area->viewport());
            const QRect shownPart(onScreen(control).topLeft(), part.size());
            QVERIFY2(seen.contains(shownPart), qPrintable(name));
            QVERIFY2(available.contains(shownPart), qPrintable(name));
        }

        // The close button closes what is shown.
        TestSupport::find<QPushButton>(&w, QStringLiteral("btnClose"))->click();
        QVERIFY(!area->isVisible());
    }
    // The window is its own again, and the scroll area gone.
    QVERIFY(!area);
    QVERIFY(w.isWindow());
}

void TestScreenFit::largeScreenShowsWindowAsDrawn()
{
    Vanto_Widget w;
    const Qt::WindowFlags flags = w.windowFlags();
    w.move(1500, 900);
    const ScreenFit fit(&w, QRect(0, 0, 1920, 1040));
    QVERIFY(!fit.scrollArea());
    QCOMPARE(fit.shown(), &w);
    QVERIFY(w.isWindow());
    QCOMPARE(w.windowFlags(), flags);
    QCOMPARE(w.geometry(), QRect(QPoint(800, 390), Drawn));
}

QTEST_MAIN(TestScreenFit)
#include "tst_screen_fit.moc"

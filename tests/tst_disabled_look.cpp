// A control the window disables looks disabled: its face, frame and text
// turn grey in the window's own colours, and a click on it does nothing.
// Each control is disabled the way the window does it, with the simulator
// as the device, and drawn as the user sees it, offscreen.

#include "look.h"
#include "pages_fixture.h"

#include <QAbstractItemView>
#include <QHash>
#include <QImage>
#include <QStyle>
#include <QStyleOptionComboBox>

using namespace Pages;

namespace {

int distance(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

QString describe(QColor c)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Where a control draws its text, in its own coordinates: a list's text
// field (not its arrow), inside the frame of a button or an edit.
QRect textArea(const QWidget *w)
{
    if (auto *list = qobject_cast<const QComboBox *>(w)) {
        QStyleOptionComboBox opt;
        opt.initFrom(list);
        opt.editable = list->isEditable();
        return list->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, list);
    }
    return w->rect().adjusted(4, 4, -4, -4);
}

// The text's colour in a picture of `w`: of the colours in its text area,
// the one farthest from the face, which is the colour most of it has.
QColor textColour(const QWidget *w, const QImage &picture)
{
    const qreal ratio = picture.devicePixelRatio();
    const QRect r = textArea(w);
    const QRect area = QRect(QPoint(int(r.left() * ratio), int(r.top() * ratio)), r.size() * ratio)
                           .intersected(picture.rect());
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[picture.pixel(x, y)];
    QColor face;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            face = QColor(it.key());
        }
    QColor text = face;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (distance(QColor(it.key()), face) > distance(text, face))
            text = QColor(it.key());
    return text;
}

using Toggle = std::function<bool(SimBench &, bool enabled)>;

// Turns an overlay or the border on and off with its enable list, as the user does.
Toggle byList(const char *list)
{
    return [list](SimBench &b, bool enabled) {
        combo(b.w, QLatin1String(list))->setCurrentIndex(enabled ? 1 : 0);
        return true;
    };
}

// The device falls silent and answers again: the pages are disabled between.
bool bySilence(SimBench &b, bool enabled)
{
    b.sim.setMute(!enabled);
    b.w.dataLink()->send_read_all();
    QWidget *pages = TestSupport::find<QWidget>(&b.w, QStringLiteral("stackedWidget"));
    return waitFor([&] { return pages->isEnabled() == enabled; }, 4 * WaitMs);
}

} // namespace

Q_DECLARE_METATYPE(Toggle)

class TestDisabledLook : public QObject
{
    Q_OBJECT

private slots:
    void disabledControlLooksDisabled_data();
    void disabledControlLooksDisabled();
};

void TestDisabledLook::disabledControlLooksDisabled_data()
{
    QTest::addColumn<QString>("page");    // the navigation button of its page
    QTest::addColumn<QString>("control");
    QTest::addColumn<Toggle>("toggle");
    QTest::addColumn<QString>("disabledText");

    const QString dark = QLatin1String(Look::DisabledDarkText);
    const QString light = QLatin1String(Look::DisabledLightText);
    QTest::newRow("border colour list, border off")
        << "btn_scaling" << "comboBox_page2_border_color" << byList("comboBox_page2_border_enable") << dark;
    QTest::newRow("UMD position list, UMD off")
        << "btn_overlay" << "comboBox_page3_position_1" << byList("comboBox_page3_umd_enable_1") << dark;
    QTest::newRow("UMD text, UMD off")
        << "btn_overlay" << "lineEdit_page3_content_1" << byList("comboBox_page3_umd_enable_1") << light;
    QTest::newRow("network Apply, device silent")
        << "btn_func" << "btn_page6_apply" << Toggle(bySilence) << light;
    QTest::newRow("IP address, device silent")
        << "btn_func" << "lineEdit_page6_ip_address" << Toggle(bySilence) << light;
}

void TestDisabledLook::disabledControlLooksDisabled()
{
    QFETCH(QString, page);
    QFETCH(QString, control);
    QFETCH(Toggle, toggle);
    QFETCH(QString, disabledText);

    SimBench b;
    QVERIFY(b.start());
    b.w.show();
    button(b.w, page)->click();
    QWidget *target = widget<QWidget>(b.w, control);
    QVERIFY(toggle(b, true));
    QVERIFY(waitFor([&] { return target->isEnabled(); }));
    const QImage enabled = target->grab().toImage();

    QVERIFY(toggle(b, false));
    QVERIFY(waitFor([&] { return !target->isEnabled(); }));
    const QImage disabled = target->grab().toImage();

    QVERIFY(disabled != enabled);
    const QColor want(disabledText);
    const QColor was = textColour(target, enabled);
    const QColor is = textColour(target, disabled);
    QVERIFY2(distance(is, want) <= 40,
             qPrintable(QStringLiteral("disabled text %1, want %2").arg(describe(is), describe(want))));
    QVERIFY2(distance(was, want) > 120, qPrintable(QStringLiteral("enabled text %1").arg(describe(was))));

    // A click on it opens nothing, presses nothing and takes no focus.
    int presses = 0;
    if (auto *pressable = qobject_cast<QAbstractButton *>(target))
        connect(pressable, &QAbstractButton::clicked, this, [&presses] { ++presses; });
    QTest::mouseClick(target, Qt::LeftButton);
    if (auto *list = qobject_cast<QComboBox *>(target))
        QVERIFY(!list->view()->isVisible());
    QCOMPARE(presses, 0);
    QVERIFY(!target->hasFocus());
}

QTEST_MAIN(TestDisabledLook)
#include "tst_disabled_look.moc"

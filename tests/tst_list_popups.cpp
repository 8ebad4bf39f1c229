// Every list opens readable: the open popup of a page list draws the page
// lists' dark grey rows with white text and a green selection, and the
// device and language lists their white rows with a cyan selection, in both
// languages. Checked on the pixels the popup paints, offscreen.

#include "pages_fixture.h"

#include <QAbstractItemView>
#include <QColor>
#include <QHash>
#include <QImage>

using namespace Pages;

namespace {

const char *const NavigationButtons[6] = {"btn_status", "btn_scaling", "btn_overlay",
                                          "btn_audio_meter", "btn_staus_display", "btn_func"};

QString describe(QColor c)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

int distance(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

// How one row of an open popup is painted: the colour most of it has, and
// the text's pixel that stands out most from it.
struct RowLook {
    QColor background;
    QColor text;
    int textPixels = 0;
};

RowLook lookOf(const QImage &picture, const QRect &row)
{
    // Inside the rounded corners and the row's edges.
    const QRect inner = row.adjusted(8, 3, -8, -3).intersected(picture.rect());
    QHash<QRgb, int> counts;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            ++counts[picture.pixel(x, y)];
    RowLook look;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            look.background = QColor(it.key());
        }
    int farthest = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const int d = distance(QColor(it.key()), look.background);
        if (d > 120)
            look.textPixels += it.value();
        if (d > farthest) {
            farthest = d;
            look.text = QColor(it.key());
        }
    }
    return look;
}

// Empty when the row is painted as wanted, else what differs.
QString rowDiffers(const char *which, const RowLook &look, QColor background, bool lightText)
{
    QStringList faults;
    if (distance(look.background, background) > 12)
        faults << QStringLiteral("background %1, want %2").arg(describe(look.background), describe(background));
    if (look.textPixels < 5)
        faults << QStringLiteral("no text on it");
    else if (lightText ? qGray(look.text.rgb()) < 200 : qGray(look.text.rgb()) > 80)
        faults << QStringLiteral("text %1, want %2").arg(describe(look.text), lightText ? "light" : "dark");
    return faults.isEmpty() ? QString() : QLatin1String(which) + QLatin1String(" row: ") + faults.join(QLatin1String(", "));
}

} // namespace

class TestListPopups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void popupPaintsItsStyle_data();
    void popupPaintsItsStyle();

private:
    std::unique_ptr<SimBench> bench;
    std::unique_ptr<SimDevice> second;
};

void TestListPopups::initTestCase()
{
    // Two devices, so that the device list has a row besides the selected one.
    bench = std::make_unique<SimBench>();
    SimDeviceOptions options = SimBench::simOptions();
    options.bindAddress = SecondDeviceAddress;
    second = std::make_unique<SimDevice>(options);
    QVERIFY(bench->bindSim() && second->start());
    Vanto_Widget &w = bench->w;
    w.scanner()->setScanTargets({DeviceAddress, SecondDeviceAddress});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(bench->scan());
    QVERIFY(waitFor([&] {
        return combo(w, QStringLiteral("comboBox_devName"))->count() == 2 && !w.scanner()->isScanning();
    }));
}

void TestListPopups::cleanupTestCase()
{
    bench.reset();
    second.reset();
}

void TestListPopups::popupPaintsItsStyle_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("page"); // navigation button shown first, -1 for none
    QTest::addColumn<QString>("list");
    QTest::addColumn<QColor>("rowBackground");
    QTest::addColumn<bool>("rowTextLight");
    QTest::addColumn<QColor>("selectedBackground");

    const QColor pageRow(84, 84, 84), pageSelected(1, 190, 37);
    const QColor listRow(Qt::white), listSelected(0x00, 0xbc, 0xd4);
    const char *const tags[2] = {"en", "zh"};
    for (int language = 0; language < 2; ++language) {
        const auto row = [&](int page, const char *list, QColor background, bool light, QColor selected) {
            QTest::addRow("%s %s", list, tags[language])
                << language << page << QString::fromLatin1(list) << background << light << selected;
        };
        row(1, "comboBox_page2_output_format", pageRow, true, pageSelected);
        row(2, "comboBox_page3_text_color_2", pageRow, true, pageSelected);
        row(3, "comboBox_page4_channel_1", pageRow, true, pageSelected);
        row(4, "comboBox_page5_background_color_4", pageRow, true, pageSelected);
        row(5, "comboBox_page6_character_size", pageRow, true, pageSelected);
        row(-1, "comboBox_devName", listRow, false, listSelected);
        row(-1, "comboBox_language", listRow, false, listSelected);
    }
}

void TestListPopups::popupPaintsItsStyle()
{
    QFETCH(int, language);
    QFETCH(int, page);
    QFETCH(QString, list);
    QFETCH(QColor, rowBackground);
    QFETCH(bool, rowTextLight);
    QFETCH(QColor, selectedBackground);

    Vanto_Widget &w = bench->w;
    combo(w, QStringLiteral("comboBox_language"))->setCurrentIndex(language);
    if (page >= 0)
        button(w, QLatin1String(NavigationButtons[page]))->click();
    QComboBox *box = combo(w, list);
    QVERIFY(box->isVisible());
    QVERIFY(box->count() >= 2);

    box->showPopup();
    QAbstractItemView *view = box->view();
    QVERIFY(waitFor([&] { return view->isVisible(); }));
    const QImage picture = view->viewport()->grab().toImage();
    const int current = box->currentIndex();
    const int other = current + 1 < box->count() ? current + 1 : current - 1;
    const QRect selectedRow = view->visualRect(box->model()->index(current, 0));
    const QRect otherRow = view->visualRect(box->model()->index(other, 0));
    box->hidePopup();

    // Rows may reach past the popup's width; what is seen of them counts.
    QVERIFY(picture.rect().intersects(selectedRow) && picture.rect().intersects(otherRow));
    QVERIFY(view->selectionModel()->isSelected(box->model()->index(current, 0)));
    QStringList faults;
    faults << rowDiffers("selected", lookOf(picture, selectedRow), selectedBackground, true)
           << rowDiffers("other", lookOf(picture, otherRow), rowBackground, rowTextLight);
    faults.removeAll(QString());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestListPopups)
#include "tst_list_popups.moc"

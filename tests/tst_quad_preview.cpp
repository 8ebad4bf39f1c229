// The quad preview on its own, on the window's form set up on a plain
// widget: layouts place the windows and their labels as the layout table
// says, captions are cut to their label, a batch sets each sheet once with
// the last value, and the border reaches the frame and the windows.

#include "quad_preview.h"
#include "ui_vanto_widget.h"

#include "layout_geometry.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QTest>

#include <memory>

namespace {

using Overlay = DeviceSettings::Overlay;
using Colour = QuadPreview::Colour;

const QString NoBorder = QStringLiteral("QGroupBox{border:0px solid ;}");
QString border(const char *colour)
{
    return QStringLiteral("QGroupBox{border:2px solid %1;}").arg(QLatin1String(colour));
}

// One call on the preview, for tables of steps.
struct Step {
    enum Kind { SetColour, BorderColour, BorderOn } kind;
    int a = 0; // SetColour: the colour (Colour); BorderColour: the code; BorderOn: on
    int input = 0;
    int code = 0; // SetColour: the code; BorderColour: whether the border is on
};
Step colour(Colour which, int input, int code)
{
    return {Step::SetColour, int(which), input, code};
}
Step borderColour(int code, bool on)
{
    return {Step::BorderColour, code, 0, on};
}
Step borderOn(bool on)
{
    return {Step::BorderOn, on, 0, 0};
}

using Steps = QVector<Step>;
using Sheets = QHash<QString, QString>; // object name: style sheet

// Every sheet a widget is seen with when told its style changed, from the
// one it had when first watched on, leaving out repeats: a parent's new
// sheet tells its children too.
class SheetLog : public QObject
{
public:
    void watch(QWidget *widget)
    {
        m_seen[widget] = QStringList{widget->styleSheet()};
        widget->installEventFilter(this);
    }
    QStringList seen(const QWidget *widget) const { return m_seen.value(widget); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange) {
            auto *widget = static_cast<QWidget *>(watched);
            QStringList &seen = m_seen[widget];
            if (seen.last() != widget->styleSheet())
                seen << widget->styleSheet();
        }
        return false;
    }

private:
    QHash<const QWidget *, QStringList> m_seen;
};

} // namespace

Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(Sheets)

class TestQuadPreview : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void layoutPlacesWindows_data();
    void layoutPlacesWindows();
    void captions_data();
    void captions();
    void overlaysShowAndHide();
    void sheets_data();
    void sheets();

private:
    bool build();
    std::array<QuadPreview::Window, 4> windows() const;
    QWidget *widget(const QString &name) const;
    void run(const Steps &steps);

    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<Ui::Vanto_Widget> m_form;
    std::unique_ptr<QuadPreview> m_preview;
};

void TestQuadPreview::init()
{
    QVERIFY(build());
}

bool TestQuadPreview::build()
{
    m_preview.reset();
    m_form.reset();
    m_host = std::make_unique<QWidget>();
    m_form = std::make_unique<Ui::Vanto_Widget>();
    m_form->setupUi(m_host.get());
    m_preview = std::make_unique<QuadPreview>(m_form->groupBox, windows());
    m_host->show();
    return QTest::qWaitForWindowExposed(m_host.get());
}

void TestQuadPreview::cleanup()
{
    m_preview.reset();
    m_form.reset();
    m_host.reset();
}

std::array<QuadPreview::Window, 4> TestQuadPreview::windows() const
{
    const Ui::Vanto_Widget &f = *m_form;
    return {{{f.g_sdi1, f.label_umd_char1, f.label_osd_1, f.label_audio_meter_1},
             {f.g_sdi2, f.label_umd_char2, f.label_osd_2, f.label_audio_meter_2},
             {f.g_sdi3, f.label_umd_char3, f.label_osd_3, f.label_audio_meter_3},
             {f.g_sdi4, f.label_umd_char4, f.label_osd_4, f.label_audio_meter_4}}};
}

QWidget *TestQuadPreview::widget(const QString &name) const
{
    auto *found = m_host->findChild<QWidget *>(name);
    if (!found)
        qFatal("no widget %s", qPrintable(name));
    return found;
}

void TestQuadPreview::run(const Steps &steps)
{
    for (const Step &s : steps) {
        switch (s.kind) {
        case Step::SetColour: m_preview->setColour(Colour(s.a), s.input, s.code); break;
        case Step::BorderColour: m_preview->setBorderColour(s.a, s.code != 0); break;
        case Step::BorderOn: m_preview->setBorderOn(s.a != 0); break;
        }
    }
}

void TestQuadPreview::layoutPlacesWindows_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("mode");

    QTest::newRow("quad to one large, three small") << 0 << 1;
    QTest::newRow("quad to input 4 alone") << 0 << 12;
    QTest::newRow("input 4 alone back to quad") << 12 << 0;
    QTest::newRow("three windows to two") << 5 << 11;
    QTest::newRow("input 3 alone to input 2 alone") << 13 << 14;
    QTest::newRow("picture in picture, inputs swapped") << 15 << 18;
    QTest::newRow("no such layout: the quad") << 12 << 20;
}

// Every window is where the layout table puts it, or hidden, with its three
// labels at the places of its size, whatever the layout before it.
void TestQuadPreview::layoutPlacesWindows()
{
    QFETCH(int, before);
    QFETCH(int, mode);

    m_preview->showLayout(before);
    m_preview->showLayout(mode);

    const LayoutGeometry::Arrangement places = LayoutGeometry::arrangement(mode);
    const auto all = windows();
    for (int i = 0; i < 4; ++i) {
        const QuadPreview::Window &w = all[size_t(i)];
        const LayoutGeometry::WindowPlace &place = places[size_t(i)];
        QCOMPARE(w.frame->isVisibleTo(m_host.get()), place.shown);
        if (!place.shown)
            continue;
        QCOMPARE(w.frame->geometry(), place.rect);
        const LayoutGeometry::LabelPlaces labels = LayoutGeometry::labelPlaces(place.rect.size());
        QCOMPARE(w.status->pos(), labels.osd);
        QCOMPARE(w.meter->pos(), labels.meter);
        QCOMPARE(w.umd->pos(), labels.umd);
    }
}

void TestQuadPreview::captions_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("captions"); // what each window should caption

    const QStringList texts{QStringLiteral("Desk"), QStringLiteral("CAMERA 2 WIDE SHOT"), QString(),
                            QString::fromUtf8("G\xc3\xa4ste Tisch Links")};
    QTest::newRow("own texts, short, long and empty") << 0 << texts << texts;
    QTest::newRow("layout 16 names inputs 3 and 1")
        << 16 << texts << QStringList{QStringLiteral("SDI 3"), QStringLiteral("SDI 1"), texts.at(2), texts.at(3)};
    QTest::newRow("layout 19 names inputs 4 and 2")
        << 19 << texts << QStringList{QStringLiteral("SDI 4"), QStringLiteral("SDI 2"), texts.at(2), texts.at(3)};
}

// A caption shows whole where it fits, else its beginning and "…" within
// the label; the tooltip always holds it whole.
void TestQuadPreview::captions()
{
    QFETCH(int, mode);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, captions);

    // A text set before must give way, also where a layout names an input.
    for (int i = 0; i < 4; ++i)
        m_preview->setCaption(i, QStringLiteral("before %1").arg(i));
    m_preview->showCaptions({texts.at(0), texts.at(1), texts.at(2), texts.at(3)}, mode);

    bool someCut = false;
    const auto all = windows();
    for (int i = 0; i < 4; ++i) {
        const QLabel *l = all[size_t(i)].umd;
        const QString &whole = captions.at(i);
        const QFontMetrics metrics = l->fontMetrics();
        const int room = l->contentsRect().width();
        QCOMPARE(l->toolTip(), whole);
        QVERIFY2(metrics.horizontalAdvance(l->text()) <= room, qPrintable(l->text()));
        if (metrics.horizontalAdvance(whole) <= room) {
            QCOMPARE(l->text(), whole);
            continue;
        }
        someCut = true;
        QVERIFY2(l->text().endsWith(QChar(0x2026)), qPrintable(l->text()));
        const QString kept = l->text().chopped(1);
        QVERIFY2(!kept.isEmpty() && whole.startsWith(kept), qPrintable(l->text()));
    }
    // The table must hold a text too wide for its label.
    QVERIFY(someCut);

    // A layout change names the inputs of windows 1 and 2, and leaves 3 and 4.
    m_preview->showInputNames(17);
    QCOMPARE(all[0].umd->toolTip(), QStringLiteral("SDI 3"));
    QCOMPARE(all[1].umd->toolTip(), QStringLiteral("SDI 2"));
    QCOMPARE(all[2].umd->toolTip(), captions.at(2));
    QCOMPARE(all[3].umd->toolTip(), captions.at(3));
}

void TestQuadPreview::overlaysShowAndHide()
{
    const auto all = windows();
    m_preview->showOverlay(2, Overlay::Meter, false);
    m_preview->showOverlay(1, Overlay::Status, false);
    m_preview->showOverlay(3, Overlay::Umd, false);
    for (int i = 0; i < 4; ++i) {
        const QuadPreview::Window &w = all[size_t(i)];
        QCOMPARE(w.meter->isHidden(), i == 2);
        QCOMPARE(w.status->isHidden(), i == 1);
        QCOMPARE(w.umd->isHidden(), i == 3);
    }
    m_preview->showOverlay(2, Overlay::Meter, true);
    QVERIFY(!all[2].meter->isHidden());
}

void TestQuadPreview::sheets_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<Sheets>("want"); // the sheets afterwards, of the widgets named

    const QString white = QStringLiteral("color:white;border:2px;background-color:Black;");
    QTest::newRow("UMD colours of one window")
        << Steps{colour(Colour::UmdText, 1, 2), colour(Colour::UmdBackground, 1, 1)}
        << Sheets{{"label_umd_char2", "color:rgb( 255,0,0 );background-color:rgb(0,0,255);"},
                  {"label_umd_char1", white}, {"label_osd_2", white}};
    QTest::newRow("status colours, the last code wins")
        << Steps{colour(Colour::StatusText, 3, 7), colour(Colour::StatusBackground, 3, 14),
                 colour(Colour::StatusText, 3, 4)}
        << Sheets{{"label_osd_4", "color:rgb( 0,128,0 );background-color:rgba(  0,0,0,0 );"},
                  {"label_umd_char4", white}};
    QTest::newRow("a code naming no colour keeps the colour")
        << Steps{colour(Colour::UmdText, 0, 8), colour(Colour::UmdText, 0, 16), colour(Colour::UmdText, 0, -1)}
        << Sheets{{"label_umd_char1", "color:rgb(128,128,128);;"}};
    QTest::newRow("border on, in red")
        << Steps{borderColour(1, true)}
        << Sheets{{"groupBox", border("Red")}, {"g_sdi1", border("Red")}, {"g_sdi4", border("Red")}};
    QTest::newRow("border switched off: the frame keeps its colour")
        << Steps{borderColour(3, true), borderOn(false)}
        << Sheets{{"groupBox", border("Blue")}, {"g_sdi2", NoBorder}, {"g_sdi3", NoBorder}};
    QTest::newRow("colour chosen while off reaches the frame only")
        << Steps{borderOn(false), borderColour(2, false)}
        << Sheets{{"groupBox", border("Green")}, {"g_sdi1", NoBorder}, {"g_sdi4", NoBorder}};
    QTest::newRow("switched on again: the windows take the colour")
        << Steps{borderColour(2, false), borderOn(false), borderOn(true)}
        << Sheets{{"groupBox", border("Green")}, {"g_sdi1", border("Green")}, {"g_sdi3", border("Green")}};
    QTest::newRow("a code naming no border colour keeps the colour")
        << Steps{borderColour(1, true), borderColour(-1, true), borderColour(4, true)}
        << Sheets{{"groupBox", border("Red")}, {"g_sdi2", border("Red")}};
    QTest::newRow("everything at once")
        << Steps{borderColour(0, true), colour(Colour::UmdText, 2, 6), borderColour(1, true), borderOn(false),
                 colour(Colour::StatusBackground, 0, 15), colour(Colour::UmdBackground, 2, 0)}
        << Sheets{{"groupBox", border("Red")}, {"g_sdi1", NoBorder}, {"g_sdi4", NoBorder},
                  {"label_umd_char3", "color:rgb( 255,255,0);background-color:rgb( 0,0,0);"},
                  {"label_osd_1", ";background-color:rgba( 0,0,0,0.5);"}};
}

// The steps end in the same sheets with and without a batch; in a batch,
// which may hold others, nothing changes until the outermost one ends, and
// then each widget is given its last sheet once.
void TestQuadPreview::sheets()
{
    QFETCH(Steps, steps);
    QFETCH(Sheets, want);

    auto differ = [this, &want]() {
        QStringList faults;
        for (auto it = want.cbegin(); it != want.cend(); ++it)
            if (widget(it.key())->styleSheet() != it.value())
                faults << QStringLiteral("%1: \"%2\", want \"%3\"").arg(it.key(), widget(it.key())->styleSheet(), it.value());
        return faults.join(QLatin1Char('\n'));
    };

    run(steps);
    QString faults = differ();
    QVERIFY2(faults.isEmpty(), qPrintable(faults));

    // The same on a fresh form, in a batch.
    QVERIFY(build());
    const auto watched = m_host->findChildren<QWidget *>();
    SheetLog log;
    for (QWidget *w : watched)
        log.watch(w);
    m_preview->beginBatch();
    m_preview->beginBatch();
    run(steps);
    m_preview->endBatch();
    for (QWidget *w : watched)
        QVERIFY2(log.seen(w).size() == 1 && w->styleSheet() == log.seen(w).first(), qPrintable(w->objectName()));
    m_preview->endBatch();

    faults = differ();
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
    for (QWidget *w : watched) {
        const QStringList seen = log.seen(w); // the sheet before, then each new one
        QVERIFY2(seen.size() <= 2, qPrintable(w->objectName() + ": " + seen.join(QStringLiteral(" | "))));
        QCOMPARE(seen.last(), w->styleSheet());
    }
}

QTEST_MAIN(TestQuadPreview)
#include "tst_quad_preview.moc"

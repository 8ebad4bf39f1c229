// Every fixed caption fits the room its widget gives it, on every page and
// in both languages, measured with each widget's own font as the program
// sets it up. Run once offscreen and once on a 192 dpi X screen, where the
// window must scale rather than draw twice-as-large text into its boxes.

#include "pages_fixture.h"
#include "startup.h"

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>

using namespace Pages;

namespace {

struct Fit {
    QString widget;
    QString text;
    int need;
    int room;
};

int advance(const QWidget *w, const QString &text)
{
    return w->fontMetrics().horizontalAdvance(text);
}

// The preview shows the device's own texts, and the status line free text:
// neither is a caption of the form.
bool isCaption(const QWidget *w, const QWidget *window)
{
    const QWidget *preview = window->findChild<QWidget *>(QStringLiteral("groupBox"));
    return !preview->isAncestorOf(w) && w->objectName() != QLatin1String("label_message");
}

QVector<Fit> fits(const QWidget *window)
{
    QVector<Fit> out;
    for (const QPushButton *b : window->findChildren<QPushButton *>()) {
        if (!b->isVisible() || b->text().isEmpty())
            continue;
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        out << Fit{b->objectName(), b->text(), advance(b, b->text()), room.width()};
    }
    for (const QLabel *l : window->findChildren<QLabel *>()) {
        if (!l->isVisible() || l->text().isEmpty() || !isCaption(l, window))
            continue;
        const int room = l->contentsRect().width() - 2 * l->margin() - qMax(0, l->indent());
        out << Fit{l->objectName(), l->text(), advance(l, l->text()), room};
    }
    for (const QComboBox *c : window->findChildren<QComboBox *>()) {
        if (!c->isVisible())
            continue;
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        opt.frame = c->hasFrame();
        opt.currentText = c->currentText();
        const QRect room = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        for (int i = 0; i < c->count(); ++i)
            out << Fit{c->objectName(), c->itemText(i), advance(c, c->itemText(i)), room.width()};
    }
    return out;
}

const char *const NavigationButtons[6] = {"btn_status", "btn_scaling", "btn_overlay",
                                          "btn_audio_meter", "btn_staus_display", "btn_func"};

} // namespace

class TestCaptions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyCaptionFits_data();
    void everyCaptionFits();
    void captionsFitAfterSwitches_data();
    void captionsFitAfterSwitches();

private:
    std::unique_ptr<SimBench> bench;
    QStringList tight; // captions with less than 2 px to spare, for the record
};

void TestCaptions::initTestCase()
{
    bench = std::make_unique<SimBench>();
    QVERIFY(bench->start());
    bench->w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bench->w));

    // The stand-in the scripts install, so the figures mean the same everywhere.
    const QFontInfo used(bench->w.findChild<QPushButton *>(QStringLiteral("btn_scan"))->font());
    QCOMPARE(used.family(), QStringLiteral("WenQuanYi Micro Hei"));
    QCOMPARE(bench->w.font().pointSize(), 8);

    const QByteArray scale = qgetenv("QX_EXPECT_SCALE");
    if (!scale.isEmpty())
        QCOMPARE(bench->w.devicePixelRatioF(), scale.toDouble());
}

void TestCaptions::cleanupTestCase()
{
    if (!tight.isEmpty())
        qInfo("Less than 2 px to spare:\n%s", qPrintable(tight.join(QLatin1Char('\n'))));
    bench.reset();
}

void TestCaptions::everyCaptionFits_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("page");
    for (int language = 0; language < 2; ++language)
        for (int page = 0; page < 6; ++page)
            QTest::addRow("page %d %s", page + 1, language ? "zh" : "en") << language << page;
}

void TestCaptions::everyCaptionFits()
{
    QFETCH(int, language);
    QFETCH(int, page);
    Vanto_Widget &w = bench->w;
    combo(w, QStringLiteral("comboBox_language"))->setCurrentIndex(language);
    button(w, QLatin1String(NavigationButtons[page]))->click();
    // Long enough to tell; the window must still look the same afterwards.
    for (int n = 1; n <= 4; ++n)
        edit(w, QStringLiteral("lineEdit_page3_content_%1").arg(n))->setText(QStringLiteral("SDI %1").arg(n));
    QCoreApplication::processEvents();

    QStringList clipped;
    for (const Fit &f : fits(&w)) {
        const QString line = QStringLiteral("%1 \"%2\": needs %3 px, has %4 px")
                                 .arg(f.widget, f.text).arg(f.need).arg(f.room);
        if (f.need > f.room)
            clipped << line;
        else if (f.room - f.need < 2 && !tight.contains(line))
            tight << line;
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
}

void TestCaptions::captionsFitAfterSwitches_data()
{
    // The language the window is first shown in, then the languages switched to.
    QTest::addColumn<QVector<int>>("languages");
    QTest::newRow("zh, en") << QVector<int>{1, 0};
    QTest::newRow("zh, en, zh") << QVector<int>{1, 0, 1};
    QTest::newRow("zh, en, zh, en") << QVector<int>{1, 0, 1, 0};
    QTest::newRow("en, zh") << QVector<int>{0, 1};
    QTest::newRow("en, zh, en") << QVector<int>{0, 1, 0};
    QTest::newRow("en, zh, en, zh") << QVector<int>{0, 1, 0, 1};
}

// A list, button or label sized for the texts of the language it was first
// shown in still shows the whole text of the language switched to last.
void TestCaptions::captionsFitAfterSwitches()
{
    QFETCH(QVector<int>, languages);
    SimBench b;
    QComboBox *language = combo(b.w, QStringLiteral("comboBox_language"));
    language->setCurrentIndex(languages.first());
    QVERIFY(b.start());
    b.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b.w));
    // Every page shown once in the first language.
    for (const char *page : NavigationButtons)
        button(b.w, QLatin1String(page))->click();
    for (int i = 1; i < languages.size(); ++i)
        language->setCurrentIndex(languages.at(i));

    QStringList clipped;
    for (const char *page : NavigationButtons) {
        button(b.w, QLatin1String(page))->click();
        QCoreApplication::processEvents();
        for (const Fit &f : fits(&b.w))
            if (f.need > f.room)
                clipped << QStringLiteral("%1 \"%2\": needs %3 px, has %4 px")
                               .arg(f.widget, f.text)
                               .arg(f.need)
                               .arg(f.room);
    }
    // A list asks its layout for the room its texts need now, as a list
    // made afresh with them would, not for that of the first language.
    for (QComboBox *c : b.w.findChildren<QComboBox *>(QRegularExpression(QStringLiteral("^comboBox_page")))) {
        QComboBox fresh(c->parentWidget());
        fresh.setStyleSheet(c->styleSheet());
        for (int i = 0; i < c->count(); ++i)
            fresh.addItem(c->itemText(i));
        fresh.setCurrentIndex(c->currentIndex());
        fresh.ensurePolished();
        if (c->sizeHint().width() < fresh.sizeHint().width())
            clipped << QStringLiteral("%1 \"%2\": asks %3 px, needs %4 px")
                           .arg(c->objectName(), c->currentText())
                           .arg(c->sizeHint().width())
                           .arg(fresh.sizeHint().width());
    }
    clipped.removeDuplicates();
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
}

int main(int argc, char *argv[])
{
    // As the program starts, not as QTEST_MAIN would (it pins 96 dpi).
    Startup::prepareProcess();
    QApplication app(argc, argv);
    TestCaptions test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_captions.moc"

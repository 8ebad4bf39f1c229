// The preview's UMD captions follow the device: a status report, another
// device, loaded defaults and a loaded settings file each put their texts
// into the preview, every caption cut to its label with "…" when too wide,
// and layouts 16 to 19 keep the input names in windows 1 and 2.

#include "pages_fixture.h"

#include <QFontMetrics>
#include <QSettings>

using namespace Pages;

namespace {

// The four texts the first device holds; the first, second and last are
// wider than their labels.
const QStringList DeviceTexts{QStringLiteral("CAM 1 WIDE"), QStringLiteral("STAGE LEFT"),
                              QString::fromUtf8("G\xc3\xa4ste Tisch"), QStringLiteral("CAM 4 TIGHT")};
// What the rows change to: short texts, an empty one, and an input name.
const QStringList OtherTexts{QStringLiteral("Desk"), QStringLiteral("Gast 2"), QString(), QStringLiteral("SDI 4")};
const QStringList DefaultTexts{QStringLiteral("SDI 1"), QStringLiteral("SDI 2"), QStringLiteral("SDI 3"),
                               QStringLiteral("SDI 4")};

enum class Source { Report, OtherDevice, Defaults, File };

QByteArray umdTextCommand(int input, const QString &text)
{
    QByteArray units;
    for (const QChar c : text)
        units.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return frame1Block(0x99, input, units);
}

// Sets a simulator's texts and layout as another tool would, and waits
// until it has applied them.
bool pokeDevice(SimBench &bench, SimDevice &sim, const QStringList &texts, int layout)
{
    QList<QByteArray> frames;
    for (int i = 0; i < 4; ++i)
        frames << umdTextCommand(i, texts.at(i));
    frames << frame1(0x94, layout);
    const int before = sim.commandsApplied();
    for (const QByteArray &f : frames)
        bench.side.writeDatagram(f, sim.options().bindAddress, Port);
    return waitFor([&] { return sim.commandsApplied() >= before + frames.size(); });
}

QStringList fieldTexts(const Vanto_Widget &w)
{
    QStringList texts;
    for (int n = 1; n <= 4; ++n)
        texts << edit(w, QStringLiteral("lineEdit_page3_content_%1").arg(n))->text();
    return texts;
}

// Empty when every label shows its caption: whole when it fits, else its
// beginning and "…" within the label; the whole caption in the tooltip.
QString captionsDiffer(const Vanto_Widget &w, const QStringList &captions)
{
    QStringList faults;
    for (int n = 1; n <= 4; ++n) {
        const QLabel *l = label(w, QStringLiteral("label_umd_char%1").arg(n));
        const QString &whole = captions.at(n - 1);
        const QString shown = l->text();
        const QFontMetrics metrics = l->fontMetrics();
        const int room = l->contentsRect().width();
        const bool fits = metrics.horizontalAdvance(whole) <= room;
        const QString cut = shown.chopped(qMin(1, shown.size()));
        const bool shownRight = fits ? shown == whole
                                     : shown.endsWith(QChar(0x2026)) && !cut.isEmpty() && whole.startsWith(cut);
        if (!shownRight || metrics.horizontalAdvance(shown) > room || l->toolTip() != whole)
            faults << QStringLiteral("window %1 shows \"%2\" (%3 px in %4 px, tooltip \"%5\"), want \"%6\"")
                          .arg(n)
                          .arg(shown)
                          .arg(metrics.horizontalAdvance(shown))
                          .arg(room)
                          .arg(l->toolTip(), whole);
    }
    return faults.join(QLatin1Char('\n'));
}

} // namespace

Q_DECLARE_METATYPE(Source)

class TestPreviewCaptions : public QObject
{
    Q_OBJECT

private slots:
    void captionsFollowTheDevice_data();
    void captionsFollowTheDevice();
};

void TestPreviewCaptions::captionsFollowTheDevice_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<int>("layout");
    QTest::addColumn<QStringList>("texts");    // the fields afterwards
    QTest::addColumn<QStringList>("captions"); // the preview afterwards

    const QStringList &t = OtherTexts;
    const auto named = [&t](const char *window1, const char *window2) {
        return QStringList{QLatin1String(window1), QLatin1String(window2), t.at(2), t.at(3)};
    };
    QTest::newRow("report") << Source::Report << 0 << t << t;
    QTest::newRow("report, layout 5") << Source::Report << 5 << t << t;
    QTest::newRow("report, layout 16") << Source::Report << 16 << t << named("SDI 3", "SDI 1");
    QTest::newRow("report, layout 17") << Source::Report << 17 << t << named("SDI 3", "SDI 2");
    QTest::newRow("report, layout 18") << Source::Report << 18 << t << named("SDI 4", "SDI 1");
    QTest::newRow("report, layout 19") << Source::Report << 19 << t << named("SDI 4", "SDI 2");
    QTest::newRow("other device") << Source::OtherDevice << 0 << t << t;
    QTest::newRow("other device, layout 19") << Source::OtherDevice << 19 << t << named("SDI 4", "SDI 2");
    QTest::newRow("defaults") << Source::Defaults << 0 << DefaultTexts << DefaultTexts;
    QTest::newRow("settings file") << Source::File << 0 << t << t;
    QTest::newRow("settings file, layout 18") << Source::File << 18 << t << named("SDI 4", "SDI 1");
}

void TestPreviewCaptions::captionsFollowTheDevice()
{
    QFETCH(Source, source);
    QFETCH(int, layout);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, captions);

    TempWorkDir dir;
    QVERIFY(dir.isValid());
    SimBench bench;
    QVERIFY(bench.bindSim());
    Vanto_Widget &w = bench.w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // The first device's report brings its texts into the fields and the preview.
    QVERIFY(pokeDevice(bench, bench.sim, DeviceTexts, 0));
    QVERIFY(bench.scan());
    QCOMPARE(fieldTexts(w), DeviceTexts);
    QString differ = captionsDiffer(w, DeviceTexts);
    QVERIFY2(differ.isEmpty(), qPrintable(differ));

    SimDeviceOptions secondOptions = SimBench::simOptions();
    secondOptions.bindAddress = SecondDeviceAddress;
    secondOptions.name = QStringLiteral("Studio B");
    SimDevice second(secondOptions);

    switch (source) {
    case Source::Report:
        QVERIFY(pokeDevice(bench, bench.sim, texts, layout));
        QVERIFY(bench.refresh());
        break;
    case Source::OtherDevice: {
        QVERIFY(second.start());
        QVERIFY(pokeDevice(bench, second, texts, layout));
        w.scanner()->setScanTargets({DeviceAddress, SecondDeviceAddress});
        QComboBox *devices = combo(w, QStringLiteral("comboBox_devName"));
        button(w, QStringLiteral("btn_scan"))->click();
        QVERIFY(waitFor([&] { return devices->count() == 2 && !w.scanner()->isScanning(); }));
        const int other = devices->findText(SecondDeviceAddress.toString(), Qt::MatchEndsWith);
        QVERIFY(other >= 0);
        devices->setCurrentIndex(other);
        break;
    }
    case Source::Defaults:
        QVERIFY(press(w, QStringLiteral("btn_page6_load_defaults")));
        break;
    case Source::File: {
        {
            QSettings file(dir.file(QStringLiteral("userSettings_qx7316.ini")), QSettings::IniFormat);
            file.setValue(QStringLiteral("Page_Scale/Output_Layouts"), layout);
            for (int n = 1; n <= 4; ++n)
                file.setValue(QStringLiteral("Page_Overlay/Umd_Char_Line_%1").arg(n), texts.at(n - 1));
        }
        FileChoice choice(dir.file(QStringLiteral("userSettings_qx7316.ini")));
        QVERIFY(press(w, QStringLiteral("btn_page6_load_settings")));
        break;
    }
    }

    QVERIFY2(waitFor([&] { return fieldTexts(w) == texts; }), qPrintable(fieldTexts(w).join(QLatin1String(" | "))));
    differ = captionsDiffer(w, captions);
    QVERIFY2(differ.isEmpty(), qPrintable(differ));
}

QTEST_MAIN(TestPreviewCaptions)
#include "tst_preview_captions.moc"

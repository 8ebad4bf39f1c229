// The compiled-in images: sizes and formats the style sheets and layout
// buttons rely on, the few colours that are promised, and that the committed
// files are exactly what tools/make_images produces.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifndef MAKE_IMAGES_PATH
#error "MAKE_IMAGES_PATH must name the make_images executable"
#endif
#ifndef IMAGES_SOURCE_DIR
#error "IMAGES_SOURCE_DIR must name resources/images/StyleSheet in the source tree"
#endif

namespace {

// Checks pictures on three levels: raw header bytes, decoded pixels, and byte equality with the
// output of an external generator. Each slot ending in _data fills a table of rows, and Qt Test
// then runs the slot of the same base name once per row. initTestCase() comes first, because it
// registers the resource that the later lookups read. The rows of committedMatchesGenerator()
// share one generator run through generate() and its cached result, while appIcon() starts its own
// processes.
const QString ResourceDir = QStringLiteral(":/images/StyleSheet/");
constexpr int ModeCount = 20;
const QSize IconSize(48, 36);

// Buttons count from 1, so iconName(3, true) gives "3_on.bmp". iconColours() depends on the "_on"
// part to tell the two states apart.
QString iconName(int button, bool on)
{
    return QStringLiteral("%1_%2.bmp").arg(button).arg(on ? QStringLiteral("on") : QStringLiteral("off"));
}

struct PngShape {
    const char *name;
    QSize size;
    bool transparentCorner; // the dividers are opaque
};

// Feeds both allNames() and the rows of pngFormat(), so an image added here is at once expected in
// the resource, in the source tree and in the generator output.
const PngShape pngs[] = {
    {"close.png", QSize(128, 128), true},   {"min.png", QSize(128, 128), true},
    {"max.png", QSize(72, 64), true},       {"combox1.png", QSize(108, 86), true},
    {"combox2.png", QSize(108, 86), true},  {"limit.png", QSize(552, 10), false},
    {"limit2.png", QSize(552, 10), false},  {"devlog.png", QSize(1714, 227), true},
};

// Two states for each of 20 buttons plus 8 PNGs make 48 names. They come in table order, so a
// caller comparing them with a directory listing has to sort.
QStringList allNames()
{
    QStringList names;
    for (int k = 1; k <= ModeCount; ++k)
        names << iconName(k, true) << iconName(k, false);
    for (const PngShape &p : pngs)
        names << QString::fromLatin1(p.name);
    return names;
}

// A file that cannot be opened and an empty file both give an empty array. Two missing files would
// therefore compare equal, so callers check for emptiness or size before trusting a comparison.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Starts at the highest byte and shifts down to the lowest: 30 00 00 00 yields 0, 0, 0 and then
// 0x30, which is 48. At most 4 bytes fit the result, and the caller must ensure that b reaches at
// + bytes.
quint32 littleEndian(const QByteArray &b, int at, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | quint8(b.at(at + i));
    return v;
}

QImage resourceImage(const QString &name)
{
    return QImage(ResourceDir + name);
}

} // namespace

class TestImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void resourceHoldsExactlyTheImages();

    void layoutIconFormat_data();
    void layoutIconFormat();
    void onDiffersFromOff_data();
    void onDiffersFromOff();
    void iconsPairwiseDifferent_data();
    void iconsPairwiseDifferent();
    void iconColours_data();
    void iconColours();

    void pngFormat_data();
    void pngFormat();
    void symbolColour_data();
    void symbolColour();
    void arrowsPointOpposite();
    void dividerGlow();
    void dividerMirrored();

    void committedMatchesGenerator_data();
    void committedMatchesGenerator();

    void appIcon_data();
    void appIcon();

private:
    // Runs make_images once, on first use; empty string when it succeeded.
    QString generate();

    // Null until generate() first runs. The directory must outlive that call because later rows
    // still read from it; it is removed together with the test object.
    std::unique_ptr<QTemporaryDir> generated;
    // Empty both before the first run and after a successful one; generatorRan tells these apart.
    QString generateError;
    bool generatorRan = false;
};

void TestImages::initTestCase()
{
    // Registers the resource explicitly, which matters when it is linked from a static library,
    // where the linker may drop the automatic registration. The macro has to be used outside any
    // namespace, as it is in this method.
    Q_INIT_RESOURCE(stylesheet);
    // A failure in initTestCase() stops Qt Test from running the other tests, so a missing
    // resource is reported once here instead of in every row.
    QVERIFY(QFile::exists(ResourceDir + QStringLiteral("close.png")));
}

void TestImages::resourceHoldsExactlyTheImages()
{
    QStringList present = QDir(ResourceDir).entryList(QDir::Files);
    QStringList expected = allNames();
    // Both lists need the same ordering: allNames() counts numerically, while a string sort puts
    // "10_off.bmp" before "1_off.bmp". Comparing whole sorted lists then catches surplus files as
    // well as missing ones.
    present.sort();
    expected.sort();
    QCOMPARE(present, expected);
}

void TestImages::layoutIconFormat_data()
{
    QTest::addColumn<QString>("name");
    for (int k = 1; k <= ModeCount; ++k)
        for (bool on : {true, false})
            QTest::newRow(qPrintable(iconName(k, on))) << iconName(k, on);
}

void TestImages::layoutIconFormat()
{
    QFETCH(QString, name);
    const QByteArray bytes = fileBytes(ResourceDir + name);
    // 54 bytes are the 14-byte file header plus the 40-byte info header. The check returns on
    // failure, so the reads below, which end at byte 33, stay in range.
    QVERIFY2(bytes.size() >= 54, "missing or truncated");
    QCOMPARE(bytes.left(2), QByteArray("BM"));
    QCOMPARE(int(littleEndian(bytes, 18, 4)), IconSize.width());
    // The cast to int keeps the sign: a bitmap stored top-down has a negative height and would
    // show up here as -36.
    QCOMPARE(int(littleEndian(bytes, 22, 4)), IconSize.height());
    QCOMPARE(int(littleEndian(bytes, 28, 2)), 24); // bits per pixel
    QCOMPARE(int(littleEndian(bytes, 30, 4)), 0);  // uncompressed

    const QImage img = resourceImage(name);
    QVERIFY(!img.isNull());
    QCOMPARE(img.size(), IconSize);
    QVERIFY(!img.hasAlphaChannel());
}

void TestImages::onDiffersFromOff_data()
{
    QTest::addColumn<int>("button");
    for (int k = 1; k <= ModeCount; ++k)
        QTest::newRow(qPrintable(QString::number(k))) << k;
}

void TestImages::onDiffersFromOff()
{
    QFETCH(int, button);
    const QImage on = resourceImage(iconName(button, true));
    const QImage off = resourceImage(iconName(button, false));
    QVERIFY(!on.isNull() && !off.isNull());
    QVERIFY(on != off);
}

void TestImages::iconsPairwiseDifferent_data()
{
    QTest::addColumn<bool>("on");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void TestImages::iconsPairwiseDifferent()
{
    QFETCH(bool, on);
    QVector<QImage> icons;
    for (int k = 1; k <= ModeCount; ++k) {
        icons << resourceImage(iconName(k, on));
        QVERIFY(!icons.last().isNull());
    }
    // Compares each pair once, 190 pairs for 20 icons. Indices start at 0 but buttons at 1, hence
    // the + 1 in the message.
    for (int a = 0; a < ModeCount; ++a)
        for (int b = a + 1; b < ModeCount; ++b)
            QVERIFY2(icons[a] != icons[b],
                     qPrintable(QStringLiteral("%1 and %2 look the same")
                                    .arg(iconName(a + 1, on), iconName(b + 1, on))));
}

void TestImages::iconColours_data()
{
    // Takes over the "name" column and its 40 rows, one for each button and state.
    layoutIconFormat_data();
}

// Off icons are pure greys; on icons are green-tinted throughout.
void TestImages::iconColours()
{
    QFETCH(QString, name);
    const bool on = name.contains(QStringLiteral("_on"));
    const QImage img = resourceImage(name);
    QVERIFY(!img.isNull());
    // Plain grey also passes the per-pixel test below, with a margin of 0. Tracking the largest
    // margin lets the final check demand that some pixel is clearly green.
    int strongestGreen = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            if (on) {
                QVERIFY2(qGreen(c) >= qRed(c) && qGreen(c) >= qBlue(c),
                         qPrintable(QStringLiteral("not green at %1,%2").arg(x).arg(y)));
                strongestGreen = qMax(strongestGreen, qGreen(c) - qMax(qRed(c), qBlue(c)));
            } else {
                QVERIFY2(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c),
                         qPrintable(QStringLiteral("not grey at %1,%2").arg(x).arg(y)));
            }
        }
    }
    if (on)
        QVERIFY(strongestGreen >= 60);
}

void TestImages::pngFormat_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("transparentCorner");
    for (const PngShape &p : pngs)
        QTest::newRow(p.name) << QString::fromLatin1(p.name) << p.size << p.transparentCorner;
}

void TestImages::pngFormat()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(bool, transparentCorner);

    const QByteArray bytes = fileBytes(ResourceDir + name);
    QVERIFY(bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n")));
    // Byte 25 follows the 8-byte signature, the chunk's length and type (8), width and height (8)
    // and the bit depth (1).
    QCOMPARE(quint8(bytes.at(25)), quint8(6)); // colour type: RGB with alpha

    const QImage img = resourceImage(name);
    QVERIFY(!img.isNull());
    QCOMPARE(img.size(), size);
    // Holds for the opaque dividers too: they carry an alpha channel whose value at the corners is
    // 255.
    QVERIFY(img.hasAlphaChannel());
    const QPoint corners[] = {QPoint(0, 0), QPoint(size.width() - 1, 0), QPoint(0, size.height() - 1),
                              QPoint(size.width() - 1, size.height() - 1)};
    for (const QPoint &c : corners)
        QCOMPARE(qAlpha(img.pixel(c)), transparentCorner ? 0 : 255);
}

void TestImages::symbolColour_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("inside");  // certainly covered by the symbol
    QTest::addColumn<QPoint>("outside"); // certainly not, though not a corner
    QTest::addColumn<QRgb>("colour");

    const QRgb grey = qRgb(0xCD, 0xCD, 0xCD);
    const QRgb blue = qRgb(0x8E, 0xC7, 0xFF);
    QTest::newRow("close centre") << QStringLiteral("close.png") << QPoint(64, 64) << QPoint(64, 30) << grey;
    QTest::newRow("close arm") << QStringLiteral("close.png") << QPoint(40, 40) << QPoint(30, 64) << grey;
    // This row and the next pin the bar's edges from both sides: at column 64 row 58 is covered
    // and 57 clear, row 69 is covered and 70 clear. That leaves 58 free rows above and below in a
    // height of 128.
    QTest::newRow("min top row") << QStringLiteral("min.png") << QPoint(64, 58) << QPoint(64, 57) << grey;
    QTest::newRow("min bottom row") << QStringLiteral("min.png") << QPoint(64, 69) << QPoint(64, 70) << grey;
    QTest::newRow("max") << QStringLiteral("max.png") << QPoint(8, 40) << QPoint(26, 40) << grey;
    QTest::newRow("combox2") << QStringLiteral("combox2.png") << QPoint(54, 35) << QPoint(54, 75) << blue;
    // The same points as for combox2, flipped in a height of 86: row 35 becomes 85 - 35 = 50, and
    // row 75 becomes 10.
    QTest::newRow("combox1") << QStringLiteral("combox1.png") << QPoint(54, 50) << QPoint(54, 10) << blue;
}

// Every visible pixel of a symbol carries the symbol's colour; only the
// alpha fades at its edges.
void TestImages::symbolColour()
{
    QFETCH(QString, name);
    QFETCH(QPoint, inside);
    QFETCH(QPoint, outside);
    QFETCH(QRgb, colour);

    // This format stores colour unscaled by alpha, so a half-transparent edge pixel can be
    // compared with the full colour. A null image stays null through the conversion, so checking
    // afterwards is enough.
    const QImage img = resourceImage(name).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!img.isNull());
    QCOMPARE(img.pixel(inside), colour | 0xff000000u);
    QCOMPARE(qAlpha(img.pixel(outside)), 0);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) != 0)
                QCOMPARE(img.pixel(x, y) & 0xffffffu, colour & 0xffffffu);
}

void TestImages::arrowsPointOpposite()
{
    const QImage down = resourceImage(QStringLiteral("combox2.png")).convertToFormat(QImage::Format_ARGB32);
    const QImage up = resourceImage(QStringLiteral("combox1.png")).convertToFormat(QImage::Format_ARGB32);
    // Flips vertically only, so row y is compared with row 85 - y.
    QCOMPARE(up, down.mirrored(false, true));

    // Pointing down: wide at the top, narrow at the bottom.
    auto covered = [&](int row) {
        int n = 0;
        for (int x = 0; x < down.width(); ++x)
            n += qAlpha(down.pixel(x, row)) == 255;
        return n;
    };
    QVERIFY(covered(25) > 2 * covered(55));
    // Without this, an empty row 55 would satisfy the ratio above.
    QVERIFY(covered(55) > 0);
}

void TestImages::dividerGlow()
{
    const QImage img = resourceImage(QStringLiteral("limit.png")).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!img.isNull());
    const QRgb ground = qRgb(58, 58, 58);

    int peakX = -1;
    for (int x = 0; x < img.width(); ++x) {
        for (int y = 0; y < img.height(); ++y) {
            const QRgb c = img.pixel(x, y);
            QCOMPARE(qAlpha(c), 255);
            QVERIFY(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c));
            // Of the 10 rows only 3 to 6 may glow. The checks after this loop make them symmetric,
            // 4 like 5 and 3 like 6, with the outer pair never brighter than the inner.
            if (y < 3 || y > 6)
                QCOMPARE(c, ground);
        }
        QCOMPARE(img.pixel(x, 4), img.pixel(x, 5));
        QCOMPARE(img.pixel(x, 3), img.pixel(x, 6));
        QVERIFY(qRed(img.pixel(x, 3)) <= qRed(img.pixel(x, 4)));
        // Ends up as the last column at full brightness; the -1 it starts with means that none was
        // found.
        if (img.pixel(x, 4) == qRgb(182, 182, 182))
            peakX = x;
    }
    QVERIFY2(peakX > 0, "no pixel reaches full brightness");
    // Together with the next check this puts the outer rows strictly between ground and peak, so
    // the glow fades vertically instead of ending in a hard edge.
    QVERIFY(qRed(img.pixel(peakX, 3)) < 182);
    QVERIFY(qRed(img.pixel(peakX, 3)) > 58);
    // Faded out to the window grey at both ends.
    QCOMPARE(img.pixel(0, 4), ground);
    QCOMPARE(img.pixel(img.width() - 1, 4), ground);
}

void TestImages::dividerMirrored()
{
    const QImage one = resourceImage(QStringLiteral("limit.png")).convertToFormat(QImage::Format_ARGB32);
    const QImage two = resourceImage(QStringLiteral("limit2.png")).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!one.isNull() && !two.isNull());
    QCOMPARE(two, one.mirrored(true, false));
    // A picture symmetric from left to right would pass the mirror check even if both files were
    // identical; this rules that out.
    QVERIFY(two != one);
}

// Reports failure as a string because the QVERIFY macros use a bare return, which does not fit a
// method with a result. The calling test does the verifying.
QString TestImages::generate()
{
    if (generatorRan)
        return generateError;
    // Set before anything can fail, so a failed attempt is remembered too and later rows repeat
    // its message instead of waiting for the tool again.
    generatorRan = true;
    generated = std::make_unique<QTemporaryDir>();
    if (!generated->isValid())
        return generateError = QStringLiteral("no temporary directory");
    QProcess proc;
    proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc.start(QStringLiteral(MAKE_IMAGES_PATH), {generated->path()});
    // Also false when the program could not be started, not just after 60 seconds; errorString()
    // tells which it was.
    if (!proc.waitForFinished(60000))
        return generateError = QStringLiteral("make_images did not run: ") + proc.errorString();
    // The exit code means something only after a normal exit, so a crash is tested for separately.
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0)
        return generateError = QStringLiteral("make_images failed with code %1").arg(proc.exitCode());
    return generateError;
}

void TestImages::committedMatchesGenerator_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &n : allNames())
        QTest::newRow(qPrintable(n)) << n;
}

void TestImages::committedMatchesGenerator()
{
    QFETCH(QString, name);
    const QString error = generate();
    QVERIFY2(error.isEmpty(), qPrintable(error));

    const QByteArray fresh = fileBytes(QDir(generated->path()).filePath(name));
    const QByteArray committed = fileBytes(QDir(QStringLiteral(IMAGES_SOURCE_DIR)).filePath(name));
    QVERIFY2(!fresh.isEmpty(), "not generated");
    QVERIFY2(!committed.isEmpty(), "not in the source tree");
    QVERIFY2(fresh == committed, "differs from make_images output; rerun make_images");
    // And what the program compiles in is that same file.
    QCOMPARE(fileBytes(ResourceDir + name), committed);
}

void TestImages::appIcon_data()
{
    QTest::addColumn<int>("size");
    for (int size : {48, 128, 256})
        QTest::newRow(qPrintable(QString::number(size))) << size;
}

// The application icon as the desktop gets it: one PNG per size, drawn at
// that size, the same bytes at every run, a rounded tile with clear corners
// and the four green windows of the logo.
void TestImages::appIcon()
{
    QFETCH(int, size);
    // Two separate directories allow the byte comparison between runs. Nothing is shared with
    // generate(), so each of the three sizes starts the tool twice.
    QTemporaryDir first, second;
    QVERIFY(first.isValid() && second.isValid());
    for (const QTemporaryDir *dir : {&first, &second}) {
        QProcess proc;
        proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc.start(QStringLiteral(MAKE_IMAGES_PATH), {QStringLiteral("--app-icon"), dir->path()});
        QVERIFY2(proc.waitForFinished(60000), qPrintable(proc.errorString()));
        QCOMPARE(proc.exitCode(), 0);
    }
    const QString name = QStringLiteral("qx7316_tool_%1.png").arg(size);
    const QByteArray bytes = fileBytes(QDir(first.path()).filePath(name));
    QVERIFY2(!bytes.isEmpty(), "not generated");
    QCOMPARE(fileBytes(QDir(second.path()).filePath(name)), bytes);

    const QImage icon = QImage::fromData(bytes, "PNG");
    QCOMPARE(icon.size(), QSize(size, size));
    QVERIFY(icon.hasAlphaChannel());
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(icon.pixel(size - 1, size - 1)), 0);
    // Just below the top edge in the middle column: row 3 for size 48, 7 for 128 and 13 for 256.
    const QColor edge = icon.pixelColor(size / 2, size / 20 + 1); // tile, above the windows
    QCOMPARE(edge, QColor(34, 34, 34));
    // Samples two windows on the diagonal; for size 48 the points are (16, 16) and (32, 32).
    for (QPoint window : {QPoint(size / 3, size / 3), QPoint(2 * size / 3, 2 * size / 3)})
        QCOMPARE(icon.pixelColor(window), QColor(1, 190, 37));
    // The gap between the windows shows the tile.
    QCOMPARE(icon.pixelColor(size / 2, size / 3), QColor(34, 34, 34));
}

// Creates only a core application, so the test needs no display; QImage works without one.
QTEST_GUILESS_MAIN(TestImages)
#include "tst_images.moc"

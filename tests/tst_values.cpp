// Values as people type them for qx7316ctl: any letter case, the on/off
// words, the layout names and numbers, and the nearest keys and values
// named for a slip. Pure functions of the link.

#include "device_settings.h"
#include "layout_geometry.h"
#include "suggestions.h"
#include "value_codes.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace DeviceSettings;

// The data-driven tests each pair a table with a function that runs once per row; the last two
// walk the layout tables themselves. Nothing is kept between the tests, so they can run singly or
// in any order.
class TestValues : public QObject
{
    Q_OBJECT

private slots:
    void typedValues_data();
    void typedValues();
    void distance_data();
    void distance();
    void closest_data();
    void closest();
    void layoutNamesSayWhatTheyShow();
    void keysListLayoutsInButtonOrder();
};

// An index of 0 or more means the text is accepted as that item. With -1 the message column says
// how the refusal must end, or, for a key that does not exist, the entire message.
void TestValues::typedValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("index");     // -1: refused
    QTest::addColumn<QString>("message"); // a refusal's reason ends so; an unknown key's whole message

    // Without a message the column is empty, and each text ends with an empty one, so a refused
    // row without a message would pass for whatever reason it was refused.
    auto row = [](const char *name, const char *key, const char *typed, int index, const char *message = "") {
        QTest::newRow(name) << QString::fromUtf8(key) << QString::fromUtf8(typed) << index
                            << QString::fromUtf8(message);
    };
    // Letter case.
    row("colour in capitals", "umd.1.text.color", "MEGENTA", 3);
    // The list's last item: the index range in the refusal of "Purple" below runs to 15.
    row("colour in small letters", "status.4.background.color", "halftrans", 15);
    row("format in mixed case", "output.format", "1080P59.94", 11);
    row("key in capitals", "UMD.2.POSITION", "Right", 2);
    row("key in mixed case", "Umd.1.Enable", "on", 1);
    // Every on/off list takes the on/off words, the device's own texts and the index.
    row("on", "border.enable", "on", 1);
    row("ON", "umd.1.enable", "ON", 1);
    row("yes", "meter.2.enable", "yes", 1);
    row("True", "status.3.enable", "True", 1);
    row("1", "border.enable", "1", 1);
    row("off", "umd.4.enable", "off", 0);
    row("No", "meter.1.enable", "No", 0);
    row("FALSE", "status.1.enable", "FALSE", 0);
    row("0", "border.enable", "0", 0);
    row("device text on", "border.enable", "Border ON", 1);
    row("device text off, small letters", "status.2.enable", "border off", 0);
    // "of" is one edit from both words, a missing f for "off" and a replaced letter for "on", so
    // both are offered.
    row("on/off word misspelt", "border.enable", "of", -1, " (did you mean off or on?)");
    row("neither on nor off", "umd.3.enable", "maybe", -1, "0 | 1; any case)");
    // A number is held to the list's range too: a switch has the items 0 and 1, so 2 is refused.
    row("on/off index out of range", "meter.3.enable", "2", -1, "0 | 1; any case)");
    // Two items, but not a switch: no on/off words.
    row("meter position is no switch", "meter.1.position", "on", -1, "Left | Right (or the index 0..1)");
    row("meter position by index", "meter.1.position", "1", 1);
    // Other lists keep their index.
    row("colour by index", "umd.1.background.color", "3", 3);
    row("colour with the device's spelling", "status.1.text.color", "Megenta", 3);
    row("colour misspelt", "umd.1.text.color", "magneta", -1, " (did you mean Megenta?)");
    row("colour far off", "umd.1.text.color", "Purple", -1, "(or the index 0..15)");
    // One replaced character, as letter case does not count in the comparison.
    row("channel misspelt", "meter.2.channel", "ch1-3", -1, " (did you mean CH1-2?)");
    // Layouts: by name in any case, or by their number 1..20 (the code + 1).
    row("layout quad", "layout", "quad", 0);
    row("layout QUAD", "layout", "QUAD", 0);
    row("layout full screen", "layout", "input1-full", 15);
    row("layout with an inset", "layout", "input3-full-input1-inset-top-right", 16);
    // Typed layout numbers start at 1 and the index at 0, unlike the other lists, where the typed
    // number is the index itself.
    row("layout number 1", "layout", "1", 0);
    row("layout number 5", "layout", "5", 4);
    row("layout number 20", "layout", "20", 19);
    // Taking one off would give -1, so 0 lies as much outside the range as 21.
    row("layout number 0", "layout", "0", -1, "a number 1..20 as qx7316ctl keys lists them");
    row("layout number 21", "layout", "21", -1, "a number 1..20 as qx7316ctl keys lists them");
    row("layout misspelt", "layout", "quadd", -1, " (did you mean quad?)");
    // Far more than a slip away from the longer names, but it is the beginning of all three, and
    // that is enough for a suggestion.
    row("layout begun", "layout", "input4", -1,
        " (did you mean input4-full, input4-full-input1-inset-top-right or input4-full-input2-inset-top-right?)");
    // Texts stay as typed.
    row("text keeps its case", "umd.1.text", "On", 0);
    // Unknown keys: the nearest ones, or where the keys are listed.
    row("key misspelt", "umd.1.enabel", "on", -1, "unknown key 'umd.1.enabel' (did you mean umd.1.enable?)");
    row("key with a transposition", "bodrer.color", "Red", -1,
        "unknown key 'bodrer.color' (did you mean border.color?)");
    row("key begun", "meter.2", "on", -1,
        "unknown key 'meter.2' (did you mean meter.2.enable, meter.2.position or meter.2.channel?)");
    // With no key near enough, the message points to the list of keys and suggests nothing.
    row("key far off", "volume", "3", -1, "unknown key 'volume' (see qx7316ctl keys)");
}

void TestValues::typedValues()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(int, index);
    QFETCH(QString, message);

    const CliEntry *entry = findCliEntry(key);
    if (!entry) {
        // Only a row that expects an unknown key may end here. A real key that is no longer found
        // fails, with the key in the output.
        QVERIFY2(message.startsWith(QLatin1String("unknown key")), qPrintable(key));
        QCOMPARE(unknownKeyText(key), message);
        return;
    }
    // Keys are found in any letter case but held in small letters: "UMD.2.POSITION" finds
    // "umd.2.position".
    QCOMPARE(entry->key, key.toLower());
    Value value;
    QString why;
    const bool taken = entry->domain().parse(typed, &value, &why);
    // Checks both directions: an expected value that is refused and an expected refusal that is
    // accepted. The parser's reason is printed on failure.
    QVERIFY2(taken == (index >= 0), qPrintable(why));
    if (!taken) {
        // Only the end is compared, so the wording before the suggestion or the range may change
        // without touching the table.
        QVERIFY2(why.endsWith(message), qPrintable(why));
        return;
    }
    // A text has no index to compare. The 0 in its row only says that it is accepted, and "On"
    // must come back unchanged, not read as a switch.
    if (entry->domain().isText()) {
        QCOMPARE(value.text, typed);
        return;
    }
    QCOMPARE(value.index, index);
    // What `show` prints is taken back as the same value.
    Value again;
    // For layouts this also guards the shift by one: index 4 printed as a bare "4" would be read
    // back as index 3.
    QVERIFY(entry->domain().parse(entry->domain().show(value), &again, &why));
    QCOMPARE(again.index, index);
}

void TestValues::distance_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("edits");
    QTest::newRow("same") << "quad" << "quad" << 0;
    QTest::newRow("case only") << "Megenta" << "mEGENTA" << 0;
    QTest::newRow("one replaced") << "megenta" << "magenta" << 1;
    // Two swapped neighbours count as one edit, where plain replacing would count two.
    QTest::newRow("neighbours swapped") << "enabel" << "enable" << 1;
    QTest::newRow("one missing") << "yello" << "Yellow" << 1;
    QTest::newRow("one more") << "quadd" << "quad" << 1;
    QTest::newRow("from nothing") << "" << "off" << 3;
    // k becomes s, e becomes i, and a g is added: three edits.
    QTest::newRow("classic") << "kitten" << "sitting" << 3;
    // The first a becomes e, and "ne" is swapped to "en": two edits, still near enough for the
    // colour suggestion in the table of typed values.
    QTest::newRow("swap and replace") << "magneta" << "Megenta" << 2;
}

void TestValues::distance()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, edits);
    QCOMPARE(Suggestions::distance(a, b), edits);
    // The order of the two words must not matter, so each row is measured both ways.
    QCOMPARE(Suggestions::distance(b, a), edits);
}

void TestValues::closest_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("known");
    QTest::addColumn<QStringList>("suggested");
    const QStringList colours = ValueCodes::items(ValueCodes::Colors);
    QTest::newRow("one slip") << "Yelow" << colours << QStringList{"Yellow"};
    // "Green" is one edit away. "LightGreen" is six away and is not added to it.
    QTest::newRow("the nearest only") << "Gren" << colours << QStringList{"Green"};
    QTest::newRow("too far") << "Purple" << colours << QStringList();
    // A beginning counts whatever is left to type: "LightBlue" is four letters longer and still
    // suggested.
    QTest::newRow("begun") << "Light" << colours
                           << QStringList{"LightBlue", "LightGreen", "LightCyan"};
    // All three known words are one edit from "17", yet a wrong number is no misspelling, so none
    // is offered.
    QTest::newRow("a number gets none") << "17" << QStringList{"1", "7", "170"} << QStringList();
    // An empty text begins every word and is only two edits from "on", so it needs a rule of its
    // own.
    QTest::newRow("nothing typed gets none") << "" << QStringList{"on", "off"} << QStringList();
    // "off" and "OFF" are the same word apart from case; the spelling that comes first in the list
    // is the one kept.
    QTest::newRow("a word twice counts once") << "of" << QStringList{"off", "OFF", "on"}
                                              << QStringList{"off", "on"};
    // Several colours begin with L, but a single letter is too little to go by.
    QTest::newRow("one letter begins nothing") << "L" << colours << QStringList();
}

void TestValues::closest()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, known);
    QFETCH(QStringList, suggested);
    QCOMPARE(Suggestions::closest(typed, known), suggested);
}

// Each name says which input fills the screen and which one sits in which
// corner, as the preview arranges that layout.
void TestValues::layoutNamesSayWhatTheyShow()
{
    QSet<QString> seen;
    // A name either stops after "full" or goes on with a complete inset part. The captures are the
    // full-screen input, the inset input, top or bottom, and left or right.
    const QRegularExpression full(QStringLiteral("^input(\\d)-full(?:$|-input(\\d)-inset-(top|bottom)-(left|right)$)"));
    for (int code = 0; code < ValueCodes::LayoutModeCount; ++code) {
        const QString name = QString::fromLatin1(ValueCodes::LayoutNames[code]);
        // Small letters and digits in words joined by single hyphens, so a name can be typed as
        // one argument without quoting.
        QVERIFY2(QRegularExpression(QStringLiteral("^[a-z0-9]+(-[a-z0-9]+)*$")).match(name).hasMatch(),
                 qPrintable(name));
        QVERIFY2(!seen.contains(name), qPrintable(name));
        seen << name;
        const QRegularExpressionMatch m = full.match(name);
        // Names of another form, such as "quad", are checked for spelling and uniqueness only.
        if (!m.hasMatch())
            continue;
        const LayoutGeometry::Arrangement windows = LayoutGeometry::arrangement(code);
        // Windows count from 0 here but from 1 in namedInput. A result of 0 means the layout names
        // no input for that window, which then shows its own number: window 2 shows input 3.
        auto inputOf = [code](int window) {
            const int named = LayoutGeometry::namedInput(code, window + 1);
            return named ? named : window + 1;
        };
        int fullInput = 0, insetInput = 0;
        QRect inset;
        for (int w = 0; w < LayoutGeometry::InputCount; ++w) {
            if (!windows[size_t(w)].shown)
                continue;
            // The full-screen window is known by its size, equal to the entire frame; any other
            // shown window counts as the inset.
            if (windows[size_t(w)].rect.size() == LayoutGeometry::FrameSize) {
                fullInput = inputOf(w);
            } else {
                // A second inset would overwrite the first unnoticed, so it fails here.
                QVERIFY2(!insetInput, qPrintable(name));
                insetInput = inputOf(w);
                inset = windows[size_t(w)].rect;
            }
        }
        QCOMPARE(fullInput, m.captured(1).toInt());
        QCOMPARE(insetInput, m.captured(2).toInt()); // 0 when the name has no inset
        if (insetInput) {
            // Comparing two truths checks both ways: an inset at the top edge must be named "top",
            // and one away from it must not be.
            QCOMPARE(inset.top() == 0, m.captured(3) == QLatin1String("top"));
            QCOMPARE(inset.left() == 0, m.captured(4) == QLatin1String("left"));
        }
    }
    QCOMPARE(seen.size(), ValueCodes::LayoutModeCount);
}

// Splits the printed list back into keys and layout lines, then compares each with the table it
// should come from.
void TestValues::keysListLayoutsInButtonOrder()
{
    const QStringList lines = keysText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList keys;
    QStringList layouts;
    QString under;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1Char(' '))) {
            // Indented lines belong to the key line last read, and only the key "layout" may have
            // them.
            QCOMPARE(under, QStringLiteral("layout"));
            layouts << line.trimmed();
            continue;
        }
        const int tab = line.indexOf(QLatin1Char('\t'));
        // Refuses a line without a tab (-1) as well as one with an empty key (0).
        QVERIFY2(tab > 0, qPrintable(line));
        under = line.left(tab);
        keys << under;
    }
    QStringList every;
    for (const CliEntry &e : cliEntries())
        every << e.key;
    QCOMPARE(keys, every);
    QStringList want;
    // The printed number is the code plus 1, the number the parser accepts: "quad" has code 0 and
    // is listed as 1.
    for (const int code : ValueCodes::LayoutButtonOrder)
        want << QStringLiteral("%1 = %2").arg(QLatin1String(ValueCodes::LayoutNames[code])).arg(code + 1);
    QCOMPARE(layouts, want);
    // The expected list is built from the same order table as the output may be, so a changed
    // table could pass unnoticed. These three fixed places pin the order itself.
    QCOMPARE(layouts.first(), QStringLiteral("input1-full = 16"));
    QCOMPARE(layouts.at(15), QStringLiteral("quad = 1"));
    QCOMPARE(layouts.last(), QStringLiteral("input4-full-input2-inset-top-right = 20"));
}

QTEST_MAIN(TestValues)
#include "tst_values.moc"

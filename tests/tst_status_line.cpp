// The status line alone, on a plain label: it shows each message in the
// language installed and follows a switch with the same message.

#include "language_switch.h"
#include "scan_addresses.h"
#include "status_line.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {
const QString English = QStringLiteral("1 device found");
const QString Chinese = QStringLiteral("找到 1 台设备");
const QString ChineseLocale = QStringLiteral("zh_CN");
} // namespace

class TestStatusLine : public QObject
{
    Q_OBJECT

private slots:
    void messageFollowsTheLanguage_data();
    void messageFollowsTheLanguage();
    void clearedLineStaysEmptyInBoth();
};

void TestStatusLine::messageFollowsTheLanguage_data()
{
    QTest::addColumn<bool>("englishFirst"); // the language when the message comes

    QTest::newRow("given in English") << true;
    QTest::newRow("given in Chinese") << false;
}

void TestStatusLine::messageFollowsTheLanguage()
{
    QFETCH(bool, englishFirst);
    const QString first = englishFirst ? QString() : ChineseLocale;
    const QString other = englishFirst ? ChineseLocale : QString();
    LanguageSwitch language;
    QLabel label;
    StatusLine line(&label);
    // The line words its message again when told the language changed.
    auto use = [&](const QString &locale) {
        QVERIFY(language.use(locale));
        line.retranslate();
    };
    use(first);

    line.show([] { return NetworkTexts::tr(NetworkTexts::OneFound); });
    QCOMPARE(label.text(), englishFirst ? English : Chinese);
    QCOMPARE(line.text(), label.text());

    use(other);
    QCOMPARE(label.text(), englishFirst ? Chinese : English);
    use(first);
    QCOMPARE(label.text(), englishFirst ? English : Chinese);

    // A newer message replaces the old one in every language.
    line.show([] { return NetworkTexts::tr(NetworkTexts::Scanning); });
    use(QString());
    QCOMPARE(label.text(), QStringLiteral("Scanning…"));
    use(ChineseLocale);
    QCOMPARE(label.text(), QStringLiteral("正在扫描…"));
}

void TestStatusLine::clearedLineStaysEmptyInBoth()
{
    LanguageSwitch language;
    QLabel label;
    StatusLine line(&label);
    line.show([] { return NetworkTexts::tr(NetworkTexts::OneFound); });
    line.clear();
    QCOMPARE(label.text(), QString());
    QVERIFY(language.use(ChineseLocale));
    line.retranslate();
    QCOMPARE(label.text(), QString());
}

QTEST_MAIN(TestStatusLine)
#include "tst_status_line.moc"

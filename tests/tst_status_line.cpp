// The status line alone, on a plain label: it shows each message in the
// language chosen and follows a switch with the same message.

#include "status_line.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {
const QString English = QStringLiteral("1 device found");
const QString Chinese = QStringLiteral("找到 1 台设备");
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
    QLabel label;
    StatusLine line(&label);
    line.setEnglish(englishFirst);

    line.show(English.toUtf8().constData(), Chinese.toUtf8().constData()); // the texts' UTF-8 form
    QCOMPARE(label.text(), englishFirst ? English : Chinese);
    QCOMPARE(line.text(), label.text());
    QCOMPARE(line.texts(), qMakePair(English, Chinese));

    line.setEnglish(!englishFirst);
    QCOMPARE(label.text(), englishFirst ? Chinese : English);
    line.setEnglish(englishFirst);
    QCOMPARE(label.text(), englishFirst ? English : Chinese);

    // A newer message replaces both languages.
    line.show(QStringLiteral("Scanning…"), QStringLiteral("正在扫描…"));
    line.setEnglish(true);
    QCOMPARE(label.text(), QStringLiteral("Scanning…"));
    line.setEnglish(false);
    QCOMPARE(label.text(), QStringLiteral("正在扫描…"));
}

void TestStatusLine::clearedLineStaysEmptyInBoth()
{
    QLabel label;
    StatusLine line(&label);
    line.show(English, Chinese);
    line.clear();
    QCOMPARE(label.text(), QString());
    line.setEnglish(false);
    QCOMPARE(label.text(), QString());
    QCOMPARE(line.texts(), qMakePair(QString(), QString()));
}

QTEST_MAIN(TestStatusLine)
#include "tst_status_line.moc"

// The settings file is the same file whichever Qt the program was built
// with: Qt 5 writes it as UTF-8 because it is told to, Qt 6 because it knows
// no other way. The fixture in tests/data was written by SettingsFile::write
// of the Qt 5 build from fixtureRecord() below; both builds must load it to
// that record and write it again byte for byte. Real files in a temporary
// directory.

#include "settings_file.h"
#include "settings_record.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using TestSupport::compareFileFields;
using TestSupport::readBytes;
using TestSupport::writeBytes;

const QString Fixture = QStringLiteral(SOURCE_DIR "/tests/data/settings_written_by_qt5.ini");

// A different value in every field; UMD texts with Latin-1 letters beyond
// ASCII (what the device carries), CJK (what a hand-edited file may hold)
// and characters the INI format has to escape.
SettingsRecord fixtureRecord()
{
    SettingsRecord r;
    r.outputFormat = 13;
    r.borderColor = 2;
    r.layoutMode = 17;
    r.borderEnable = 1;
    r.characterSize = 2;
    const QString texts[4] = {QString::fromUtf8("Caf\xc3\xa9 \xc3\x9f\xc3\x84\xc3\xb1"),
                              QString::fromUtf8("\xe6\x91\x84\xe5\x83\x8f\xe6\x9c\xba 2"),
                              QStringLiteral("a;b=c \"d\" \\e"), QStringLiteral("Cam 4")};
    for (int i = 0; i < 4; ++i) {
        const size_t n = size_t(i);
        r.umd[n] = UmdSettings{i % 2, (i + 2) % 3, 3 + i, 12 - i, texts[i]};
        r.meter[n] = MeterSettings{(i + 1) % 2, i % 2, 7 - i};
        r.status[n] = StatusSettings{i % 2, i % 3, 9 + i, 2 + i};
    }
    return r;
}

// Everything the file holds (the device name is not in it).



} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void fixtureIsUtf8();
    void fixtureLoadsToTheRecord();
    void writerMatchesTheFixture();
    void roundTrip_data();
    void roundTrip();
    void otherKeysKeepTheirText();
    void sourceDevice_data();
    void sourceDevice();
};

void TestSettingsFile::fixtureIsUtf8()
{
    // Not Latin-1 bytes, not %-escapes: the letters themselves in UTF-8.
    const QByteArray bytes = readBytes(Fixture);
    QVERIFY2(!bytes.isEmpty(), qPrintable(Fixture));
    QVERIFY(bytes.contains("Caf\xc3\xa9 \xc3\x9f\xc3\x84\xc3\xb1"));
    QVERIFY(bytes.contains("\xe6\x91\x84\xe5\x83\x8f\xe6\x9c\xba 2"));
}

void TestSettingsFile::fixtureLoadsToTheRecord()
{
    SettingsRecord loaded;
    QString error;
    QVERIFY2(SettingsFile::read(Fixture, &loaded, &error), qPrintable(error));
    compareFileFields(loaded, fixtureRecord());
}

void TestSettingsFile::writerMatchesTheFixture()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    QString error;
    QVERIFY2(SettingsFile::write(path, fixtureRecord(), &error), qPrintable(error));
    QCOMPARE(readBytes(path), readBytes(Fixture));
}

void TestSettingsFile::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("ASCII") << QStringLiteral("SDI 1");
    QTest::newRow("Latin-1") << QString::fromUtf8("\xc3\x80\xc3\xa9\xc3\xbf\xc2\xb5\xc2\xa0x");
    QTest::newRow("CJK") << QString::fromUtf8("\xe6\x91\x84\xe5\x83\x8f\xe6\x9c\xba");
    QTest::newRow("INI syntax") << QStringLiteral("[a];b=c#d");
    QTest::newRow("quotes and backslash") << QStringLiteral("\"x\" \\n \\");
    QTest::newRow("comma") << QStringLiteral("a,b,c");
    QTest::newRow("outer spaces") << QStringLiteral("  two  ");
    QTest::newRow("16 characters") << QString::fromUtf8("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9" "ABCDEFGHIJKL");
}

void TestSettingsFile::roundTrip()
{
    QFETCH(QString, text);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    for (size_t input = 0; input < 4; ++input) {
        SettingsRecord r = fixtureRecord();
        r.umd[input].text = text;
        QString error;
        QVERIFY2(SettingsFile::write(path, r, &error), qPrintable(error));
        SettingsRecord back;
        QVERIFY2(SettingsFile::read(path, &back, &error), qPrintable(error));
        compareFileFields(back, r);
    }
}

void TestSettingsFile::otherKeysKeepTheirText()
{
    // A key of another program, in UTF-8, survives a save untouched.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    const QByteArray foreign = "[Notes]\nOperator=Jos\xc3\xa9 \xe7\x8e\x8b\n";
    QVERIFY(writeBytes(path, foreign));
    QString error;
    QVERIFY2(SettingsFile::write(path, fixtureRecord(), &error), qPrintable(error));
    QVERIFY(readBytes(path).contains("Operator=Jos\xc3\xa9 \xe7\x8e\x8b\n"));
    SettingsRecord back;
    QVERIFY2(SettingsFile::read(path, &back, &error), qPrintable(error));
    compareFileFields(back, fixtureRecord());
}

void TestSettingsFile::sourceDevice_data()
{
    // The device a file came from, written and read back; loading counts
    // only the 53 settings. Written without one over a file that named a
    // device, the file names none.
    QTest::addColumn<bool>("named");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("saved"); // ISO 8601, empty: not known
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("dated") << true << "STUDIO_A" << "2026-12-16T10:20:00Z" << QByteArray("Saved=2026-12-16T10:20:00Z\n");
    QTest::newRow("undated") << true << "STUDIO_A" << "" << QByteArray("Name=STUDIO_A\n");
    QTest::newRow("name with comma and quotes") << true << "A, \"B\" ; C" << "2026-01-02T03:04:05Z"
                                                << QByteArray("[Device]\n");
    QTest::newRow("none, over a file that named one") << false << "" << "" << QByteArray();
}

void TestSettingsFile::sourceDevice()
{
    QFETCH(bool, named);
    QFETCH(QString, name);
    QFETCH(QString, saved);
    QFETCH(QByteArray, line);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    QVERIFY(writeBytes(path, "[Device]\nName=OLD\nAddress=10.9.9.9\nFirmware=Ver 0.0.0.1\nSaved=2020-01-01T00:00:00Z\n"));

    const SettingsFile::SourceDevice source{name, QStringLiteral("10.0.0.5"), QStringLiteral("Ver 1.2.3.4"),
                                            QDateTime::fromString(saved, Qt::ISODate)};
    QString error;
    QVERIFY2(SettingsFile::write(path, fixtureRecord(), &error, named ? &source : nullptr), qPrintable(error));
    const QByteArray bytes = readBytes(path);
    QVERIFY2(bytes.contains(line), bytes.constData());

    SettingsFile::LoadResult result;
    QVERIFY2(SettingsFile::load(path, nullptr, &result), qPrintable(result.error));
    QCOMPARE(result.fromFile, 53);
    QCOMPARE(result.completedKeys, QStringList());
    compareFileFields(result.record, fixtureRecord());
    QVERIFY(!bytes.contains("OLD"));
    QCOMPARE(bytes.contains("Saved="), !saved.isEmpty());
    if (!named) {
        QVERIFY(!bytes.contains("[Device]"));
        QVERIFY(!result.source);
        return;
    }
    QVERIFY(result.source);
    QCOMPARE(result.source->name, name);
    QCOMPARE(result.source->address, QStringLiteral("10.0.0.5"));
    QCOMPARE(result.source->firmware, QStringLiteral("Ver 1.2.3.4"));
    QCOMPARE(result.source->saved.isValid(), !saved.isEmpty());
    if (!saved.isEmpty())
        QCOMPARE(result.source->saved, QDateTime::fromString(saved, Qt::ISODate));
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settings_file.moc"

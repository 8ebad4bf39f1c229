// The catalogues and the language switch: every source text has a finished
// translation with the same %1, %2... in it, the built catalogue gives each
// of them, and switching the real window shows each text of the form in
// the language chosen, and back.

#include "form_texts.h"
#include "language_switch.h"
#include "pages_fixture.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

struct Message {
    QString context;
    QString source;
    QString comment;
    QString translation;
    QString type; // "unfinished", "obsolete", "vanished" or empty
};

QVector<Message> readCatalogue(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    QVector<Message> out;
    QString context;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            Message m;
            m.context = context;
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("source")) {
                    m.source = xml.readElementText();
                } else if (xml.name() == QLatin1String("comment")) {
                    m.comment = xml.readElementText();
                } else if (xml.name() == QLatin1String("translation")) {
                    m.type = xml.attributes().value(QLatin1String("type")).toString();
                    m.translation = xml.readElementText();
                } else {
                    xml.skipCurrentElement();
                }
            }
            out << m;
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return out;
}

// The %1, %2... of a text, sorted, once each.
QStringList placeholders(const QString &text)
{
    QStringList out;
    const QRegularExpression marker(QStringLiteral("%\\d"));
    for (auto it = marker.globalMatch(text); it.hasNext();) {
        const QString m = it.next().captured();
        if (!out.contains(m))
            out << m;
    }
    out.sort();
    return out;
}

QString textOf(const QWidget *widget)
{
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    return QStringLiteral("(neither button nor label)");
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void catalogueIsFinished_data();
    void catalogueIsFinished();
    void windowFollowsTheSwitch();
    void qtDialogsSpeakTheLanguage();
};

void TestTranslations::catalogueIsFinished_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("locale");
    const QDir folder(QStringLiteral(SOURCE_DIR "/resources/translations"));
    const QStringList files = folder.entryList({QStringLiteral("qx7316_*.ts")}, QDir::Files);
    QVERIFY(!files.isEmpty());
    for (const QString &name : files) {
        const QString locale = name.mid(7).chopped(3);
        QTest::newRow(qPrintable(locale)) << folder.filePath(name) << locale;
    }
}

void TestTranslations::catalogueIsFinished()
{
    QFETCH(QString, path);
    QFETCH(QString, locale);
    QString error;
    const QVector<Message> messages = readCatalogue(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!messages.isEmpty());

    LanguageSwitch language;
    QVERIFY(language.use(locale));
    QStringList wrong;
    for (const Message &m : messages) {
        const QString where = m.context + QStringLiteral(": \"") + m.source + QLatin1Char('"');
        if (!m.type.isEmpty() || m.translation.isEmpty())
            wrong << where + QStringLiteral(" is not translated (") + m.type + QLatin1Char(')');
        else if (placeholders(m.source) != placeholders(m.translation))
            wrong << where + QStringLiteral(" and its translation name different values");
        else if (QCoreApplication::translate(m.context.toUtf8().constData(), m.source.toUtf8().constData(),
                                             m.comment.isEmpty() ? nullptr : m.comment.toUtf8().constData())
                 != m.translation)
            wrong << where + QStringLiteral(" is not in the built catalogue as written");
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

void TestTranslations::windowFollowsTheSwitch()
{
    Pages::SimBench bench;
    Vanto_Widget &w = bench.w;
    auto *list = w.findChild<QComboBox *>(QStringLiteral("comboBox_language"));
    QVERIFY(list);
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->itemText(0), QStringLiteral("English"));
    QCOMPARE(list->itemText(1), QStringLiteral("中文"));

    for (const int index : {1, 0, 1, 0}) {
        list->setCurrentIndex(index);
        for (const FormTexts::WidgetText &t : FormTexts::Texts) {
            const auto *widget = w.findChild<QWidget *>(QLatin1String(t.objectName));
            QVERIFY2(widget, t.objectName);
            QCOMPARE(textOf(widget), QString::fromUtf8(index == 1 ? t.chinese : t.english));
        }
    }
    // Texts that are the device's, not the program's, stay as they are.
    QCOMPARE(w.windowTitle(), QStringLiteral("QX5862"));
}

void TestTranslations::qtDialogsSpeakTheLanguage()
{
    LanguageSwitch language;
    QVERIFY(language.use(QStringLiteral("zh_CN")));
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    QVERIFY(language.use(QString()));
    QDialogButtonBox english(QDialogButtonBox::Cancel);
    QCOMPARE(english.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"

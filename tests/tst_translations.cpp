// The catalogues and the language switch: every source text has a finished
// translation with the same %1, %2... in it, the built catalogue gives each
// of them, switching the real window shows each text of the form in the
// language chosen, and back, and the actions ask and end in the language
// installed and follow a switch.

#include "action_bench.h"
#include "form_texts.h"
#include "language_switch.h"
#include "pages_fixture.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

// One message element of a catalogue, with the context it stands under.
struct Message {
    QString context;
    QString source;
    QString comment;
    QString translation;
    QString type; // "unfinished", "obsolete", "vanished" or empty
};

// Returns the messages in file order, obsolete ones included. `error` is written only on failure,
// so the caller passes an empty string and tests that; after a parse error the messages read so
// far are still returned.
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
            // A context's name comes before its messages in the file, so it holds for each message
            // until the next name is read.
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            Message m;
            m.context = context;
            // Ends at the message's closing tag. That works because each branch consumes its child
            // element completely; unknown children are skipped for the same reason.
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("source")) {
                    m.source = xml.readElementText();
                } else if (xml.name() == QLatin1String("comment")) {
                    m.comment = xml.readElementText();
                } else if (xml.name() == QLatin1String("translation")) {
                    // The attribute has to be fetched first, because reading the text moves the
                    // reader past the opening tag.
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
    // Takes one digit only, so "%12" would count as %1.
    const QRegularExpression marker(QStringLiteral("%\\d"));
    for (auto it = marker.globalMatch(text); it.hasNext();) {
        const QString m = it.next().captured();
        if (!out.contains(m))
            out << m;
    }
    // A translation may put the values in another order: "%2 of %1" gives the same list as "%1 of
    // %2".
    out.sort();
    return out;
}

QString textOf(const QWidget *widget)
{
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    // Returned instead of an empty string, so that a widget of another kind shows up by this text
    // in the failed comparison.
    return QStringLiteral("(neither button nor label)");
}

// An action as the user meets it in Chinese: what it asks, how it ends,
// and the same line once English is chosen. FILE stands for the settings
// file's path.
struct ActionWords {
    std::function<void(Actions::ActionBench &, const QString &file)> press; // prepares what it needs, presses
    // The button's object name, not its label, since the label changes with the language.
    const char *answer;   // the button clicked on its question; null when none asks
    const char *question; // Chinese; the question about replacing a file where none asks
    const char *chinese;  // the closing line
    const char *english;
};

// Only fills in the fields; the action reads them when applyNetwork() is called.
void networkFields(Actions::ActionBench &b, const char *address, const char *mask, const char *gateway)
{
    b.address.setText(QLatin1String(address));
    b.mask.setText(QLatin1String(mask));
    b.gateway.setText(QLatin1String(gateway));
}

} // namespace

Q_DECLARE_METATYPE(ActionWords)

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void catalogueIsFinished_data();
    void catalogueIsFinished();
    void windowFollowsTheSwitch();
    void qtDialogsSpeakTheLanguage();
    void actionsSpeakTheLanguage_data();
    void actionsSpeakTheLanguage();
};

void TestTranslations::catalogueIsFinished_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("locale");
    const QDir folder(QStringLiteral(SOURCE_DIR "/resources/translations"));
    const QStringList files = folder.entryList({QStringLiteral("qx7316_*.ts")}, QDir::Files);
    // Without this check a wrong folder would give no rows, and no catalogue would be tested.
    QVERIFY(!files.isEmpty());
    for (const QString &name : files) {
        // "qx7316_zh_CN.ts" loses its first 7 characters and its last 3, which leaves "zh_CN". A
        // new catalogue in the folder gets its own row without a change here.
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

    // Must live through the loop below, which asks the application for translations while this
    // language is installed.
    LanguageSwitch language;
    QVERIFY(language.use(locale));
    // Collects every bad message before failing, so one run lists them all.
    QStringList wrong;
    // The tests go from the file to the built catalogue, and a message is listed for the first one
    // it fails. The lookup passes a null comment where the file has none, because the comment is
    // part of the key.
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

    // Starts with Chinese because choosing the index already shown would not count as a change.
    // The second round shows that switching works again after a return to English.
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

// Covers texts that come from Qt's own translations. Each box is built after its switch, so this
// is about new dialogs, not about ones already open.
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

void TestTranslations::actionsSpeakTheLanguage_data()
{
    using Actions::ActionBench;
    QTest::addColumn<ActionWords>("words");
    QTest::newRow("Load Defaults") << ActionWords{
        [](ActionBench &b, const QString &) { b.whole->loadDefaults(); }, "button_yes",
        "将 DESK (127.0.0.2) 恢复为出厂设置？\n\n设备上所有页面的设置都会立即改变。",
        "已将出厂设置加载到 DESK (127.0.0.2)", "Defaults loaded to DESK (127.0.0.2)"};
    QTest::newRow("Save to Custom") << ActionWords{
        [](ActionBench &b, const QString &) { b.whole->saveToCustom(2); }, "button_yes",
        "用设备当前的设置覆盖 DESK (127.0.0.2) 上的预设 Custom2？", "已保存到 DESK (127.0.0.2) 的 Custom2",
        "Saved to Custom2 on DESK (127.0.0.2)"};
    QTest::newRow("Save to Custom, cancelled") << ActionWords{
        [](ActionBench &b, const QString &) { b.whole->saveToCustom(1); }, "button_cancel",
        "用设备当前的设置覆盖 DESK (127.0.0.2) 上的预设 Custom1？",
        "已取消保存到 Custom1：未向 DESK (127.0.0.2) 发送任何内容",
        "Save to Custom1 cancelled: nothing was sent to DESK (127.0.0.2)"};
    QTest::newRow("network change, cancelled") << ActionWords{
        [](ActionBench &b, const QString &) {
            // The gateway lies in 10.0.0.x like the address, so the input passes the checks and
            // the question is reached.
            networkFields(b, "10.0.0.5", "255.255.255.0", "10.0.0.1");
            b.whole->applyNetwork();
        },
        "button_cancel",
        "修改 DESK (127.0.0.2) 的网络设置？\n\nIP地址：127.0.0.2 → 10.0.0.5\n子网掩码：255.255.255.0\n网关：10.0.0.1\n\n"
        "设备之后只在新地址上应答。",
        "已取消网络设置修改：未向 DESK (127.0.0.2) 发送任何内容",
        "Network change cancelled: nothing was sent to DESK (127.0.0.2)"};
    QTest::newRow("network change, not an address") << ActionWords{
        [](ActionBench &b, const QString &) {
            // The mask has three numbers instead of four, so the action ends before any question
            // is asked.
            networkFields(b, "10.0.0.5", "255.255.0", "10.0.0.1");
            b.whole->applyNetwork();
        },
        nullptr, nullptr, "未发送：子网掩码必须是四个0-255的数字，例如 192.168.1.20。",
        "Not sent: the subnet mask must be four numbers 0-255, like 192.168.1.20."};
    QTest::newRow("network change, refused") << ActionWords{
        [](ActionBench &b, const QString &) {
            networkFields(b, "10.0.0.5", "255.255.255.0", "10.0.1.1");
            b.whole->applyNetwork();
        },
        nullptr, nullptr, "未发送：网关必须在设备的子网内，没有网关时填 0.0.0.0",
        "Not sent: the gateway must be in the device's subnet, or 0.0.0.0 for none"};
    // Has a question but no answer button: the question about replacing the file is kept by the
    // FileChoice object, and there is no message box to click.
    QTest::newRow("Save Settings over a file") << ActionWords{
        [](ActionBench &b, const QString &file) {
            // The file has to exist beforehand, or there would be nothing to replace. A failed
            // check leaves only this lambda, so the test looks for failures after the press.
            QVERIFY(TestSupport::writeBytes(file, ""));
            b.files->save();
        },
        nullptr, "FILE 已存在。\n\n是否替换？", "设置已保存到 FILE", "Settings saved to FILE"};
    QTest::newRow("Load Settings") << ActionWords{
        [](ActionBench &b, const QString &file) {
            // The file's value 4 appears as (5) in the question, one higher. One setting loaded
            // and 52 kept make up the 53.
            QVERIFY(TestSupport::writeBytes(file, "[Page_Scale]\nOutput_Layouts=4\n"));
            b.files->load();
        },
        "button_yes",
        "将 FILE 加载到 DESK (127.0.0.2)？\n\n有 1 项设置与设备当前的不同：\n"
        "输出 › 画面布局: quad (1) → input1-right-three-left (5)",
        "已从 FILE 加载 1/53 项设置到 DESK (127.0.0.2)（52 项保持设备当前的值）",
        "Loaded 1 of 53 settings from FILE to DESK (127.0.0.2) (52 kept as the device has them)"};
}

void TestTranslations::actionsSpeakTheLanguage()
{
    using namespace Pages;
    QFETCH(ActionWords, words);
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    // The messages show the absolute path, so FILE has to be replaced by the same form.
    const QString path = QFileInfo(dir.file(QStringLiteral("settings.ini"))).absoluteFilePath();
    const auto filled = [&path](const char *text) {
        return QString::fromUtf8(text).replace(QLatin1String("FILE"), path);
    };
    Actions::ActionBench b;
    QVERIFY(b.start());
    // Supplies the path for the file actions and has to exist before the press.
    FileChoice file(path);
    QVERIFY(b.language.use(QStringLiteral("zh_CN")));

    words.press(b, path);
    // A check that fails inside the press leaves only that function; without this the test would
    // go on to wait for a question that may not come.
    if (QTest::currentTestFailed())
        return;
    if (words.answer) {
        // The question may open some time after the press, so the test waits for it before reading
        // its texts.
        QVERIFY(waitFor([] { return Actions::openQuestion() != nullptr; }));
        QMessageBox *box = Actions::openQuestion();
        QCOMPARE(box->windowTitle(), QStringLiteral("请确认"));
        QCOMPARE(box->findChild<QPushButton *>(QStringLiteral("button_yes"))->text(), QStringLiteral("是"));
        QCOMPARE(box->findChild<QPushButton *>(QStringLiteral("button_cancel"))->text(), QStringLiteral("取消"));
        QCOMPARE(box->text(), filled(words.question));
        box->findChild<QPushButton *>(QLatin1String(words.answer))->click();
    }
    // The closing line is final only once the action has ended, after the answer where there is
    // one.
    QVERIFY(b.waitEnded());
    if (!words.answer && words.question)
        QCOMPARE(file.replaceQuestion, filled(words.question));
    QCOMPARE(b.status.text(), filled(words.chinese));

    // The line stays the same news in the language chosen next.
    QVERIFY(b.language.use(QString()));
    // The status line words its message again only when told to, so the switch alone would leave
    // the Chinese text standing.
    b.status.retranslate();
    QCOMPARE(b.status.text(), filled(words.english));
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"

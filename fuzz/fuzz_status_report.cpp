// The status-report decode and its application to the real window: any
// frame either is refused or fills every list with the reported code (no
// selection for a code the list lacks) and the text fields with the reported
// texts, as far as the fields hold them.

#include "fuzz_support.h"
#include "settings_record.h"
#include "value_codes.h"
#include "vanto_widget.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// Built once and kept for the whole run, so the widgets still hold the previous input's values
// when a new frame arrives. A list the window fails to update can therefore show up as a mismatch.
Vanto_Widget *window;

QComboBox *list(const QString &name)
{
    // findChild matches both type and object name and returns null otherwise, so a renamed or
    // retyped widget stops the run here instead of being dereferenced.
    auto *box = window->findChild<QComboBox *>(name);
    FUZZ_CHECK(box);
    return box;
}

QLineEdit *edit(const QString &name)
{
    auto *field = window->findChild<QLineEdit *>(name);
    FUZZ_CHECK(field);
    return field;
}

// A code the list has selects that item; any other leaves it without one.
void expectIndex(const QString &name, int code)
{
    QComboBox *box = list(name);
    // With four items, code 3 expects index 3, while 4 or -1 expects -1, the index Qt gives a box
    // without a selection.
    const int expected = code >= 0 && code < box->count() ? code : -1;
    // FUZZ_CHECK prints only the text of its condition, so the list's name and both numbers are
    // written out before it aborts.
    if (box->currentIndex() != expected)
        std::fprintf(stderr, "%s: index %d, code %d\n", qPrintable(name), box->currentIndex(), code);
    FUZZ_CHECK(box->currentIndex() == expected);
}

QString perInput(const char *pattern, int input)
{
    // Inputs count from 0 here but from 1 in the widget names: input 0 gives the name ending in
    // _1.
    return QString::fromLatin1(pattern).arg(input + 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startApplication(true);
    // Must follow startApplication(true), since Qt aborts when a widget is created before the
    // QApplication.
    window = new Vanto_Widget;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray frame(reinterpret_cast<const char *>(data), int(size));
    const std::optional<StatusReport> report = StatusReport::fromFrame(frame);
    if (!report) {
        // Being too short is the only accepted reason for a refusal; a longer frame that fails to
        // decode stops the run.
        FUZZ_CHECK(frame.size() < StatusReport::MinFrameSize);
    } else {
        // What the decode keeps must be what the frame says.
        FUZZ_CHECK(report->firmware[0] == quint8(frame.at(18)) && report->firmware[1] == quint8(frame.at(19)));
        FUZZ_CHECK(report->record.outputFormat == quint8(frame.at(20)));
        // The byte counts from 1: 1 becomes index 0, and 0 becomes -1, which expectIndex below
        // takes as no selection.
        FUZZ_CHECK(report->audioSource == int(quint8(frame.at(255))) - 1);
        FUZZ_CHECK(report->record.deviceName.size() <= SettingsRecord::NameSize);
        for (const UmdSettings &u : report->record.umd)
            FUZZ_CHECK(u.text.size() <= ValueCodes::UmdTextMaxChars);
    }

    // The direct connection runs the slot before invokeMethod returns, so the widgets can be read
    // right after. A slot name or argument type that no longer matches makes it return false.
    // Refused frames are passed in too, so the window's own handling of them is exercised.
    FUZZ_CHECK(QMetaObject::invokeMethod(window, "reading_device_information", Qt::DirectConnection,
                                         Q_ARG(QByteArray, frame)));
    if (!report)
        return 0;

    const SettingsRecord &r = report->record;
    expectIndex(QStringLiteral("comboBox_page2_output_format"), r.outputFormat);
    expectIndex(QStringLiteral("comboBox_page2_border_color"), r.borderColor);
    expectIndex(QStringLiteral("comboBox_page2_border_enable"), r.borderEnable);
    expectIndex(QStringLiteral("comboBox_page6_character_size"), r.characterSize);
    expectIndex(QStringLiteral("comboBox_page2_switch_source"), report->audioSource);
    for (int i = 0; i < 4; ++i) {
        const UmdSettings &u = r.umd[size_t(i)];
        const MeterSettings &m = r.meter[size_t(i)];
        const StatusSettings &s = r.status[size_t(i)];
        // Codes are compared with list indexes as they stand, except the meter position, which
        // meterPositionFromReport first converts.
        const struct {
            const char *pattern;
            int code;
        } lists[] = {
            {"comboBox_page3_umd_enable_%1", u.enable},
            {"comboBox_page3_position_%1", u.position},
            {"comboBox_page3_text_color_%1", u.textColor},
            {"comboBox_page3_background_color_%1", u.backgroundColor},
            {"comboBox_page4_meter_enable_%1", m.enable},
            {"comboBox_page4_position_%1", ValueCodes::meterPositionFromReport(quint8(m.position))},
            {"comboBox_page4_channel_%1", m.channel},
            {"comboBox_page5_status_enable_%1", s.enable},
            {"comboBox_page5_position_%1", s.position},
            {"comboBox_page5_text_color_%1", s.textColor},
            {"comboBox_page5_background_color_%1", s.backgroundColor},
        };
        for (const auto &l : lists)
            expectIndex(perInput(l.pattern, i), l.code);
        // A text over 16 characters must show up cut to its first 16.
        FUZZ_CHECK(edit(perInput("lineEdit_page3_content_%1", i))->text() == u.text.left(16));
    }

    FUZZ_CHECK(edit(QStringLiteral("lineEdit_page1_firmware_version"))->text() == report->firmwareText());
    const QString name = ValueCodes::displayName(r.deviceName);
    QLineEdit *nameField = edit(QStringLiteral("lineEdit_page1_custom_name"));
    FUZZ_CHECK(nameField->text() == name.left(nameField->maxLength()));
    // The format list was checked above, so it serves as the reference here. Without a selection,
    // a list that is not editable gives an empty text, and the status field must then be empty
    // too.
    QComboBox *format = list(QStringLiteral("comboBox_page2_output_format"));
    FUZZ_CHECK(edit(QStringLiteral("lineEdit_page1_output_status"))->text() == format->currentText());
    return 0;
}

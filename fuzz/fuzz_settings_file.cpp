// A settings file with arbitrary content, read the way the window's Load
// Settings and qx7316ctl's restore read it: SettingsFile::load, which checks
// the raw lines before QSettings sees them, then every value in the real
// window's widgets, found by name (the layout through the window's layout
// selection). Pressing the real button would cost a file dialog and a
// question per input, so the values go into the widgets here.

#include "fuzz_support.h"
#include "device_settings.h"
#include "settings_file.h"
#include "vanto_widget.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

namespace {

Vanto_Widget *window;
std::unique_ptr<QTemporaryDir> folder; // removed with its files at exit

// One key of the file and the widget it belongs to; no widget for the layout.
struct Key {
    QString key;
    QString widget;
    bool text;
};

QVector<Key> fileKeys()
{
    QVector<Key> keys{
        {QStringLiteral("Page_Scale/Output_Format"), QStringLiteral("comboBox_page2_output_format"), false},
        {QStringLiteral("Page_Scale/Border_Color"), QStringLiteral("comboBox_page2_border_color"), false},
        {QStringLiteral("Page_Scale/Output_Layouts"), QString(), false},
        {QStringLiteral("Page_Scale/Border_Enable"), QStringLiteral("comboBox_page2_border_enable"), false},
        {QStringLiteral("Page_Scale/Character_Size"), QStringLiteral("comboBox_page6_character_size"), false},
    };
    const struct {
        const char *key;
        const char *widget;
        bool text;
    } perInput[] = {
        {"Page_Overlay/Umd_Enable_Line_%1", "comboBox_page3_umd_enable_%1", false},
        {"Page_Overlay/Umd_Postion_Line_%1", "comboBox_page3_position_%1", false},
        {"Page_Overlay/Umd_Text_Color_Line_%1", "comboBox_page3_text_color_%1", false},
        {"Page_Overlay/Umd_Back_Color_Line_%1", "comboBox_page3_background_color_%1", false},
        {"Page_Overlay/Umd_Char_Line_%1", "lineEdit_page3_content_%1", true},
        {"Page_Audio/Audio_Enable_Line_%1", "comboBox_page4_meter_enable_%1", false},
        {"Page_Audio/Audio_Postion_Line_%1", "comboBox_page4_position_%1", false},
        {"Page_Audio/Audio_In_Ch_Line_%1", "comboBox_page4_channel_%1", false},
        {"Page_Input/Input_Enable_Line_%1", "comboBox_page5_status_enable_%1", false},
        {"Page_Input/Input_Postion_Line_%1", "comboBox_page5_position_%1", false},
        {"Page_Input/Input_Text_Color_Line_%1", "comboBox_page5_text_color_%1", false},
        {"Page_Input/Input_Back_Color_Line_%1", "comboBox_page5_background_color_%1", false},
    };
    for (const auto &k : perInput)
        for (int n = 1; n <= 4; ++n)
            keys << Key{QString::fromLatin1(k.key).arg(n), QString::fromLatin1(k.widget).arg(n), k.text};
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startApplication(true);
    window = new Vanto_Widget;
    folder = std::make_unique<QTemporaryDir>();
    FUZZ_CHECK(folder->isValid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A new name per input: QSettings caches a file by name and might not
    // notice a rewrite within the same second.
    static quint64 serial = 0;
    const QString path = folder->filePath(QStringLiteral("userSettings_%1.ini").arg(++serial));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }

    static const QVector<Key> keys = fileKeys();
    // Keys the file lacks come from a device's settings, as in the programs.
    static const SettingsRecord device = DeviceSettings::defaultsRecord();
    SettingsFile::LoadResult loaded;
    if (SettingsFile::load(path, &device, &loaded)) {
        static const QVector<DeviceSettings::FileEntry> entries = DeviceSettings::fileEntries();
        FUZZ_CHECK(entries.size() == keys.size());
        for (const DeviceSettings::FileEntry &entry : entries) {
            const auto k = std::find_if(keys.cbegin(), keys.cend(), [&entry](const Key &key) { return key.key == entry.key; });
            FUZZ_CHECK(k != keys.cend());
            const DeviceSettings::Value value = entry.get(loaded.record);
            if (k->widget.isEmpty()) {
                FUZZ_CHECK(QMetaObject::invokeMethod(window, "btnGrpMode_clicked", Qt::DirectConnection,
                                                     Q_ARG(uint8_t, uint8_t(value.index & 0xFF))));
            } else if (k->text) {
                auto *field = window->findChild<QLineEdit *>(k->widget);
                FUZZ_CHECK(field);
                FUZZ_CHECK(value.text.size() <= 16); // longer texts are cut on load
                field->setText(value.text);
                FUZZ_CHECK(field->text() == value.text);
            } else {
                auto *box = window->findChild<QComboBox *>(k->widget);
                FUZZ_CHECK(box);
                // Every value loaded is one its list has.
                FUZZ_CHECK(value.index >= 0 && value.index < box->count());
                box->setCurrentIndex(value.index);
            }
        }
    } else {
        FUZZ_CHECK(!loaded.error.isEmpty());
    }
    QFile::remove(path);
    return 0;
}

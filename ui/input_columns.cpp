#include "vanto_widget.h"
#include "ui_vanto_widget.h"

#include "languages.h"
#include "value_codes.h"

#include <QLineEdit>

using DeviceSettings::Value;

namespace {

template <size_t N>
QStringList chinese(const char *const (&texts)[N])
{
    return ValueCodes::items(texts);
}

} // namespace

// In the order the language switch keeps the lists and the pages show them.
const QVector<Vanto_Widget::ColumnUi> &Vanto_Widget::column_table()
{
    using P = QuadPreview::Colour;
    static const QVector<ColumnUi> table = {
        {Column::UmdEnable, &InputRow::umdEnable, nullptr, true, P::None, chinese(Languages::OnOffZh)},
        {Column::UmdPosition, &InputRow::umdPosition, nullptr, false, P::None, chinese(Languages::ThreePositionsZh)},
        {Column::UmdTextColor, &InputRow::umdTextColor, nullptr, false, P::UmdText, chinese(Languages::ColorsZh)},
        {Column::UmdBackgroundColor, &InputRow::umdBackgroundColor, nullptr, false, P::UmdBackground,
         chinese(Languages::ColorsZh)},
        {Column::UmdText, nullptr, &InputRow::umdText, false, P::None, {}},
        {Column::MeterEnable, &InputRow::meterEnable, nullptr, true, P::None, chinese(Languages::OnOffZh)},
        {Column::MeterPosition, &InputRow::meterPosition, nullptr, false, P::None, chinese(Languages::TwoPositionsZh)},
        {Column::MeterChannel, &InputRow::meterChannel, nullptr, false, P::None, chinese(Languages::ChannelsZh)},
        {Column::StatusEnable, &InputRow::statusEnable, nullptr, true, P::None, chinese(Languages::OnOffZh)},
        {Column::StatusPosition, &InputRow::statusPosition, nullptr, false, P::None,
         chinese(Languages::ThreePositionsZh)},
        {Column::StatusTextColor, &InputRow::statusTextColor, nullptr, false, P::StatusText,
         chinese(Languages::ColorsZh)},
        {Column::StatusBackgroundColor, &InputRow::statusBackgroundColor, nullptr, false, P::StatusBackground,
         chinese(Languages::ColorsZh)},
    };
    return table;
}

const Vanto_Widget::ColumnUi &Vanto_Widget::column_ui(Column id)
{
    for (const ColumnUi &c : column_table())
        if (c.id == id)
            return c;
    Q_UNREACHABLE();
}

Value Vanto_Widget::column_value(const ColumnUi &c, int input) const
{
    const InputRow &row = rows[size_t(input)];
    if (c.list)
        return Value{(row.*c.list)->currentIndex(), QString()};
    return Value{0, (row.*c.text)->text()};
}

void Vanto_Widget::put_column(const ColumnUi &c, int input, const Value &value)
{
    const InputRow &row = rows[size_t(input)];
    // A report leaves alone what the user is in the middle of changing.
    QWidget *widget = c.list ? static_cast<QWidget *>(row.*c.list) : static_cast<QWidget *>(row.*c.text);
    if (applying_report && user_is_editing(widget))
        return;
    if (c.list) {
        (row.*c.list)->setCurrentIndex(value.index);
        return;
    }
    QLineEdit *edit = row.*c.text;
    // A text the device reports only in part stays as sent while the
    // device's report agrees with it.
    if (applying_report && !ValueCodes::readsBack(edit->text())
        && ValueCodes::reportedUmdText(edit->text()) == value.text)
        return;
    show_text(edit, value.text);
}

// A line edit takes a text only when it shows another one or the user has
// edited it (setText also clears the edited flag); setting the same text
// again costs a relayout of the field on every report.
void Vanto_Widget::show_text(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text || edit->isModified())
        edit->setText(text);
}

QComboBox *Vanto_Widget::global_list(DeviceSettings::GlobalId id) const
{
    using G = DeviceSettings::GlobalId;
    switch (id) {
    case G::OutputFormat: return ui->comboBox_page2_output_format;
    case G::BorderColor: return ui->comboBox_page2_border_color;
    case G::BorderEnable: return ui->comboBox_page2_border_enable;
    case G::CharacterSize: return ui->comboBox_page6_character_size;
    case G::AudioSource: return ui->comboBox_page2_switch_source;
    case G::Layout:
    case G::Name: break;
    }
    return nullptr;
}

// Loaded defaults and a loaded settings file go into the widgets in the
// file's order, the custom name after the output settings. The change
// handlers run as for a user's change; the loading guard keeps them quiet.
void Vanto_Widget::put_settings(const SettingsRecord &record)
{
    bool nameShown = false;
    for (const DeviceSettings::FileEntry &entry : DeviceSettings::fileEntries()) {
        const Value value = entry.get(record);
        if (entry.column) {
            if (!nameShown) {
                ui->lineEdit_page1_custom_name->setText(QStringLiteral("QUAD SPLIT"));
                nameShown = true;
            }
            put_column(column_ui(entry.column->id), entry.input, value);
        } else if (QComboBox *list = global_list(entry.global->id)) {
            list->setCurrentIndex(value.index);
        } else {
            btnGrpMode_clicked(uint8_t(value.index & 0xFF));
        }
    }
    show_umd_captions();
}

// What the pages show, as one record (the layout is the mode buttons').
SettingsRecord Vanto_Widget::record_from_widgets() const
{
    SettingsRecord r;
    for (const DeviceSettings::GlobalSetting &g : DeviceSettings::globalSettings()) {
        if (!g.field)
            continue;
        const QComboBox *list = global_list(g.id);
        r.*g.field = list ? list->currentIndex() : layout_mode;
    }
    for (int i = 0; i < ValueCodes::InputCount; ++i)
        for (const ColumnUi &c : column_table())
            DeviceSettings::column(c.id).set(r, i, column_value(c, i));
    return r;
}

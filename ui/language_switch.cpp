#include "vanto_widget.h"
#include "ui_vanto_widget.h"

#include "languages.h"
#include "value_codes.h"

#include <QAbstractButton>
#include <QScopedValueRollback>

using ValueCodes::items;

namespace {

template <size_t N>
QStringList pick(bool english, const char *const (&en)[N], const char *const (&zh)[N])
{
    return english ? items(en) : items(zh);
}

} // namespace

void Vanto_Widget::fill_output_lists(bool en)
{
    ui->comboBox_page2_border_enable->clear();
    ui->comboBox_page2_border_color->clear();
    ui->comboBox_page2_border_enable->addItems(pick(en, ValueCodes::OnOff, Languages::OnOffZh));
    ui->comboBox_page2_border_color->addItems(pick(en, ValueCodes::BorderColors, Languages::BorderColorsZh));
}

void Vanto_Widget::refill_columns(const QVector<QPair<QComboBox *InputRow::*, QStringList>> &columns)
{
    for (const auto &column : columns)
        for (const InputRow &r : rows)
            (r.*column.first)->clear();
    for (const auto &column : columns)
        for (const InputRow &r : rows)
            (r.*column.first)->addItems(column.second);
}

void Vanto_Widget::fill_overlay_lists(DeviceSettings::Overlay overlay, bool en)
{
    QVector<QPair<QComboBox *InputRow::*, QStringList>> columns;
    for (const ColumnUi &c : column_table()) {
        const DeviceSettings::InputColumn &link = DeviceSettings::column(c.id);
        if (c.list && link.overlay == overlay)
            columns.append({c.list, en ? link.domain.itemTexts() : c.chinese});
    }
    refill_columns(columns);
}

void Vanto_Widget::fill_function_lists(bool en)
{
    ui->comboBox_page6_character_size->clear();
    ui->comboBox_page6_setting->clear();
    ui->comboBox_page6_character_size->addItems(pick(en, ValueCodes::CharacterSizes, Languages::CharacterSizesZh));
    ui->comboBox_page6_setting->addItems(pick(en, ValueCodes::ApplyModes, Languages::ApplyModesZh));
}

QVector<QComboBox *> Vanto_Widget::language_kept_boxes() const
{
    QVector<QComboBox *> boxes{ui->comboBox_page2_border_enable, ui->comboBox_page2_border_color};
    for (const ColumnUi &c : column_table())
        if (c.list)
            for (const InputRow &r : rows)
                boxes << r.*c.list;
    boxes << ui->comboBox_page6_character_size << ui->comboBox_page6_setting;
    return boxes;
}

void Vanto_Widget::on_comboBox_language_currentIndexChanged(int index)
{
    const QScopedValueRollback<bool> guard(switching_language, true);
    const QVector<QComboBox *> boxes = language_kept_boxes();
    QVector<int> kept;
    for (QComboBox *box : boxes)
        kept << box->currentIndex();

    if (index == 0 || index == 1) {
        const bool en = index == 0;
        for (const Languages::WidgetText &t : Languages::Texts) {
            const QString text = QString::fromUtf8(en ? t.english : t.chinese);
            QWidget *widget = findChild<QWidget *>(QLatin1String(t.objectName));
            if (auto *button = qobject_cast<QAbstractButton *>(widget))
                button->setText(text);
            else if (auto *label = qobject_cast<QLabel *>(widget))
                label->setText(text);
        }
        fill_output_lists(en);
        for (const auto overlay : {DeviceSettings::Overlay::Umd, DeviceSettings::Overlay::Meter,
                                   DeviceSettings::Overlay::Status})
            fill_overlay_lists(overlay, en);
        fill_function_lists(en);
        name_mode_buttons(en);
        ui->label_message->setText(en ? message_texts.first : message_texts.second);
    }
    refresh_device_items();

    for (int i = 0; i < boxes.size(); ++i)
        boxes[i]->setCurrentIndex(kept[i]);
}

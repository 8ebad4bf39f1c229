#include "vanto_widget.h"
#include "ui_vanto_widget.h"

#include "languages.h"
#include "value_codes.h"

#include <QAbstractButton>

using ValueCodes::items;

namespace {

template <size_t N>
QStringList pick(bool english, const char *const (&en)[N], const char *const (&zh)[N])
{
    return english ? items(en) : items(zh);
}

void refill(std::initializer_list<QComboBox *> boxes, const QStringList &list)
{
    for (QComboBox *box : boxes)
        box->addItems(list);
}

} // namespace

void Vanto_Widget::fill_output_lists(bool en)
{
    ui->comboBox_page2_border_enable->clear();
    ui->comboBox_page2_border_color->clear();
    ui->comboBox_page2_border_enable->addItems(pick(en, ValueCodes::OnOff, Languages::OnOffZh));
    ui->comboBox_page2_border_color->addItems(pick(en, ValueCodes::BorderColors, Languages::BorderColorsZh));
}

void Vanto_Widget::fill_umd_lists(bool en)
{
    for (const InputRow &r : rows)
        for (QComboBox *box : {r.umdEnable, r.umdPosition, r.umdTextColor, r.umdBackgroundColor})
            box->clear();
    const QStringList onOff = pick(en, ValueCodes::OnOff, Languages::OnOffZh);
    const QStringList positions = pick(en, ValueCodes::ThreePositions, Languages::ThreePositionsZh);
    const QStringList colors = pick(en, ValueCodes::Colors, Languages::ColorsZh);
    refill({rows[0].umdEnable, rows[1].umdEnable, rows[2].umdEnable, rows[3].umdEnable}, onOff);
    refill({rows[0].umdPosition, rows[1].umdPosition, rows[2].umdPosition, rows[3].umdPosition}, positions);
    refill({rows[0].umdTextColor, rows[1].umdTextColor, rows[2].umdTextColor, rows[3].umdTextColor}, colors);
    refill({rows[0].umdBackgroundColor, rows[1].umdBackgroundColor, rows[2].umdBackgroundColor,
            rows[3].umdBackgroundColor}, colors);
}

void Vanto_Widget::fill_meter_lists(bool en)
{
    for (const InputRow &r : rows)
        for (QComboBox *box : {r.meterEnable, r.meterPosition, r.meterChannel})
            box->clear();
    const QStringList onOff = pick(en, ValueCodes::OnOff, Languages::OnOffZh);
    const QStringList positions = pick(en, ValueCodes::TwoPositions, Languages::TwoPositionsZh);
    const QStringList channels = pick(en, ValueCodes::Channels, Languages::ChannelsZh);
    refill({rows[0].meterEnable, rows[1].meterEnable, rows[2].meterEnable, rows[3].meterEnable}, onOff);
    refill({rows[0].meterPosition, rows[1].meterPosition, rows[2].meterPosition, rows[3].meterPosition},
           positions);
    refill({rows[0].meterChannel, rows[1].meterChannel, rows[2].meterChannel, rows[3].meterChannel}, channels);
}

void Vanto_Widget::fill_status_lists(bool en)
{
    for (const InputRow &r : rows)
        for (QComboBox *box : {r.statusEnable, r.statusPosition, r.statusTextColor, r.statusBackgroundColor})
            box->clear();
    const QStringList onOff = pick(en, ValueCodes::OnOff, Languages::OnOffZh);
    const QStringList positions = pick(en, ValueCodes::ThreePositions, Languages::ThreePositionsZh);
    const QStringList colors = pick(en, ValueCodes::Colors, Languages::ColorsZh);
    refill({rows[0].statusEnable, rows[1].statusEnable, rows[2].statusEnable, rows[3].statusEnable}, onOff);
    refill({rows[0].statusPosition, rows[1].statusPosition, rows[2].statusPosition, rows[3].statusPosition},
           positions);
    refill({rows[0].statusTextColor, rows[1].statusTextColor, rows[2].statusTextColor,
            rows[3].statusTextColor}, colors);
    refill({rows[0].statusBackgroundColor, rows[1].statusBackgroundColor, rows[2].statusBackgroundColor,
            rows[3].statusBackgroundColor}, colors);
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
    for (const InputRow &r : rows) boxes << r.umdEnable;
    for (const InputRow &r : rows) boxes << r.umdPosition;
    for (const InputRow &r : rows) boxes << r.umdTextColor;
    for (const InputRow &r : rows) boxes << r.umdBackgroundColor;
    for (const InputRow &r : rows) boxes << r.meterEnable;
    for (const InputRow &r : rows) boxes << r.meterPosition;
    for (const InputRow &r : rows) boxes << r.meterChannel;
    for (const InputRow &r : rows) boxes << r.statusEnable;
    for (const InputRow &r : rows) boxes << r.statusPosition;
    for (const InputRow &r : rows) boxes << r.statusTextColor;
    for (const InputRow &r : rows) boxes << r.statusBackgroundColor;
    boxes << ui->comboBox_page6_character_size << ui->comboBox_page6_setting;
    return boxes;
}

void Vanto_Widget::on_comboBox_language_currentIndexChanged(int index)
{
    switching_language = true;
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
        fill_umd_lists(en);
        fill_meter_lists(en);
        fill_status_lists(en);
        fill_function_lists(en);
    }

    for (int i = 0; i < boxes.size(); ++i)
        boxes[i]->setCurrentIndex(kept[i]);
    switching_language = false;
}

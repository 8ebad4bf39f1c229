#include "vanto_widget.h"
#include "ui_vanto_widget.h"

#include "look.h"
#include "value_codes.h"
#include "vanto7356_workdata.h"

#include <QButtonGroup>

namespace {

QIcon modeIcon(int button, bool on)
{
    return QIcon(QStringLiteral(":/images/StyleSheet/%1_%2.bmp").arg(button).arg(on ? "on" : "off"));
}

const QSize IconSize(48, 36);

} // namespace

void Vanto_Widget::on_comboBox_page2_output_format_currentIndexChanged(int index)
{
    if (listMaySend())
        workdata->send_output_format(quint8(index));
}

void Vanto_Widget::on_comboBox_page2_switch_source_currentIndexChanged(int index)
{
    if (listMaySend())
        workdata->send_audio_source(ValueCodes::audioSourceToWire(index));
}

void Vanto_Widget::on_comboBox_page2_border_color_currentIndexChanged(int index)
{
    // A report, a file or a language switch can set the colour while the
    // border is off; the windows then stay without a border. The preview
    // shows the new colour before the command leaves.
    preview->setBorderColour(index, ui->comboBox_page2_border_enable->currentIndex() != 0);
    if (listMaySend())
        workdata->send_border_color(quint8(index));
}

void Vanto_Widget::on_comboBox_page2_border_enable_currentIndexChanged(int index)
{
    apply_border_enable(index);
    if (listMaySend())
        workdata->send_border_enable(quint8(index));
}

void Vanto_Widget::apply_border_enable(int index)
{
    // Only a real change: setting an empty list to -1 again makes Qt 6 emit
    // the change once more, and this slot would run itself without end.
    if (ui->comboBox_page2_border_enable->currentIndex() != index)
        ui->comboBox_page2_border_enable->setCurrentIndex(index);
    if (index == 0 || index == 1) {
        ui->comboBox_page2_border_color->setEnabled(index == 1);
        preview->setBorderOn(index == 1);
    }
}

void Vanto_Widget::setup_mode_buttons()
{
    // Looked up once: a report shows the layout every time.
    btnGrpMode = new QButtonGroup(this);
    for (int id = 0; id < ValueCodes::LayoutModeCount; ++id) {
        auto *button = findChild<QPushButton *>(QStringLiteral("btn_mode%1").arg(id + 1));
        btnGrpMode->addButton(button, id);
    }
    connect(btnGrpMode, &QButtonGroup::idClicked, this, &Vanto_Widget::btnGrpMode_clicked);
    name_mode_buttons(true);
    show_mode_buttons(-1);
}

// The pictures say nothing of the names qx7316ctl and the README use: each
// button names its layout and the number it takes.
void Vanto_Widget::name_mode_buttons(bool en)
{
    if (!btnGrpMode) // the start's first language switch comes before the buttons' group
        return;
    for (int id = 0; id < ValueCodes::LayoutModeCount; ++id)
        btnGrpMode->button(id)->setToolTip(
            QString::fromUtf8(en ? "Layout %1: %2" : "布局 %1：%2").arg(id + 1).arg(QLatin1String(ValueCodes::LayoutNames[id])));
}

// Every layout button in the normal style with its plain icon, the one of
// layout `on` (if any) with its lit icon. Only what differs is touched.
// The last four buttons show only while their layout is on air: the page
// has no room for them otherwise, but the layout on air is always seen.
void Vanto_Widget::show_mode_buttons(int on)
{
    for (int id = 0; id < ValueCodes::LayoutModeCount; ++id) {
        QAbstractButton *button = btnGrpMode->button(id);
        if (id >= FirstExtraLayout && button->isHidden() == (id == on))
            button->setVisible(id == on);
        Look::restyle(button, normal_button_style);
        const QIcon &icon = mode_icon(id, id == on);
        if (button->icon().cacheKey() != icon.cacheKey())
            button->setIcon(icon);
        button->setIconSize(IconSize);
    }
}

// Each icon is read from its image once, when first shown: the lit ones
// wait for a layout to be chosen, which keeps twenty image reads out of
// the start.
const QIcon &Vanto_Widget::mode_icon(int id, bool lit)
{
    QIcon &icon = mode_icons[size_t(id)][lit ? 1 : 0];
    if (icon.isNull())
        icon = modeIcon(id + 1, lit);
    return icon;
}

void Vanto_Widget::btnGrpMode_clicked(uint8_t idx)
{
    layout_mode = idx;
    show_mode_buttons(idx < ValueCodes::LayoutModeCount ? idx : -1);

    // Windows 1 and 2 name the input they carry, replacing any text. A
    // report or a loaded file sets every caption once it is done.
    if (!applying_report && !loading_settings)
        preview->showInputNames(idx);

    if (idx < ValueCodes::LayoutModeCount)
        preview->showLayout(idx);

    if (textMaySend())
        workdata->send_layout_mode(idx);
}

// After a report, loaded defaults or a loaded file each window shows its
// input's text, except where the layout names an input instead.
void Vanto_Widget::show_umd_captions()
{
    std::array<QString, 4> texts;
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = rows[i].umdText->text();
    preview->showCaptions(texts, layout_mode);
}

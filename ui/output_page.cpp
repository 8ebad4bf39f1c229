#include "output_page.h"
#include "ui_vanto_widget.h"

#include "languages.h"
#include "look.h"
#include "page_fill.h"
#include "quad_preview.h"
#include "vanto7356_workdata.h"

#include <QButtonGroup>

namespace {

const QSize LayoutIconSize(48, 36);

} // namespace

OutputPage::OutputPage(Ui::Vanto_Widget *form, QuadPreview *preview, Vanto7356_workdata *link,
                       const PageFill *fill, QObject *parent)
    : QObject(parent), m_form(form), m_preview(preview), m_link(link), m_fill(fill),
      m_layoutButtons(new QButtonGroup(this))
{
    m_form->comboBox_page2_output_format->addItems(ValueCodes::items(ValueCodes::OutputFormats));
    m_form->comboBox_page2_switch_source->addItems(ValueCodes::items(ValueCodes::AudioSources));
    for (QComboBox *combo : {m_form->comboBox_page2_output_format, m_form->comboBox_page2_switch_source})
        combo->setMaxVisibleItems(16);

    // Looked up once: a report shows the layout every time.
    QPushButton *const buttons[] = {
        m_form->btn_mode1,  m_form->btn_mode2,  m_form->btn_mode3,  m_form->btn_mode4,  m_form->btn_mode5,
        m_form->btn_mode6,  m_form->btn_mode7,  m_form->btn_mode8,  m_form->btn_mode9,  m_form->btn_mode10,
        m_form->btn_mode11, m_form->btn_mode12, m_form->btn_mode13, m_form->btn_mode14, m_form->btn_mode15,
        m_form->btn_mode16, m_form->btn_mode17, m_form->btn_mode18, m_form->btn_mode19, m_form->btn_mode20};
    static_assert(std::size(buttons) == ValueCodes::LayoutModeCount, "one button per layout");
    for (int id = 0; id < ValueCodes::LayoutModeCount; ++id) {
        m_layoutButtons->addButton(buttons[id], id);
        if (id >= FirstExtraLayout)
            buttons[id]->hide();
    }
    fillLists();
    showLayoutButtons(-1);
}

void OutputPage::outputFormatChanged(int index)
{
    if (m_fill->listMaySend())
        m_link->send_output_format(quint8(index));
}

void OutputPage::audioSourceChanged(int index)
{
    if (m_fill->listMaySend())
        m_link->send_audio_source(ValueCodes::audioSourceToWire(index));
}

void OutputPage::borderColourChanged(int index)
{
    // A report, a file or a language switch can set the colour while the
    // border is off; the windows then stay without a border. The preview
    // shows the new colour before the command leaves.
    m_preview->setBorderColour(index, m_form->comboBox_page2_border_enable->currentIndex() != 0);
    if (m_fill->listMaySend())
        m_link->send_border_color(quint8(index));
}

void OutputPage::borderEnableChanged(int index)
{
    showBorderEnable(index);
    if (m_fill->listMaySend())
        m_link->send_border_enable(quint8(index));
}

void OutputPage::showBorderEnable(int index)
{
    // Only a real change: setting an empty list to -1 again makes Qt 6 emit
    // the change once more, and this slot would run itself without end.
    if (m_form->comboBox_page2_border_enable->currentIndex() != index)
        m_form->comboBox_page2_border_enable->setCurrentIndex(index);
    if (index == 0 || index == 1) {
        m_form->comboBox_page2_border_color->setEnabled(index == 1);
        m_preview->setBorderOn(index == 1);
    }
}

void OutputPage::layoutChosen(int id)
{
    m_layout = id;
    const bool known = id >= 0 && id < ValueCodes::LayoutModeCount;
    showLayoutButtons(known ? id : -1);

    // Windows 1 and 2 name the input they carry, replacing any text. A
    // report or a loaded file sets every caption once it is done.
    if (m_fill->textMaySend())
        m_preview->showInputNames(id);

    if (known)
        m_preview->showLayout(id);

    if (m_fill->textMaySend())
        m_link->send_layout_mode(quint8(id));
}

void OutputPage::fillLists()
{
    QComboBox *enable = m_form->comboBox_page2_border_enable;
    QComboBox *colour = m_form->comboBox_page2_border_color;
    enable->clear();
    colour->clear();
    enable->addItems(Languages::items(ValueCodes::items(ValueCodes::OnOff)));
    colour->addItems(Languages::items(ValueCodes::items(ValueCodes::BorderColors)));
    nameLayoutButtons();
}

// The pictures say nothing of the names qx7316ctl and the README use: each
// button names its layout and the number it takes.
void OutputPage::nameLayoutButtons()
{
    for (int id = 0; id < ValueCodes::LayoutModeCount; ++id)
        m_layoutButtons->button(id)->setToolTip(
            tr("Layout %1: %2").arg(id + 1).arg(QLatin1String(ValueCodes::LayoutNames[id])));
}

// Every layout button in the normal style with its plain icon, the one of
// layout `on` (if any) with its lit icon. Only what differs is touched.
// The last four buttons show only while their layout is on air: the page
// has no room for them otherwise, but the layout on air is always seen.
void OutputPage::showLayoutButtons(int on)
{
    for (int id = 0; id < ValueCodes::LayoutModeCount; ++id) {
        QAbstractButton *button = m_layoutButtons->button(id);
        if (id >= FirstExtraLayout && button->isHidden() == (id == on))
            button->setVisible(id == on);
        Look::restyle(button, QString::fromLatin1(Look::NormalButton));
        const QIcon &icon = layoutIcon(id, id == on);
        if (button->icon().cacheKey() != icon.cacheKey())
            button->setIcon(icon);
        button->setIconSize(LayoutIconSize);
    }
}

// Each icon is read from its image once, when first shown: the lit ones
// wait for a layout to be chosen, which keeps twenty image reads out of
// the start.
const QIcon &OutputPage::layoutIcon(int id, bool lit)
{
    QIcon &icon = m_icons[size_t(id)][lit ? 1 : 0];
    if (icon.isNull())
        icon = QIcon(QStringLiteral(":/images/StyleSheet/%1_%2.bmp").arg(id + 1).arg(lit ? "on" : "off"));
    return icon;
}

#include "vanto_widget.h"
#include "ui_vanto_widget.h"

#include "value_codes.h"
#include "vanto7356_workdata.h"

namespace {

// Off greys out the rest of the row and hides the overlay in the preview;
// on brings both back. Any other index (a list being refilled) changes nothing.
void applyEnable(int index, std::initializer_list<QWidget *> controls, QLabel *label)
{
    if (index != 0 && index != 1)
        return;
    for (QWidget *control : controls)
        control->setEnabled(index == 1);
    label->setVisible(index == 1);
}

// Keeps the stored fragment for an index that names no colour.
void storeFragment(QString &fragment, int index, const char *const (&fragments)[ValueCodes::ColorCount])
{
    if (index >= 0 && index < ValueCodes::ColorCount)
        fragment = QString::fromLatin1(fragments[index]);
}

} // namespace

void Vanto_Widget::umdEnableChanged(int i, int index)
{
    const InputRow &r = rows[size_t(i)];
    applyEnable(index, {r.umdPosition, r.umdTextColor, r.umdBackgroundColor, r.umdText}, r.umdLabel);
    if (listMaySend())
        workdata->send_umd_enable(quint8(i), quint8(index));
}

void Vanto_Widget::umdPositionChanged(int i, int index)
{
    if (listMaySend())
        workdata->send_umd_position(quint8(i), quint8(index));
}

void Vanto_Widget::umdTextColorChanged(int i, int index)
{
    storeFragment(umd_text_color[i], index, ValueCodes::TextColorFragments);
    compose_umd_style(i);
    if (listMaySend())
        workdata->send_umd_text_color(quint8(i), quint8(index));
}

void Vanto_Widget::umdBackgroundColorChanged(int i, int index)
{
    storeFragment(umd_background_color[i], index, ValueCodes::BackgroundColorFragments);
    compose_umd_style(i);
    if (listMaySend())
        workdata->send_umd_background_color(quint8(i), quint8(index));
}

void Vanto_Widget::umdTextFinished(int i)
{
    const InputRow &r = rows[size_t(i)];
    const QString text = r.umdText->text();
    r.umdLabel->setText(text);
    QByteArray bytes;
    for (const QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    if (textMaySend())
        workdata->send_umd_text(quint8(i), reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size());
}

void Vanto_Widget::meterEnableChanged(int i, int index)
{
    const InputRow &r = rows[size_t(i)];
    applyEnable(index, {r.meterPosition, r.meterChannel}, r.meterLabel);
    if (listMaySend())
        workdata->send_meter_enable(quint8(i), quint8(index));
}

void Vanto_Widget::meterPositionChanged(int i, int index)
{
    if (listMaySend())
        workdata->send_meter_position(quint8(i), quint8(index));
}

void Vanto_Widget::meterChannelChanged(int i, int index)
{
    if (listMaySend())
        workdata->send_meter_channel(quint8(i), quint8(index));
}

void Vanto_Widget::statusEnableChanged(int i, int index)
{
    const InputRow &r = rows[size_t(i)];
    applyEnable(index, {r.statusPosition, r.statusTextColor, r.statusBackgroundColor}, r.osdLabel);
    if (listMaySend())
        workdata->send_status_enable(quint8(i), quint8(index));
}

void Vanto_Widget::statusPositionChanged(int i, int index)
{
    if (listMaySend())
        workdata->send_status_position(quint8(i), quint8(index));
}

void Vanto_Widget::statusTextColorChanged(int i, int index)
{
    storeFragment(status_text_color[i], index, ValueCodes::TextColorFragments);
    compose_status_style(i);
    if (listMaySend())
        workdata->send_status_text_color(quint8(i), quint8(index));
}

void Vanto_Widget::statusBackgroundColorChanged(int i, int index)
{
    storeFragment(status_background_color[i], index, ValueCodes::BackgroundColorFragments);
    compose_status_style(i);
    if (listMaySend())
        workdata->send_status_background_color(quint8(i), quint8(index));
}

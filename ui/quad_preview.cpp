#include "quad_preview.h"

#include "layout_geometry.h"
#include "look.h"
#include "value_codes.h"

#include <QGroupBox>
#include <QLabel>

namespace {

QString inputName(int input) // "SDI 1" to "SDI 4"
{
    return QStringLiteral("SDI %1").arg(input);
}

} // namespace

QuadPreview::QuadPreview(QGroupBox *frame, const std::array<Window, 4> &windows)
    : m_frame(frame), m_windows(windows)
{
    for (const Window &w : m_windows)
        w.status->setStyleSheet(Look::PreviewText);
    for (const Window &w : m_windows) {
        w.umd->setStyleSheet(Look::PreviewText);
        // The tooltip holds the whole caption from the start (setCaption).
        w.umd->setToolTip(w.umd->text());
        w.meter->setStyleSheet(Look::PreviewMeter);
    }
}

void QuadPreview::beginBatch()
{
    ++m_batchDepth;
}

void QuadPreview::endBatch()
{
    if (m_batchDepth > 0 && --m_batchDepth > 0)
        return;
    for (auto it = m_pendingStyles.cbegin(); it != m_pendingStyles.cend(); ++it)
        Look::restyle(it.key(), it.value());
    m_pendingStyles.clear();
}

void QuadPreview::setStyle(QWidget *widget, const QString &style)
{
    if (m_batchDepth > 0)
        m_pendingStyles.insert(widget, style);
    else
        Look::restyle(widget, style);
}

void QuadPreview::setColour(Colour which, int input, int code)
{
    const size_t i = size_t(input);
    const bool known = code >= 0 && code < ValueCodes::ColorCount;
    switch (which) {
    case Colour::None:
        return;
    case Colour::UmdText:
    case Colour::UmdBackground: {
        std::array<QString, 4> &kept = which == Colour::UmdText ? m_umdText : m_umdBackground;
        if (known)
            kept[i] = Look::colorFragment(code, which == Colour::UmdBackground);
        composeUmdStyle(input);
        return;
    }
    case Colour::StatusText:
    case Colour::StatusBackground: {
        std::array<QString, 4> &kept = which == Colour::StatusText ? m_statusText : m_statusBackground;
        if (known)
            kept[i] = Look::colorFragment(code, which == Colour::StatusBackground);
        composeStatusStyle(input);
        return;
    }
    }
}

void QuadPreview::composeUmdStyle(int input)
{
    const size_t i = size_t(input);
    setStyle(m_windows[i].umd, QString::fromLatin1(Look::PreviewLabel).arg(m_umdText[i]).arg(m_umdBackground[i]));
}

void QuadPreview::composeStatusStyle(int input)
{
    const size_t i = size_t(input);
    setStyle(m_windows[i].status,
             QString::fromLatin1(Look::PreviewLabel).arg(m_statusText[i]).arg(m_statusBackground[i]));
}

void QuadPreview::showOverlay(int input, DeviceSettings::Overlay overlay, bool on)
{
    const Window &w = m_windows[size_t(input)];
    using DeviceSettings::Overlay;
    QLabel *const label = overlay == Overlay::Umd ? w.umd : overlay == Overlay::Meter ? w.meter : w.status;
    label->setVisible(on);
}

void QuadPreview::setBorderColour(int code, bool on)
{
    if (code >= 0 && code < 4)
        m_borderColourName = QString::fromLatin1(Look::BorderColorNames[code]);
    // Five widgets' sheets change with the colour: each is worked out once
    // and set once.
    beginBatch();
    styleBorder(on);
    if (!on)
        clearWindowBorders();
    endBatch();
}

void QuadPreview::setBorderOn(bool on)
{
    if (on)
        styleBorder(true);
    else
        clearWindowBorders();
}

void QuadPreview::styleBorder(bool windowsToo)
{
    const QString style = QString::fromLatin1(Look::PreviewBorder).arg(m_borderColourName);
    setStyle(m_frame, style);
    if (windowsToo)
        for (const Window &w : m_windows)
            setStyle(w.frame, style);
}

void QuadPreview::clearWindowBorders()
{
    // The frame keeps the border it last received.
    const QString none = QString::fromLatin1(Look::PreviewNoBorder);
    for (const Window &w : m_windows)
        setStyle(w.frame, none);
}

// A centred label cuts a text too wide for it at both ends; the caption
// keeps its beginning and ends in "…" instead, with the whole text in the
// tooltip. The tooltip always holds the whole caption (from the start on),
// so the same text again, as every report brings it, costs nothing.
void QuadPreview::setCaption(int input, const QString &text)
{
    QLabel *const label = m_windows[size_t(input)].umd;
    if (label->toolTip() == text)
        return;
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, label->contentsRect().width()));
    label->setToolTip(text);
}

// In layouts 16 to 19 input 3 or 4 is in the large window and 1 or 2 in
// the inset, elsewhere inputs 1 and 2; either way the caption replaces any
// text.
void QuadPreview::showInputNames(int mode)
{
    for (int window = 1; window <= 2; ++window) {
        const int named = LayoutGeometry::namedInput(mode, window);
        setCaption(window - 1, inputName(named ? named : window));
    }
}

void QuadPreview::showCaptions(const std::array<QString, 4> &texts, int mode)
{
    for (int i = 0; i < 4; ++i) {
        const int named = LayoutGeometry::namedInput(mode, i + 1);
        setCaption(i, named ? inputName(named) : texts[size_t(i)]);
    }
}

void QuadPreview::showLayout(int mode)
{
    const LayoutGeometry::Arrangement places = LayoutGeometry::arrangement(mode);
    for (int i = 0; i < 4; ++i) {
        const Window &w = m_windows[size_t(i)];
        const LayoutGeometry::WindowPlace &place = places[size_t(i)];
        // Shown or hidden straight away: hiding a window only to show it
        // again costs two layout passes on every report.
        if (!place.shown) {
            w.frame->setVisible(false);
            continue;
        }
        w.frame->setGeometry(place.rect);
        const LayoutGeometry::LabelPlaces labels = LayoutGeometry::labelPlaces(place.rect.size());
        w.status->move(labels.osd);
        w.meter->move(labels.meter);
        w.umd->move(labels.umd);
        w.frame->setVisible(true);
    }
}

#include "vanto_widget.h"
#include "ui_vanto_widget.h"

#include "layout_geometry.h"
#include "look.h"

void Vanto_Widget::set_style(QWidget *widget, const QString &style)
{
    if (batching_styles)
        pending_styles.insert(widget, style);
    else
        Look::restyle(widget, style);
}

void Vanto_Widget::flush_styles()
{
    batching_styles = false;
    for (auto it = pending_styles.cbegin(); it != pending_styles.cend(); ++it)
        Look::restyle(it.key(), it.value());
    pending_styles.clear();
}

void Vanto_Widget::compose_umd_style(int i)
{
    set_style(rows[size_t(i)].umdLabel,
                  QString::fromLatin1(Look::PreviewLabel).arg(umd_text_color[i]).arg(umd_background_color[i]));
}

void Vanto_Widget::compose_status_style(int i)
{
    set_style(rows[size_t(i)].osdLabel,
                  QString::fromLatin1(Look::PreviewLabel).arg(status_text_color[i]).arg(status_background_color[i]));
}

void Vanto_Widget::apply_border_style(bool windowsToo)
{
    const QString style = QString::fromLatin1(Look::PreviewBorder).arg(border_color_name);
    set_style(ui->groupBox, style);
    if (windowsToo)
        for (const InputRow &row : rows)
            set_style(row.window, style);
}

void Vanto_Widget::clear_window_borders()
{
    // The frame keeps the border it last received.
    const QString none = QString::fromLatin1(Look::PreviewNoBorder);
    for (const InputRow &row : rows)
        set_style(row.window, none);
}

// A centred label cuts a text too wide for it at both ends; the caption
// keeps its beginning and ends in "…" instead, with the whole text in the
// tooltip. The tooltip always holds the whole caption (from the start on),
// so the same text again, as every report brings it, costs nothing.
void Vanto_Widget::show_caption(int i, const QString &text)
{
    QLabel *const label = rows[size_t(i)].umdLabel;
    if (label->toolTip() == text)
        return;
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, label->contentsRect().width()));
    label->setToolTip(text);
}

QString Vanto_Widget::input_name(int input)
{
    return QStringLiteral("SDI %1").arg(input);
}

// After a report, loaded defaults or a loaded file each window shows its
// input's text, except where the layout names an input instead.
void Vanto_Widget::show_umd_captions()
{
    for (int i = 0; i < 4; ++i) {
        const int named = LayoutGeometry::namedInput(layout_mode, i + 1);
        show_caption(i, named ? input_name(named) : rows[size_t(i)].umdText->text());
    }
}

void Vanto_Widget::arrange_preview(int mode)
{
    const LayoutGeometry::Arrangement places = LayoutGeometry::arrangement(mode);
    for (int i = 0; i < 4; ++i) {
        const InputRow &row = rows[size_t(i)];
        const LayoutGeometry::WindowPlace &place = places[size_t(i)];
        // Shown or hidden straight away: hiding a window only to show it
        // again costs two layout passes on every report.
        if (!place.shown) {
            row.window->setVisible(false);
            continue;
        }
        row.window->setGeometry(place.rect);
        const LayoutGeometry::LabelPlaces labels = LayoutGeometry::labelPlaces(place.rect.size());
        row.osdLabel->move(labels.osd);
        row.meterLabel->move(labels.meter);
        row.umdLabel->move(labels.umd);
        row.window->setVisible(true);
    }
}

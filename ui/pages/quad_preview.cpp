#include "vanto_widget.h"
#include "ui_vanto_widget.h"

#include "layout_geometry.h"
#include "look.h"

void Vanto_Widget::compose_umd_style(int i)
{
    Look::restyle(rows[size_t(i)].umdLabel,
                  QString::fromLatin1(Look::PreviewLabel).arg(umd_text_color[i]).arg(umd_background_color[i]));
}

void Vanto_Widget::compose_status_style(int i)
{
    Look::restyle(rows[size_t(i)].osdLabel,
                  QString::fromLatin1(Look::PreviewLabel).arg(status_text_color[i]).arg(status_background_color[i]));
}

void Vanto_Widget::apply_border_style(bool windowsToo)
{
    const QString style = QString::fromLatin1(Look::PreviewBorder).arg(border_color_name);
    Look::restyle(ui->groupBox, style);
    if (windowsToo)
        for (const InputRow &row : rows)
            Look::restyle(row.window, style);
}

void Vanto_Widget::clear_window_borders()
{
    // The frame keeps the border it last received.
    const QString none = QString::fromLatin1(Look::PreviewNoBorder);
    for (const InputRow &row : rows)
        Look::restyle(row.window, none);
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

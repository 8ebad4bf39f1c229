#include "vanto_widget.h"
#include "ui_vanto_widget.h"

#include "layout_geometry.h"
#include "look.h"

void Vanto_Widget::compose_umd_style(int i)
{
    rows[size_t(i)].umdLabel->setStyleSheet(
        QString::fromLatin1(Look::PreviewLabel).arg(umd_text_color[i]).arg(umd_background_color[i]));
}

void Vanto_Widget::compose_status_style(int i)
{
    rows[size_t(i)].osdLabel->setStyleSheet(
        QString::fromLatin1(Look::PreviewLabel).arg(status_text_color[i]).arg(status_background_color[i]));
}

void Vanto_Widget::apply_border_style()
{
    const QString style = QString::fromLatin1(Look::PreviewBorder).arg(border_color_name);
    ui->groupBox->setStyleSheet(style);
    for (const InputRow &row : rows)
        row.window->setStyleSheet(style);
}

void Vanto_Widget::clear_window_borders()
{
    // The frame keeps the border it last received.
    for (const InputRow &row : rows)
        row.window->setStyleSheet(QString::fromLatin1(Look::PreviewNoBorder));
}

void Vanto_Widget::show_all_windows()
{
    for (const InputRow &row : rows)
        row.window->setVisible(true);
}

void Vanto_Widget::arrange_preview(int mode)
{
    const LayoutGeometry::Arrangement places = LayoutGeometry::arrangement(mode);
    for (int i = 0; i < 4; ++i) {
        const InputRow &row = rows[size_t(i)];
        const LayoutGeometry::WindowPlace &place = places[size_t(i)];
        if (!place.shown) {
            row.window->hide();
            continue;
        }
        row.window->setGeometry(place.rect);
        const LayoutGeometry::LabelPlaces labels = LayoutGeometry::labelPlaces(place.rect.size());
        row.osdLabel->move(labels.osd);
        row.meterLabel->move(labels.meter);
        row.umdLabel->move(labels.umd);
    }
}

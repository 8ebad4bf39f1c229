/*
 * Two functions call each other to walk a layout tree and append its focusable widgets to one
 * shared list.
 */
#include "tab_order.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLayout>
#include <QSet>
#include <QWidget>

namespace {

void appendTabItem(QLayoutItem *item, QVector<QWidget *> &order)
{
    if (QWidget *widget = item->widget()) {
        // A group box with a layout is replaced by its contents; one without is judged by its own
        // focus policy.
        if (qobject_cast<QGroupBox *>(widget) && widget->layout())
            TabOrder::appendInScreenOrder(widget->layout(), order);
        else if (widget->focusPolicy() & Qt::TabFocus)
            order << widget;
    } else if (QLayout *inner = item->layout()) {
        TabOrder::appendInScreenOrder(inner, order);
    }
}

} // namespace

void TabOrder::appendInScreenOrder(QLayout *layout, QVector<QWidget *> &order)
{
    auto *grid = qobject_cast<QGridLayout *>(layout);
    if (!grid) {
        for (int i = 0; i < layout->count(); ++i)
            appendTabItem(layout->itemAt(i), order);
        return;
    }
    // A spanning item is returned for each cell it covers: one two columns wide at (0,0) turns up
    // again at (0,1), and the set keeps its first place only.
    QSet<QLayoutItem *> seen;
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c) {
            QLayoutItem *item = grid->itemAtPosition(r, c);
            if (item && !seen.contains(item)) {
                seen.insert(item);
                appendTabItem(item, order);
            }
        }
}

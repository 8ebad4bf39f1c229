#pragma once

#include <QVector>

class QLayout;
class QWidget;

// The keyboard order of the window's pages follows what the eye reads.
namespace TabOrder {
// A page's widgets that take the Tab key, row by row, left to right, nested
// blocks in place, appended to `order`.
void appendInScreenOrder(QLayout *layout, QVector<QWidget *> &order);
} // namespace TabOrder

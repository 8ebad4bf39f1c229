#include "input_guards.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

DeviceTextValidator::DeviceTextValidator(int maxChars, QObject *parent)
    : QValidator(parent), maxChars(maxChars)
{
}

QValidator::State DeviceTextValidator::validate(QString &input, int &) const
{
    if (input.size() > maxChars)
        return Invalid;
    for (const QChar c : input)
        if (c.unicode() > 0xFF)
            return Invalid;
    return Acceptable;
}

void WheelGuard::protect(QWidget *list, WheelGuard *guard)
{
    // Without this a list takes the focus from the wheel itself.
    list->setFocusPolicy(Qt::StrongFocus);
    list->installEventFilter(guard);
}

bool WheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        auto *list = qobject_cast<QWidget *>(watched);
        if (list && !list->hasFocus()) {
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool EnterClicks::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            button->click();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

#pragma once

#include <QObject>
#include <QValidator>

class QWidget;

// Text the device can carry: one Latin-1 byte per character, at most
// `maxChars` characters. Anything else is refused while typing rather than
// replaced on the way out. Text put in by the program (setText) is not
// checked, so a longer name that a device reports is shown whole.
class DeviceTextValidator : public QValidator
{
public:
    DeviceTextValidator(int maxChars, QObject *parent);
    State validate(QString &input, int &pos) const override;

private:
    int maxChars;
};

// A list on live gear changes only by a deliberate choice: the mouse wheel
// over a list that does not have the keyboard focus changes nothing.
class WheelGuard : public QObject
{
public:
    explicit WheelGuard(QObject *parent) : QObject(parent) {}
    static void protect(QWidget *list, WheelGuard *guard);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Enter and Return on a focused button press it, as Space does.
class EnterClicks : public QObject
{
public:
    explicit EnterClicks(QObject *parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

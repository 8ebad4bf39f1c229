#pragma once

#include "device_settings.h"

#include <QObject>
#include <QValidator>
#include <QVector>

class QKeyEvent;
class QLineEdit;
class QWidget;

// Text the device can carry (DeviceSettings::textFault): anything else is
// refused while typing rather than replaced on the way out, and each refusal
// is told through `refused`, so that a key that did nothing says why. Text
// put in by the program (setText) is neither undone nor told about, so a
// longer name that a device reports is shown whole.
class DeviceTextValidator : public QValidator
{
    Q_OBJECT

public:
    // Guards `edit` from now on; the edit owns the validator.
    DeviceTextValidator(DeviceSettings::TextKind kind, QLineEdit *edit);
    State validate(QString &input, int &pos) const override;

signals:
    // The user's input was not taken; `characters` are the ones at fault
    // where the fault lies in characters.
    void refused(DeviceSettings::TextFault fault, const QString &characters);

private:
    bool passes(const QString &text) const;
    void inputRejected();

    DeviceSettings::TextKind kind;
    QLineEdit *edit;
    bool textPasses; // the edit's text as it stands
};

// The status line's words for a refusal, in the installed language
// (context "InputGuards").
QString refusalMessage(DeviceSettings::TextFault fault, const QString &characters);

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

// Browsing a list is not changing it: a key that would step a closed list
// to another item (an arrow, Page Up/Down, Home, End, a typed letter) opens
// the list at its current item instead. The value changes only when the
// user picks an item (a click, or Enter in the open list).
class BrowseKeys : public QObject
{
public:
    explicit BrowseKeys(QObject *parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static bool stepsList(const QKeyEvent *key);
};

// Enter and Return on a focused button press it, as Space does.
class EnterClicks : public QObject
{
public:
    explicit EnterClicks(QObject *parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// A typed text leaves only when the user ends its edit: Return or Enter, or
// the user moving the focus on (Tab, Shift+Tab, a click elsewhere). QLineEdit
// says editingFinished also when the program takes the focus (a page
// disabled, a dialog or a list opening, clearFocus); such an end
// is no one's choice, so the field's slot asks endedByUser() first.
class UserEditEnd : public QObject
{
    Q_OBJECT

public:
    explicit UserEditEnd(QObject *parent) : QObject(parent) {}
    void watch(QLineEdit *edit);
    // Whether the latest key press or focus loss of `edit` was the user
    // ending its edit: true inside the editingFinished that followed it.
    bool endedByUser(const QLineEdit *edit) const;
    // A watched field that holds the focus in its window with a change of
    // the user's not yet taken (modified), or null.
    QLineEdit *unfinished() const;

signals:
    // After a watched field lost the focus or took Return: what the
    // unfinished edit held back may go ahead.
    void ended();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QVector<QLineEdit *> edits;
    const QObject *userEnded = nullptr;
};

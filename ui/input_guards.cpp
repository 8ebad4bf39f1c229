#include "input_guards.h"

#include "value_codes.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

using DeviceSettings::TextFault;

DeviceTextValidator::DeviceTextValidator(DeviceSettings::TextKind kind, QLineEdit *edit)
    : QValidator(edit), kind(kind), edit(edit), textPasses(passes(edit->text()))
{
    edit->setValidator(this);
    connect(edit, &QLineEdit::inputRejected, this, &DeviceTextValidator::inputRejected);
    connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { textPasses = passes(text); });
}

// An empty name passes while typing; it is never sent.
bool DeviceTextValidator::passes(const QString &text) const
{
    const TextFault fault = DeviceSettings::textFault(text, kind);
    return fault == TextFault::None || fault == TextFault::Empty;
}

QValidator::State DeviceTextValidator::validate(QString &input, int &) const
{
    return passes(input) ? Acceptable : Invalid;
}

// Qt says "rejected" for more than it undoes: also when the program puts in
// a text that breaks the rule, and when the user edits a text that already
// broke it. It undoes only a user's change to a text that passed, and the
// edit's own length limit refuses before the validator is asked.
void DeviceTextValidator::inputRejected()
{
    // After the validator's no the edit holds the change Qt is about to
    // undo; after the length limit's, what it kept.
    const QString text = edit->text();
    if (passes(text)) {
        emit refused(TextFault::TooLong, QString());
        return;
    }
    if (!textPasses || !edit->isModified())
        return;
    const TextFault fault = DeviceSettings::textFault(text, kind);
    QString characters;
    if (fault == TextFault::NotLatin1) {
        for (const QChar c : text)
            if (c.unicode() > 0xFF)
                characters += c;
    }
    emit refused(fault, characters);
}

QString refusalMessage(TextFault fault, const QString &characters)
{
    static_assert(ValueCodes::UmdTextMaxChars == ValueCodes::DeviceNameMaxChars, "one limit for both texts");
    switch (fault) {
    case TextFault::Dash:
        return QCoreApplication::translate(
            "InputGuards", "The name cannot hold \"-\": the device would be listed by the part before it.");
    case TextFault::NotLatin1:
        return QCoreApplication::translate("InputGuards",
                                           "Only Latin characters can be sent to the device: \"%1\" was not taken.")
            .arg(characters);
    case TextFault::TooLong:
        return QCoreApplication::translate("InputGuards",
                                           "At most %1 characters can be sent to the device: the rest was not taken.")
            .arg(ValueCodes::UmdTextMaxChars);
    case TextFault::None:
    case TextFault::Empty:
        break;
    }
    return {};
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

// The keys with which a closed QComboBox steps its value by itself. Space,
// F4 and Alt+Down already open it; Enter, Tab and Escape are passed on.
bool BrowseKeys::stepsList(const QKeyEvent *key)
{
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        // Typed text searches the items; control characters do not.
        return !key->text().isEmpty() && key->text().at(0).isPrint();
    }
}

bool BrowseKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *list = qobject_cast<QComboBox *>(watched);
        if (list && !list->isEditable() && stepsList(static_cast<QKeyEvent *>(event))) {
            if (list->count() > 0)
                list->showPopup();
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

void UserEditEnd::watch(QLineEdit *edit)
{
    edits << edit;
    edit->installEventFilter(this);
}

bool UserEditEnd::endedByUser(const QLineEdit *edit) const
{
    return edit && static_cast<const QObject *>(edit) == userEnded;
}

QLineEdit *UserEditEnd::unfinished() const
{
    for (QLineEdit *edit : edits)
        if (edit->isModified() && edit->isEnabled() && edit->window()->focusWidget() == edit)
            return edit;
    return nullptr;
}

// Every editingFinished follows a key press (Return, Enter) or a focus loss
// of the field, so the latest of those tells who ended the edit.
bool UserEditEnd::eventFilter(QObject *watched, QEvent *event)
{
    bool ends = false;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        ends = key == Qt::Key_Return || key == Qt::Key_Enter;
        userEnded = ends ? watched : nullptr;
    } else if (event->type() == QEvent::FocusOut) {
        // Disabling the focused field moves the focus on as Tab does, so a
        // Tab or a click counts only while the field can still be edited.
        // Hiding it does so too, and that is the user's doing: only the
        // user's choice of another page hides a field.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const bool moved = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                           || reason == Qt::MouseFocusReason;
        userEnded = moved && static_cast<QWidget *>(watched)->isEnabled() ? watched : nullptr;
        ends = true;
    }
    // Queued: after the field has handled the event, and outside the
    // focus change.
    if (ends)
        QMetaObject::invokeMethod(this, [this] { emit ended(); }, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <functional>

class QLabel;

// A device as every line names it: "NAME (ADDRESS)"; the address alone
// while its name is not known.
QString deviceLabel(const QString &name, const QString &address);

// The window's one-line message. It keeps the message as something it can
// word again, so that a language switch shows the same news in the new
// language.
class StatusLine : public QObject
{
    Q_OBJECT

public:
    // The message as the installed language words it: built from translate
    // calls and the message's values, evaluated now and after each switch.
    using Message = std::function<QString()>;

    explicit StatusLine(QLabel *label, QObject *parent = nullptr);

    void show(const Message &message);
    void clear();

    // Words the message again in the language installed now.
    void retranslate();

    // What the line shows now; a number that changes with each message, so
    // a part can tell whether a newer message replaced the one it gave.
    QString text() const;
    quint64 serial() const { return m_serial; }

private:
    QLabel *m_label;
    Message m_message;
    quint64 m_serial = 0;
};

// Parts hand their messages on through signals.
Q_DECLARE_METATYPE(StatusLine::Message)

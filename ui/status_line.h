#pragma once

#include <QObject>
#include <QPair>
#include <QString>
#include <functional>

class QLabel;

// The window's one-line message. It keeps the message as something it can
// word again, so that a language switch shows the same news in the new
// language.
class StatusLine : public QObject
{
    Q_OBJECT

public:
    // The message as the installed language words it: built from tr() calls
    // and the message's values, evaluated now and after each switch.
    using Message = std::function<QString()>;

    explicit StatusLine(QLabel *label, QObject *parent = nullptr);

    void show(const Message &message);
    // A message that parts not yet on the catalogue give in both languages.
    void show(const QString &english, const QString &chinese);
    void show(const char *english, const char *chinese);
    void show(const QPair<QString, QString> &texts) { show(texts.first, texts.second); }
    void clear();

    // Words the message again in the language installed now; `english`
    // picks the text of a message given in both languages.
    void setEnglish(bool english);
    bool english() const { return m_english; }

    // What the line shows now; the message given in both languages (empty
    // for one built from tr()); a number that changes with each message,
    // so a part can tell whether a newer message replaced the one it gave.
    QString text() const;
    QPair<QString, QString> texts() const { return m_texts; }
    quint64 serial() const { return m_serial; }

private:
    QLabel *m_label;
    Message m_message;
    QPair<QString, QString> m_texts; // English, Chinese
    bool m_english = true;
    quint64 m_serial = 0;
};

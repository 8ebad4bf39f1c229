#pragma once

#include <QObject>
#include <QPair>
#include <QString>

class QLabel;

// The window's one-line message. It keeps each message in both languages so
// that a language switch shows the same news in the other one.
class StatusLine : public QObject
{
    Q_OBJECT

public:
    explicit StatusLine(QLabel *label, QObject *parent = nullptr);

    void show(const QString &english, const QString &chinese);
    void show(const char *english, const char *chinese);
    void show(const QPair<QString, QString> &texts) { show(texts.first, texts.second); }
    void clear();

    // Shows the message in English, else in Chinese, from now on.
    void setEnglish(bool english);
    bool english() const { return m_english; }

    // What the line shows now, and the message in both languages (so a part
    // can tell whether a newer message replaced the one it gave).
    QString text() const;
    QPair<QString, QString> texts() const { return m_texts; }

private:
    QLabel *m_label;
    QPair<QString, QString> m_texts; // English, Chinese
    bool m_english = true;
};

#include "status_line.h"

#include <QLabel>

StatusLine::StatusLine(QLabel *label, QObject *parent) : QObject(parent), m_label(label)
{
}

void StatusLine::show(const Message &message)
{
    m_message = message;
    m_texts = {};
    ++m_serial;
    m_label->setText(m_message ? m_message() : QString());
}

void StatusLine::show(const QString &english, const QString &chinese)
{
    show([this, english, chinese] { return m_english ? english : chinese; });
    m_texts = {english, chinese};
}

void StatusLine::show(const char *english, const char *chinese)
{
    show(QString::fromUtf8(english), QString::fromUtf8(chinese));
}

void StatusLine::clear()
{
    show(QString(), QString());
}

void StatusLine::setEnglish(bool english)
{
    m_english = english;
    m_label->setText(m_message ? m_message() : QString());
}

QString StatusLine::text() const
{
    return m_label->text();
}

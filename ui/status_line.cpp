#include "status_line.h"

#include <QLabel>

StatusLine::StatusLine(QLabel *label, QObject *parent) : QObject(parent), m_label(label)
{
}

void StatusLine::show(const QString &english, const QString &chinese)
{
    m_texts = {english, chinese};
    m_label->setText(m_english ? english : chinese);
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
    m_label->setText(english ? m_texts.first : m_texts.second);
}

QString StatusLine::text() const
{
    return m_label->text();
}

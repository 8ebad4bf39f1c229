/*
 * Keeps the current message as a callable, so showing, clearing and switching language all end in
 * the same evaluation.
 */
#include "status_line.h"

#include <QLabel>

QString deviceLabel(const QString &name, const QString &address)
{
    return name.isEmpty() ? address : QStringLiteral("%1 (%2)").arg(name, address);
}

StatusLine::StatusLine(QLabel *label, QObject *parent) : QObject(parent), m_label(label)
{
}

void StatusLine::show(const Message &message)
{
    m_message = message;
    ++m_serial;
    retranslate();
}

void StatusLine::clear()
{
    show(Message());
}

void StatusLine::retranslate()
{
    // Calling an empty std::function throws; a cleared line holds one, so it becomes empty text
    // here.
    m_label->setText(m_message ? m_message() : QString());
}

QString StatusLine::text() const
{
    return m_label->text();
}

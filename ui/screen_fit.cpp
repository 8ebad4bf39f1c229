#include "screen_fit.h"

#include <QScrollArea>
#include <QWidget>

ScreenFit::ScreenFit(QWidget *window, const QRect &available) : m_window(window)
{
    const QRect place = fitted(window->size(), window->pos(), available);
    if (place.size() == window->size()) {
        // Where the user left it, unless that sticks out; else where the
        // window system puts it.
        if (window->testAttribute(Qt::WA_Moved) && place.topLeft() != window->pos())
            window->move(place.topLeft());
        return;
    }
    m_scrollArea = new QScrollArea;
    m_scrollArea->setObjectName(QStringLiteral("windowScrollArea"));
    m_scrollArea->setWindowFlags(window->windowFlags());
    m_scrollArea->setWindowTitle(window->windowTitle());
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidget(window); // keeps its size: the bars scroll it
    // As a child the window paints its style sheet's background itself,
    // not the palette's that the scroll area fills it with.
    window->setAutoFillBackground(false);
    window->setAttribute(Qt::WA_StyledBackground, true);
    m_scrollArea->setGeometry(place);
}

ScreenFit::~ScreenFit()
{
    if (!m_scrollArea)
        return;
    const QPoint where = m_scrollArea->pos();
    m_scrollArea->takeWidget();
    m_window->setParent(nullptr);
    m_window->move(where);
    delete m_scrollArea;
}

QRect ScreenFit::fitted(const QSize &natural, const QPoint &position, const QRect &available)
{
    const QSize size = natural.boundedTo(available.size());
    const int x = qBound(available.left(), position.x(), available.right() + 1 - size.width());
    const int y = qBound(available.top(), position.y(), available.bottom() + 1 - size.height());
    return QRect(QPoint(x, y), size);
}

QWidget *ScreenFit::shown() const
{
    return m_scrollArea ? static_cast<QWidget *>(m_scrollArea) : m_window;
}

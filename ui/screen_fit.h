#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QScrollArea;
class QWidget;

// Keeps every control of a window drawn at a fixed size within reach on a
// screen smaller than the window: there the window is shown inside a
// scroll area of the same kind of window, as large as the screen's
// available area allows, and placed inside it. On a screen large enough the
// window is shown as it is, moved inside the area if it stuck out.
class ScreenFit
{
public:
    ScreenFit(QWidget *window, const QRect &available);
    // Gives the window back to itself (the scroll area goes), where it was
    // on the screen.
    ~ScreenFit();
    ScreenFit(const ScreenFit &) = delete;
    ScreenFit &operator=(const ScreenFit &) = delete;

    // The geometry of a window of `natural` size at `position` on a screen
    // with `available` room: as large as drawn where that fits, and wholly
    // inside the room.
    static QRect fitted(const QSize &natural, const QPoint &position, const QRect &available);

    // What to show: the window, or the scroll area around it.
    QWidget *shown() const;
    // The scroll area, while the screen is too small for the window.
    QScrollArea *scrollArea() const { return m_scrollArea; }

private:
    QWidget *m_window;
    QScrollArea *m_scrollArea = nullptr;
};

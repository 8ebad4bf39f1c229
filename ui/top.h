#pragma once

#include <QPoint>
#include <QWidget>

class QLabel;
class QMouseEvent;
class QPushButton;
class QVBoxLayout;

// Title bar of the frameless main window: drags the window, minimises it
// and closes it. It shows no title; the window title lives only in the
// system's task lists.
class Top : public QWidget
{
    Q_OBJECT

public:
    explicit Top(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    bool dragging;
    QPoint lastGlobalPos;     // pointer at the last press or drag step
    QWidget *titleArea;       // upper part: label and buttons
    QWidget *titleStrip;      // lower part: plain gradient
    QLabel *titleLabel;       // keeps the buttons at the right; stays empty
    QPushButton *btnMin;
    QPushButton *btnClose;
    QVBoxLayout *barLayout;
};

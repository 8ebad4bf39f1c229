#include "top.h"

#include "look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

QPoint globalPoint(const QMouseEvent *event)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return event->globalPosition().toPoint();
#else
    return event->globalPos();
#endif
}

} // namespace

Top::Top(QWidget *parent)
    : QWidget(parent)
    , dragging(false)
    , lastGlobalPos(0, 0)
{
    barLayout = new QVBoxLayout(this);
    // Parentless on purpose: adding them to the layout reparents them.
    titleArea = new QWidget;
    titleStrip = new QWidget;
    titleArea->setObjectName(QStringLiteral("titleArea"));
    titleStrip->setObjectName(QStringLiteral("titleStrip"));

    auto *row = new QHBoxLayout;
    titleLabel = new QLabel(this);
    btnMin = new QPushButton(this);
    btnClose = new QPushButton(this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    btnMin->setObjectName(QStringLiteral("btnMin"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setStyleSheet(QString::fromLatin1(Look::CloseButton));
    btnMin->setStyleSheet(QString::fromLatin1(Look::MinimiseButton));
    row->setContentsMargins(0, 0, 2, 0);
    titleLabel->setFixedSize(180, 22);
    btnMin->setFixedSize(30, 21);
    btnClose->setFixedSize(30, 21);
    row->addWidget(titleLabel);
    row->addStretch(0);
    row->addStretch(0);
    row->addWidget(btnMin);
    row->addWidget(btnClose);

    // The button is the context object, so each connection dies with it.
    connect(btnClose, &QPushButton::clicked, btnClose, [this]() { window()->close(); });
    connect(btnMin, &QPushButton::clicked, btnMin, [this]() { window()->showMinimized(); });
    titleArea->setLayout(row);

    barLayout->setSpacing(0);
    barLayout->setContentsMargins(0, 0, 0, 0);

    // Plain QWidgets paint no style-sheet background without this.
    titleArea->setAttribute(Qt::WA_StyledBackground, true);
    titleStrip->setAttribute(Qt::WA_StyledBackground, true);
    titleArea->setStyleSheet(QString::fromLatin1(Look::TitleArea));
    titleStrip->setStyleSheet(QString::fromLatin1(Look::TitleStrip));

    barLayout->addWidget(titleArea, 6);
    barLayout->addWidget(titleStrip, 1);
    setLayout(barLayout); // created on this widget already, so this only confirms it
}

// Any mouse button starts a drag; presses on the two buttons never get here.
// The window system moves the window itself where it can (snapping, and on
// Wayland the only way a window moves); elsewhere the title bar moves it.
void Top::mousePressEvent(QMouseEvent *event)
{
    QWindow *handle = window()->windowHandle();
    if (event->button() == Qt::LeftButton && handle && handle->startSystemMove()) {
        dragging = false;
        event->accept();
        return;
    }
    dragging = true;
    lastGlobalPos = globalPoint(event);
    QWidget::mousePressEvent(event);
}

void Top::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging) {
        // Global deltas keep the grab point under the pointer, across screens too.
        const QPoint pos = globalPoint(event);
        window()->move(window()->pos() + (pos - lastGlobalPos));
        lastGlobalPos = pos;
    }
    QWidget::mouseMoveEvent(event);
}

void Top::mouseReleaseEvent(QMouseEvent *event)
{
    dragging = false;
    QWidget::mouseReleaseEvent(event);
}

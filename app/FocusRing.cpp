/*
 * Keeps a transparent child widget laid around the focused control. The application's focusChanged
 * signal drives Follow, which picks the target and moves the event filter to it; Place then fits
 * the frame, again on each move, resize, show or hide of the target. The window passed in must be
 * a top-level one, since Follow compares it with the focused widget's window().
 */
#include "app/FocusRing.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

#include "app/IpAddressEdit.h"

namespace {

constexpr int kRingWidth = 2;
// The frame sits this far outside the control, so it does not cover its text.
constexpr int kRingOffset = 2;

}  // namespace

FocusRing::FocusRing(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { Follow(now); });
}

void FocusRing::Follow(QWidget* focused) {
    QWidget* target = focused;
    if (target != nullptr && target->window() != parentWidget()) target = nullptr;
    // The focus lands on one of the address's inner fields, whose parent is the address itself.
    if (target != nullptr) {
        if (auto* address = qobject_cast<IpAddressEdit*>(target->parentWidget())) target = address;
    }
    if (m_target != nullptr) m_target->removeEventFilter(this);
    m_target = target;
    if (m_target == nullptr) {
        hide();
        return;
    }
    m_target->installEventFilter(this);
    Place();
}

void FocusRing::Place() {
    if (m_target == nullptr || !m_target->isVisible()) {
        hide();
        return;
    }
    // 2 + 2 = 4 pixels on each side: a control of 100 x 20 gets a frame widget of 108 x 28.
    const int margin = kRingWidth + kRingOffset;
    const QPoint topLeft = m_target->mapTo(parentWidget(), QPoint(0, 0));
    setGeometry(QRect(topLeft, m_target->size()).adjusted(-margin, -margin, margin, margin));
    raise();
    show();
    update();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_target) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                Place();
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Highlight), kRingWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the path lies half a pen width (1 pixel) inside; otherwise
    // the outer half would be clipped.
    const qreal half = kRingWidth / 2.0;
    painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
}

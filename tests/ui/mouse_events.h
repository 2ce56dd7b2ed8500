#pragma once
// Mouse events sent straight to a widget, with global positions taken from
// the widget, so that tests do not depend on a window system's pointer.

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace mouse {

// BUTTON is the button pressed or released; for a move, the button held
// down during it (Qt::NoButton for a plain move).
inline void send(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                 QPoint global = QPoint(-1, -1))
{
    Qt::MouseButtons held = Qt::NoButton;
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove)
        held = button;
    if (global == QPoint(-1, -1))
        global = w->mapToGlobal(pos);
    QMouseEvent e(type, QPointF(pos), QPointF(global),
                  type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void move(QWidget *w, QPoint pos) { send(w, QEvent::MouseMove, pos, Qt::NoButton); }
inline void press(QWidget *w, QPoint pos, Qt::MouseButton b = Qt::LeftButton)
{
    send(w, QEvent::MouseButtonPress, pos, b);
}
inline void release(QWidget *w, QPoint pos, Qt::MouseButton b = Qt::LeftButton)
{
    send(w, QEvent::MouseButtonRelease, pos, b);
}
inline void leave(QWidget *w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

// Moves onto the middle of W, presses and releases the left button there.
inline void click(QWidget *w)
{
    const QPoint mid = w->rect().center();
    move(w, mid);
    press(w, mid);
    release(w, mid);
}

}  // namespace mouse

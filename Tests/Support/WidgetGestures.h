#pragma once

// Pointer gestures sent straight to a widget, as the window system would deliver them: moves with no
// button held, presses, releases and clicks at a point of the widget, and a short wait that keeps
// the event loop turning.

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointF>
#include <QWidget>

namespace velmo::gestures {

inline void send(QWidget* widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
                 const QPointF& at) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void mouseMove(QWidget* widget, const QPointF& at, Qt::MouseButtons held = Qt::NoButton) {
    send(widget, QEvent::MouseMove, Qt::NoButton, held, at);
}

inline void mousePress(QWidget* widget, Qt::MouseButton button, Qt::KeyboardModifiers, const QPointF& at) {
    mouseMove(widget, at);
    send(widget, QEvent::MouseButtonPress, button, button, at);
}

inline void mouseRelease(QWidget* widget, Qt::MouseButton button, Qt::KeyboardModifiers, const QPointF& at) {
    send(widget, QEvent::MouseButtonRelease, button, Qt::NoButton, at);
}

inline void mouseClick(QWidget* widget, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                       const QPointF& at) {
    mousePress(widget, button, modifiers, at);
    mouseRelease(widget, button, modifiers, at);
}

inline void qWait(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace velmo::gestures

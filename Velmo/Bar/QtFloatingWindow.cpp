/*
 * Shows one content view in a QtPanelWindow it owns, forwarding frame and appearance calls to that
 * window and keeping a raw pointer to the view for repaints and size hints.
 */
#include "Velmo/Bar/QtFloatingWindow.h"

#include <QWidget>

namespace velmo {

namespace {

// Records the raw pointer before ownership moves on. The header declares content_ ahead of
// window_, so content_'s null initialiser cannot run later and wipe it.
std::unique_ptr<QWidget> keep(std::unique_ptr<QWidget> content, QWidget*& pointer) {
    pointer = content.get();
    return content;
}

} // namespace

QtFloatingWindow::QtFloatingWindow(std::unique_ptr<QWidget> content, bool transparentForInput)
    : window_(keep(std::move(content), content_)) {
    if (transparentForInput) window_.widget()->setWindowFlag(Qt::WindowTransparentForInput, true);
}

void QtFloatingWindow::setFrame(const Rect& frame) {
    window_.setFrame(frame);
    if (content_) content_->update();
}

void QtFloatingWindow::orderOut() {
    window_.widget()->hide();
}

void QtFloatingWindow::setDarkAppearance(bool dark) {
    dark_ = dark;
    window_.setDarkAppearance(dark);
}

Size QtFloatingWindow::fittingSize() {
    const QSize hint = content_ ? content_->sizeHint() : QSize();
    return {static_cast<double>(hint.width()), static_cast<double>(hint.height())};
}

} // namespace velmo

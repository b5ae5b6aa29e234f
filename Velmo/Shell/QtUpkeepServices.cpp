/*
 * Asks the user to confirm an installation in a modal box, and tells whether a point lies on one
 * of the program's visible top-level windows. The box accepts only through its confirming button,
 * with the keyboard's Return kept away from it.
 */
#include "Velmo/Shell/QtUpkeepServices.h"

#include "Velmo/Bar/DesktopLook.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace velmo {

namespace {

// Return and Enter end nothing in the confirmation: a stray key press must not install.
class SwallowReturn : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Key_Enter is the keypad's key. Returning true stops the event before the box or the
            // focused button sees it.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                event->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

bool QtInstallConfirmation::confirm(const InstallQuestion& question) {
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setText(QString::fromStdString(question.message));
    box.setInformativeText(QString::fromStdString(question.informative));
    QPushButton* cancel =
        box.addButton(QString::fromStdString(question.cancelTitle), QMessageBox::RejectRole);
    QPushButton* accept =
        box.addButton(QString::fromStdString(question.confirmTitle), QMessageBox::AcceptRole);
    // Qt would pick the accepting button as the default; neither button may be one.
    for (QPushButton* button : {cancel, accept}) {
        // An auto-default button would become the default again on gaining focus, so clearing the
        // default alone is not enough.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    box.setEscapeButton(cancel);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    SwallowReturn filter;
    box.installEventFilter(&filter);
    // Key events go to the focused button first, so the filter must sit on the buttons as well as
    // on the box.
    for (QPushButton* button : {cancel, accept})
        button->installEventFilter(&filter);
    DesktopLook::apply(box);
    if (onShown) {
        // The zero timer fires once exec below runs its loop, so the callback meets a box already
        // shown and can answer it.
        QTimer::singleShot(0, &box, [this, &box] { onShown(box); });
    }
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
    // Escape counts as the cancel button, so it gives false.
    return box.clickedButton() == accept;
}

bool QtOwnWindows::contain(Point point) {
    // Qt's global coordinates are the root's.
    const QPoint at(static_cast<int>(point.x), static_cast<int>(point.y));
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        // The frame geometry includes the title bar and borders the window manager adds, so a
        // point on those counts too.
        if (widget->isVisible() && widget->frameGeometry().contains(at)) return true;
    }
    return false;
}

} // namespace velmo

/*
 * Shows a warning in a message box and returns once the user has dismissed it.
 */
#include "Velmo/Controller/MessageBoxAlertPresenter.h"

#include "Velmo/Bar/DesktopLook.h"

#include <QApplication>
#include <QMessageBox>

namespace velmo {

void MessageBoxAlertPresenter::present(const std::string& title, const std::string& informative) {
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setText(QString::fromStdString(title));
    box.setInformativeText(QString::fromStdString(informative));
    box.setStandardButtons(QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    DesktopLook::apply(box);
    // Shown before `exec` so that raising and activating act on a visible window; `exec` then
    // blocks in its own event loop.
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
}

} // namespace velmo

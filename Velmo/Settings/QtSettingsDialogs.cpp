#include "Velmo/Settings/QtSettingsDialogs.h"

#include "Locale/L10n.h"
#include "Velmo/Bar/DesktopLook.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace velmo {

QtDestructiveConfirmation::QtDestructiveConfirmation(QWidget* parent, std::function<void(QMessageBox&)> shown)
    : parent_(parent), shown_(std::move(shown)) {}

bool QtDestructiveConfirmation::confirm(const std::string& message, const std::string& informative,
                                        const std::string& cancelTitle, const std::string& destructiveTitle) {
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(message), QString::fromStdString(message),
                    QMessageBox::NoButton, parent_);
    box.setInformativeText(QString::fromStdString(informative));
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* cancel = box.addButton(QString::fromStdString(cancelTitle), QMessageBox::RejectRole);
    auto* remove = box.addButton(QString::fromStdString(destructiveTitle), QMessageBox::DestructiveRole);
    box.setEscapeButton(cancel);
    // No button is the default: Return confirms nothing, and the focused button takes only Space.
    for (auto* button : {cancel, remove}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    cancel->setFocus();
    DesktopLook::apply(box);
    if (shown_) QTimer::singleShot(0, &box, [this, &box] { shown_(box); });
    box.activateWindow();
    box.exec();
    return box.clickedButton() == remove;
}

QtApplicationPicker::QtApplicationPicker(std::vector<std::filesystem::path> applicationFolders,
                                         QWidget* parent)
    : folders_(std::move(applicationFolders)), parent_(parent) {}

std::optional<std::vector<std::filesystem::path>> QtApplicationPicker::chooseApplications() {
    QFileDialog dialog(parent_);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(QStringLiteral("*.desktop"));
    dialog.setWindowTitle(QString::fromStdString(L10n::t("settings.excluded.add")));
    if (!folders_.empty()) dialog.setDirectory(QString::fromStdString(folders_.back().string()));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    std::vector<std::filesystem::path> chosen;
    for (const auto& file : dialog.selectedFiles())
        chosen.emplace_back(file.toStdString());
    return chosen;
}

} // namespace velmo

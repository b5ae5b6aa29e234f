/*
 * Runs two modal dialogs and turns their outcome into plain values: a yes or no for a destructive
 * step, and the locations of the applications picked from a list. Both dialogs live on the stack
 * and block in exec(), which runs its own event loop, so results are read from the widgets after
 * it returns. The picker gathers identifiers from the desktop entries in its folders, has the
 * finder resolve them, and fills the list in sorted order. An optional callback receives each
 * dialog once that loop is running.
 */
#include "Velmo/Settings/QtSettingsDialogs.h"

#include "Locale/L10n.h"
#include "Velmo/Bar/DesktopLook.h"

#include <QCollator>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QIcon>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

namespace velmo {

QtDestructiveConfirmation::QtDestructiveConfirmation(QWidget* parent, std::function<void(QMessageBox&)> shown)
    : parent_(parent), shown_(std::move(shown)) {}

// Returns true only when the destructive button itself was clicked; every other way out counts as
// a refusal. The message serves as both window title and text.
bool QtDestructiveConfirmation::confirm(const std::string& message, const std::string& informative,
                                        const std::string& cancelTitle, const std::string& destructiveTitle) {
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(message), QString::fromStdString(message),
                    QMessageBox::NoButton, parent_);
    box.setInformativeText(QString::fromStdString(informative));
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* cancel = box.addButton(QString::fromStdString(cancelTitle), QMessageBox::RejectRole);
    auto* remove = box.addButton(QString::fromStdString(destructiveTitle), QMessageBox::DestructiveRole);
    // Ties Escape and closing the window to the cancel button.
    box.setEscapeButton(cancel);
    // No button is the default: Return confirms nothing, and the focused button takes only Space.
    for (auto* button : {cancel, remove}) {
        // An autoDefault button, the usual state in a dialog, takes Return while it has the focus,
        // so this must be off as well as the default mark.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // Space therefore cancels unless the user moves the focus first.
    cancel->setFocus();
    DesktopLook::apply(box);
    // exec() blocks, so the callback is queued and runs once the event loop starts. With the box
    // as context, the timer is dropped if the box is gone, and the reference cannot outlive it.
    if (shown_) QTimer::singleShot(0, &box, [this, &box] { shown_(box); });
    box.activateWindow();
    box.exec();
    return box.clickedButton() == remove;
}

namespace {

// The icon a desktop entry names: a theme icon's name or an image file's path.
QIcon entryIcon(const std::filesystem::path& entry) {
    // Reads the entry line by line and stops at the first Icon line of the main group. A file that
    // cannot be opened or names no icon gives a null icon, and the application is still listed.
    QFile file(QString::fromStdString(entry.string()));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    bool inMainGroup = false;
    // Entries are small; a bounded read keeps a strange file from costing much.
    for (int line = 0; line < 400 && !file.atEnd(); ++line) {
        // At most 400 reads of 4096 bytes, 1,638,400 bytes in all. A longer line comes back in
        // pieces, each counted as a line.
        const QString text = QString::fromUtf8(file.readLine(4096)).trimmed();
        if (text.startsWith(QLatin1Char('['))) {
            // Other groups, such as those for an entry's extra actions, can carry their own Icon
            // line; leaving the main group switches the search off.
            inMainGroup = text == QStringLiteral("[Desktop Entry]");
            continue;
        }
        // Translated keys such as "Icon[de]=" do not match.
        if (!inMainGroup || !text.startsWith(QStringLiteral("Icon="))) continue;
        // 5 is the length of "Icon=".
        const QString name = text.mid(5).trimmed();
        if (name.isEmpty()) return {};
        return name.startsWith(QLatin1Char('/')) ? QIcon(name) : QIcon::fromTheme(name);
    }
    return {};
}

} // namespace

QtApplicationPicker::QtApplicationPicker(std::vector<std::filesystem::path> applicationFolders,
                                         std::shared_ptr<Platform::ApplicationFinder> finder, QWidget* parent,
                                         std::function<void(QDialog&)> shown)
    : folders_(std::move(applicationFolders)), finder_(std::move(finder)), parent_(parent),
      shown_(std::move(shown)) {}

// Lists what the picker shows. The folders supply only identifiers; name and location come from
// the finder. Without a finder the list is empty.
std::vector<Platform::Application> QtApplicationPicker::offered() const {
    std::vector<Platform::Application> found;
    if (!finder_) return found;
    std::set<std::string> seen;
    for (const auto& folder : folders_) {
        std::error_code error;
        std::vector<std::string> identifiers;
        // The error code overloads keep a missing or unreadable folder from throwing: the loop
        // ends, names gathered so far are kept, and the next folder follows. Subfolders are not
        // entered.
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            // stem() drops only the last extension: "org.example.editor.desktop" gives
            // "org.example.editor".
            if (it->path().extension() == ".desktop") identifiers.push_back(it->path().stem().string());
        }
        for (const auto& identifier : identifiers) {
            // An identifier present in several folders is looked up once, at its first appearance,
            // so it cannot be listed twice.
            if (!seen.insert(identifier).second) continue;
            if (auto application = finder_->application(identifier)) found.push_back(std::move(*application));
        }
    }
    QCollator collator;
    // Digits compare as numbers, so "Tool 2" comes before "Tool 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(found.begin(), found.end(), [&collator](const auto& one, const auto& other) {
        return collator.compare(QString::fromStdString(one.name), QString::fromStdString(other.name)) < 0;
    });
    return found;
}

// Gives nothing on cancel and also when no row is selected, so a returned list has at least one
// location.
std::optional<std::vector<std::filesystem::path>> QtApplicationPicker::chooseApplications() {
    QDialog dialog(parent_);
    dialog.setWindowTitle(QString::fromStdString(L10n::t("settings.excluded.add")));
    auto* stack = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setIconSize(QSize(24, 24));
    list->setAccessibleName(dialog.windowTitle());
    // Row n of the list stands for applications[n], which the loop at the end relies on. The list
    // widget must not be sorted or filtered on its own.
    const auto applications = offered();
    for (const auto& application : applications) {
        auto* item = new QListWidgetItem(entryIcon(application.location),
                                         QString::fromStdString(application.name), list);
        item->setToolTip(QString::fromStdString(application.identifier));
    }
    if (list->count() > 0) list->setCurrentRow(0);
    stack->addWidget(list, 1);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QString::fromStdString(L10n::t("common.cancel")), QDialogButtonBox::RejectRole);
    auto* add = buttons->addButton(QString::fromStdString(L10n::t("settings.excluded.choose")),
                                   QDialogButtonBox::AcceptRole);
    // The first row was selected before the selection signal is connected below, so the starting
    // state is set by hand.
    add->setEnabled(list->count() > 0);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Activating a row, by double click or Return for instance, accepts the whole current
    // selection, not just that row.
    QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    QObject::connect(list, &QListWidget::itemSelectionChanged, add,
                     [list, add] { add->setEnabled(!list->selectedItems().isEmpty()); });
    stack->addWidget(buttons);
    dialog.resize(360, 420);
    list->setFocus();
    if (shown_) QTimer::singleShot(0, &dialog, [this, &dialog] { shown_(dialog); });
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    std::vector<std::filesystem::path> chosen;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->isSelected())
            chosen.emplace_back(applications[static_cast<std::size_t>(row)].location);
    if (chosen.empty()) return std::nullopt;
    return chosen;
}

} // namespace velmo

#pragma once

// The installed extensions page: the list of every extension folder of the data root with its
// buttons (install from a file, install from the clipboard, remove) and the drop hint, beside it
// the detail pane of the selected folder or, without one, a prompt with a link to the store, and
// under both the maker's row. The page changes only the selection and the current page of the
// model; installs and removals go through the model's handlers, and the lists come from the
// application.
//
// The list builds its rows only as they scroll near its view. A row's fill eases as it is hovered
// or selected, and a newly selected row the list does not show
// is scrolled into view over 0.15 s, eased out; under reduced motion both happen at once. The drop
// hint shrinks to 0.85 of its size before it is cut.
//
// A detail pane rebuilt for the same folder keeps the keyboard focus on the control that had it.
//
// The list takes the arrow keys and dropped files; an item dropped that is not a local file (a
// web address, say) is refused and never fetched. The button bar draws remove, then also the
// clipboard button, as bare symbols when the column is too narrow for their titles.
//
// Thread contract: main thread only.

#include "Bar/Animation.h"
#include "Base/Observable.h"
#include "Base/Time.h"
#include "Platform/DesktopPreferences.h"

#include <QList>
#include <QScrollArea>
#include <QUrl>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QLabel;
class QTimer;
class QVBoxLayout;

namespace velmo {

class ElidedLabel;
class FinderButton;
class ExtensionListRow;
class IconImageStore;
class SettingsModel;

// The list of folders: takes the keyboard focus, the arrow keys and drops.
class ExtensionList : public QScrollArea {
public:
    explicit ExtensionList(QWidget* parent = nullptr);
    std::function<bool(int delta)> onArrow;
    // The dropped files in order; false refuses the drop.
    std::function<bool(const QList<QUrl>& urls)> onDrop;
    bool isDropTarget() const { return dropTarget_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void setDropTarget(bool on);
    bool dropTarget_ = false;
    QWidget* dropFrame_ = nullptr;
    QWidget* focusFrame_ = nullptr;
};

class ExtensionsPage : public QWidget {
public:
    // The list column's width when the page has room, and the least it narrows to so that the
    // detail column keeps `detailLeastWidth`.
    static constexpr int listColumnWidth = 300;
    static constexpr int listLeastWidth = 230;
    static constexpr int detailLeastWidth = 270;
    // The list column's width on a page `pageWidth` wide.
    static int listWidthFor(int pageWidth);

    enum class ButtonID { install, clipboard, remove };

    struct Parts {
        std::shared_ptr<SettingsModel> model;
        // The program's icon store for pictures; without one, plates show symbols only.
        IconImageStore* icons = nullptr;
        // Asks for a package file or folder; nothing when cancelled. A file dialog without.
        std::function<std::optional<std::filesystem::path>()> chooseFile = {};
        // The maker's row under the columns, when the window has one.
        std::function<QWidget*(QWidget* parent)> makerRow = {};
        // What the rows and the list's scrolling move on: the system clock and full motion
        // without.
        const Time::Clock* clock = nullptr;
        const Platform::DesktopPreferences* preferences = nullptr;
    };

    explicit ExtensionsPage(Parts parts, QWidget* parent = nullptr);
    ~ExtensionsPage() override;

    // The local files among dropped items, in order; every other item is left out.
    static std::vector<std::filesystem::path> droppedFiles(const QList<QUrl>& urls);
    // Installs the dropped files one after the other, after the drop has finished; false (nothing
    // happens) when no file came.
    bool installDropped(const QList<QUrl>& urls);
    void chooseFileToInstall();
    // Picks the first of the button bar's three forms that fits `width`: all titled, remove as a
    // bare symbol, then also the clipboard button.
    void fitButtons(int width);

    // For tests and the window.
    ExtensionList* list() const { return list_; }
    // The list's rows by position; a row is built once it comes near the list's view (a view's
    // height above or below it), so until then its place holds null.
    const std::vector<ExtensionListRow*>& rows() const { return rows_; }
    QWidget* rowsArea() const { return rowsArea_; }
    // Where row `index` lies in the list's content, `width` wide.
    static QRect rowSpan(std::size_t index, int width);
    FinderButton* button(ButtonID which) const;
    const std::set<ButtonID>& compactButtons() const { return compact_; }
    QWidget* detail() const { return detail_; }
    bool showsPrompt() const { return prompt_ != nullptr; }
    FinderButton* storeLink() const { return storeLink_; }
    ElidedLabel* dropHint() const { return hint_; }
    // Moves the list's scrolling to where its glide stands now (each frame does).
    void stepScroll();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildList();
    // Builds the rows near the list's view that are not built yet, and sizes the built ones.
    void buildRowsInView();
    void rebuildDetail();
    void selectionChanged();
    QWidget* makePrompt();
    // Scrolls the list until row `index` shows, eased unless motion is reduced.
    void scrollTo(std::size_t index);
    double now() const;

    Parts parts_;
    std::vector<Signal::Token> tokens_;
    ExtensionList* list_ = nullptr;
    QWidget* rowsArea_ = nullptr;
    std::vector<ExtensionListRow*> rows_;
    // The identifiers the store updates, once per rebuild of the list.
    std::set<std::string> updatable_;
    QWidget* listColumn_ = nullptr;
    FinderButton* buttons_[3] = {};
    QString titles_[3];
    int fullWidth_[3] = {};
    int compactWidth_[3] = {};
    std::set<ButtonID> compact_;
    ElidedLabel* hint_ = nullptr;
    QVBoxLayout* detailSlot_ = nullptr;
    QWidget* detail_ = nullptr;
    QWidget* prompt_ = nullptr;
    // The folder the detail pane shows; none for the prompt.
    std::optional<std::filesystem::path> detailFolder_;
    FinderButton* storeLink_ = nullptr;
    AnimatedValue scroll_;
    QTimer* scrollFrames_ = nullptr;
};

} // namespace velmo

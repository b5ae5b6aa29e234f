/*
 * Builds and runs the settings window: a sidebar of pages beside a stack of page widgets, with an
 * error banner above them. The model holds the state: a chosen sidebar row writes the model's
 * page, and the subscription to that page calls back to select the row and raise the matching
 * widget. A language change throws the content away and builds it anew, while a theme change
 * restyles it in place. The sidebar rows are items rather than widgets, so separate accessibility
 * classes present them to screen readers. Closing hides the window, and presenting it again fits
 * it to the screen before it is shown.
 */
#include "Velmo/Settings/SettingsWindow.h"

#include "Locale/L10n.h"
#include "Platform/DesktopPreferences.h"
#include "Settings/VelmoInfo.h"
#include "Velmo/Bar/DrawnAccessibleChildren.h"
#include "Velmo/Bar/IconView.h"
#include "Velmo/Settings/AppearancePage.h"
#include "Velmo/Settings/ExcludedAppsPage.h"
#include "Velmo/Settings/ExtensionMakerRow.h"
#include "Velmo/Settings/ExtensionsPage.h"
#include "Velmo/Settings/GeneralPage.h"
#include "Velmo/Settings/LayoutDesignerPage.h"
#include "Velmo/Settings/SensePage.h"
#include "Velmo/Settings/SettingsWidgets.h"
#include "Velmo/Settings/StorePage.h"
#include "Velmo/Settings/SyncPage.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <utility>

namespace velmo {

using namespace SettingsWidgets;

namespace {

// Holds the page's number on a page's row. Section headers carry no value here, so whether this
// data is valid is what tells a page from a header throughout the sidebar code.
constexpr int pageRole = Qt::UserRole + 1;

const char* symbolOf(SettingsPage page) {
    switch (page) {
    case SettingsPage::general:
        return "gearshape";
    case SettingsPage::appearance:
        return "paintpalette";
    case SettingsPage::actions:
        return "square.grid.2x2";
    case SettingsPage::sense:
        return "sparkles";
    case SettingsPage::extensions:
        return "puzzlepiece.extension";
    case SettingsPage::store:
        return "bag";
    case SettingsPage::excluded:
        return "nosign";
    case SettingsPage::sync:
        return "icloud";
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return "gearshape";
}

// Arrow keys move between pages only, over the section headers.
class SidebarList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    // Walks from the current row in the direction of the key until a row with page data turns up.
    // With a header at row 4 between pages at rows 3 and 5, Down from 3 skips 4 and lands on 5.
    // Other cursor actions keep the list's own behaviour.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        const int step = (action == MoveUp || action == MovePrevious || action == MovePageUp) ? -1 : 1;
        if (action != MoveUp && action != MoveDown && action != MovePrevious && action != MoveNext)
            return QListWidget::moveCursor(action, modifiers);
        for (int row = currentRow() + step; row >= 0 && row < count(); row += step) {
            if (item(row)->data(pageRole).isValid()) return model()->index(row, 0);
        }
        // No page lies further that way, so the cursor stays. Up from the first page thus never
        // lands on the header above it.
        return currentIndex();
    }
};

// One row of the sidebar as a screen reader meets it: a section header is a heading that cannot be
// chosen or acted on; a page is a list item, chosen by pressing it.
class SidebarRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Keeps the row's number, not a pointer to its item, and looks the item up on each call. A
    // screen reader may hold this object after the list is gone: the guarded pointer is then null
    // and the interface reports itself invalid.
    SidebarRowAccessible(SidebarList* list, int row) : list_(list), row_(row) {}

    bool isValid() const override { return item() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return list_ ? QAccessible::queryAccessibleInterface(list_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        const QListWidgetItem* shown = item();
        return shown && kind == QAccessible::Name ? shown->text() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    // The item's rectangle is in the viewport's coordinates, while accessibility wants screen
    // coordinates, so the corner is mapped and the size kept.
    QRect rect() const override {
        const QListWidgetItem* shown = item();
        if (!shown) return {};
        const QRect local = list_->visualItemRect(shown);
        return QRect(list_->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override {
        return isPage() ? QAccessible::ListItem : QAccessible::Heading;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        const QListWidgetItem* shown = item();
        if (!shown) return state;
        // A row counts as invisible when the list is hidden or when the row is scrolled wholly out
        // of the viewport; a partly visible row still counts as visible.
        state.invisible =
            !list_->isVisible() || !list_->viewport()->rect().intersects(list_->visualItemRect(shown));
        // A header reports nothing beyond its visibility: it can be neither selected nor focused.
        if (!isPage()) return state;
        state.selectable = true;
        state.selected = shown->isSelected();
        state.focusable = true;
        // Keyboard focus belongs to the list widget, so a row has it only as the current row of a
        // focused list.
        state.focused = list_->hasFocus() && list_->currentItem() == shown;
        return state;
    }
    // Offers the action interface for pages alone, so a header is not announced as something that
    // can be pressed.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface && isPage()
                   ? static_cast<QAccessibleActionInterface*>(this)
                   : nullptr;
    }

    QStringList actionNames() const override { return isPage() ? QStringList{pressAction()} : QStringList{}; }
    // Making the item current takes the same path as a click: the list's change signal fires and
    // the window writes the page to the model.
    void doAction(const QString& name) override {
        if (name == pressAction() && isPage()) list_->setCurrentItem(item());
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int row() const { return row_; }

private:
    // Null when the list is destroyed or now has fewer rows than this one's number; the callers
    // here check for that or pass through isPage() first.
    QListWidgetItem* item() const { return list_ && row_ < list_->count() ? list_->item(row_) : nullptr; }
    bool isPage() const {
        const QListWidgetItem* shown = item();
        return shown && shown->data(pageRole).isValid();
    }

    QPointer<SidebarList> list_;
    int row_;
};

// Presents the list's rows, headers included, as its children in row order, so a child's index
// equals its row number. The row count is read live from the list.
class SidebarAccessible : public QAccessibleWidget {
public:
    explicit SidebarAccessible(SidebarList* list) : QAccessibleWidget(list, QAccessible::List), list_(list) {}

    int childCount() const override { return list_->count(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= list_->count()) return nullptr;
        // The row number as text is the key of the row's interface in rows_; the lambda builds the
        // interface for that key.
        return rows_.child(std::to_string(index), [&] { return new SidebarRowAccessible(list_, index); });
    }
    // An interface of another class, or a row that no longer exists, gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* row = dynamic_cast<const SidebarRowAccessible*>(child);
        return row && row->isValid() ? row->row() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        return DrawnAccessibleChildren::at(*this, x, y);
    }
    // Null while the list lacks focus or has no current row; currentRow() is -1 in the latter
    // case.
    QAccessibleInterface* focusChild() const override {
        return list_->hasFocus() && list_->currentRow() >= 0 ? child(list_->currentRow()) : nullptr;
    }

private:
    SidebarList* list_;
    DrawnAccessibleChildren rows_;
};

// Qt offers each object to the installed factories by class name. SidebarList has no Q_OBJECT
// macro, so its name reads as QListWidget, and the cast is what tells it from other lists.
// Returning null leaves those to Qt's own handling.
QAccessibleInterface* sidebarFactory(const QString&, QObject* object) {
    if (auto* list = dynamic_cast<SidebarList*>(object)) return new SidebarAccessible(list);
    return nullptr;
}

// Starts from the application's default palette, so roles not set here keep its colours. Setting a
// role without a group sets it for active, inactive and disabled alike.
QPalette darkPalette() {
    QPalette palette;
    const QColor window(0x1e, 0x1f, 0x23), base(0x26, 0x27, 0x2c), text(0xe8, 0xe8, 0xec);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x33, 0x34, 0x3a));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9b, 0xa3));
    // White on the highlight reads at 4.5:1, and the highlight stands out 3:1 from the window.
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x6f, 0xe0));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x6e, 0xa8, 0xff));
    // The disabled colours must follow the general ones: a later setColor without a group would
    // overwrite them.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6c, 0x6d, 0x75));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6c, 0x6d, 0x75));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x6c, 0x6d, 0x75));
    return palette;
}

// The light counterpart of darkPalette(), with the same rule that disabled colours come last. It
// sets no tooltip colours, so these stay at the application's defaults.
QPalette lightPalette() {
    QPalette palette;
    const QColor window(0xf2, 0xf2, 0xf4), text(0x1d, 0x1d, 0x1f);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0xfb, 0xfb, 0xfd));
    palette.setColor(QPalette::ButtonText, text);
    // Secondary text keeps 4.5:1 on the window and on the grey of a badge.
    palette.setColor(QPalette::PlaceholderText, QColor(0x5c, 0x5c, 0x61));
    palette.setColor(QPalette::Highlight, QColor(0x0a, 0x64, 0xd8));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x0a, 0x5c, 0xc8));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0xa0, 0xa0, 0xa5));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xa0, 0xa0, 0xa5));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0xa0, 0xa0, 0xa5));
    return palette;
}

QIcon drawSymbolIcon(const char* symbol, const QColor& color, const QColor& selected);

// Drawn once per symbol and colours: the window rebuilds its sidebar on every language change. A
// selected row shows the symbol in the colour of its highlighted text.
QIcon symbolIcon(const char* symbol, const QPalette& palette) {
    // Lives as long as the process and is not locked, so it belongs to the main thread. The
    // colours are part of the key, so a scheme change draws new icons and switching back finds the
    // earlier ones. An empty icon from a failed drawing is kept as well.
    static std::map<std::tuple<std::string, QRgb, QRgb>, QIcon> drawn;
    const QColor color = palette.color(QPalette::WindowText);
    const QColor selected = palette.color(QPalette::HighlightedText);
    const auto key = std::make_tuple(std::string(symbol), color.rgba(), selected.rgba());
    if (auto found = drawn.find(key); found != drawn.end()) return found->second;
    QIcon icon = drawSymbolIcon(symbol, color, selected);
    drawn.emplace(key, icon);
    return icon;
}

// Draws the symbol twice, once for ordinary rows and once for the selected row, since the
// highlight needs another ink. The symbol takes 24 of the 32 pixels, leaving 4 on each side, and
// the sidebar shows the result at 16.
QIcon drawSymbolIcon(const char* symbol, const QColor& color, const QColor& selected) {
    QIcon icon;
    for (const auto& [mode, ink] :
         {std::make_pair(QIcon::Normal, color), std::make_pair(QIcon::Selected, selected)}) {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // A symbol that cannot be drawn gives an empty icon rather than a half-filled one; the row
        // then shows its text alone.
        if (!drawSymbol(painter, symbol, QRectF(4, 4, 24, 24), ink)) return {};
        icon.addPixmap(pixmap, mode);
    }
    return icon;
}

// Stands in for a page that has no widget of its own, showing just its title, so that the page
// still takes its place in the stack.
QWidget* emptyPage(SettingsPage page) {
    auto* widget = new QWidget;
    auto* stack = new QVBoxLayout(widget);
    stack->setContentsMargins(20, 20, 20, 20);
    auto* title = new QLabel(text(L10n::t(titleKey(page))), widget);
    title->setFont(SettingsFonts::title());
    stack->addWidget(title);
    stack->addStretch(1);
    return widget;
}

// The sidebar's version line: selectable text whose click the application counts.
class VersionLine : public QLabel {
public:
    VersionLine(const QString& content, std::function<void()> onClick, QWidget* parent)
        : QLabel(content, parent), onClick_(std::move(onClick)) {}

protected:
    // The label handles the press first, so text selection begins as usual, and then the click is
    // reported. A press of any mouse button counts, and an empty callback is skipped.
    void mousePressEvent(QMouseEvent* event) override {
        QLabel::mousePressEvent(event);
        if (onClick_) onClick_();
    }

private:
    std::function<void()> onClick_;
};

} // namespace

// The layout must exist before rebuild(), which puts the content into it, and the content must
// exist before the subscriptions, whose handlers use the sidebar, banner and pages.
SettingsWindow::SettingsWindow(Parts parts, QWidget* parent)
    : QWidget(parent, Qt::Window), parts_(std::move(parts)) {
    fitToScreen();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    rebuild();

    auto& model = *parts_.model;
    // Taken before subscribing, so that a sync already running when the window is made does not
    // look like one that has just started.
    lastSyncBusy_ = model.sync.busy.get();
    tokens_.push_back(model.language()->revision.subscribe([this] {
        // The language may change from inside a page's own handler: rebuild once it has returned.
        if (rebuildQueued_) return;
        // Several language changes before the event loop runs again lead to a single rebuild. The
        // window is the context object of the queued call, so the call is dropped if the window is
        // destroyed first.
        rebuildQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                rebuildQueued_ = false;
                rebuild();
            },
            Qt::QueuedConnection);
    }));
    tokens_.push_back(model.page.subscribe([this] { showPage(); }));
    tokens_.push_back(model.editError.subscribe([this] { showBanner(); }));
    tokens_.push_back(model.settings.subscribe([this] { applyTheme(); }));
    // Jumps to the sync page only when busy goes from false to true, so the user may leave that
    // page while the sync runs. The pages are disabled meanwhile, but the sidebar stays usable.
    tokens_.push_back(model.sync.busy.subscribe([this] {
        const bool busy = parts_.model->sync.busy.get();
        const bool started = busy && !lastSyncBusy_;
        lastSyncBusy_ = busy;
        if (started && parts_.model->page.get() != SettingsPage::sync)
            parts_.model->page.set(SettingsPage::sync);
        if (pages_) pages_->setEnabled(!busy);
    }));
}

SettingsWindow::~SettingsWindow() = default;

QSize SettingsWindow::openingSize(const QSize& available) {
    return QSize(std::min(idealWidth, available.width()), std::min(idealHeight, available.height()));
}

// The minimum is capped by the screen too; otherwise a small screen would be forced to hold a
// window larger than itself.
QSize SettingsWindow::leastSize(const QSize& available) {
    return QSize(std::min(minimumWidth, available.width()), std::min(minimumHeight, available.height()));
}

// Centres the window unless it already has a place, then pushes it inside the area. In an area
// from 0 with width 1920, a window 1000 wide is centred at x = 460, and one placed at 1500 is
// pulled back to 920.
QPoint SettingsWindow::openingPlace(const QRect& available, const QSize& size, std::optional<QPoint> placed) {
    const QPoint wanted = placed ? *placed
                                 : QPoint(available.left() + (available.width() - size.width()) / 2,
                                          available.top() + (available.height() - size.height()) / 2);
    // QRect::right() is left + width - 1, hence the + 1. The outer max wins when the window is
    // larger than the area: a width of 2000 in 1920 gives -80, which becomes 0, keeping the
    // leading corner of the coordinates visible.
    const int x = std::max(available.left(), std::min(wanted.x(), available.right() + 1 - size.width()));
    const int y = std::max(available.top(), std::min(wanted.y(), available.bottom() + 1 - size.height()));
    return {x, y};
}

void SettingsWindow::fitToScreen() {
    // The available area leaves out the desktop's panels and is in logical units, so a scaled
    // screen never gets a window taller or wider than it.
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect area = shown ? shown->availableGeometry() : QRect(0, 0, idealWidth, idealHeight);
    setMinimumSize(leastSize(area.size()));
    // A visible window keeps the size and place the user gave it; only its minimum is renewed. A
    // hidden one goes back to the opening size.
    if (isVisible()) return;
    resize(openingSize(area.size()));
    // A window opened again (by a second start, from the tray) opens wholly inside the area too,
    // its frame with it once the desktop has told its size.
    const std::optional<QPoint> placed =
        testAttribute(Qt::WA_Moved) ? std::optional<QPoint>(pos()) : std::nullopt;
    // The difference is the title bar and borders, and is zero while the desktop has not yet
    // reported a frame. move() places the frame's corner, so the frame's size is the one to fit.
    // move() also sets WA_Moved, so later calls start from the current position.
    const QSize frame = size() + (frameGeometry().size() - geometry().size());
    move(openingPlace(area, frame, placed));
}

// Replaces the whole content, so whatever must survive a language change has to live in the model
// or in parts_, not in a page widget.
void SettingsWindow::rebuild() {
    auto& model = *parts_.model;
    if (content_) {
        layout()->removeWidget(content_);
        content_->hide();
        // Deleted later, not at once, because events for the old widgets may still be pending;
        // hiding it keeps it from showing beside the new content until then.
        content_->deleteLater();
    }
    setWindowTitle(text(L10n::t("settings.windowTitle")));
    // The scheme first, so that the new content is built in its colours once.
    applyScheme(*this, themePalette());
    setLayoutDirection(L10n::isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);

    content_ = new QWidget(this);
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    banner_ = new QLabel(content_);
    banner_->setWordWrap(true);
    banner_->setFont(SettingsFonts::note());
    banner_->setContentsMargins(16, 6, 16, 6);
    banner_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    QPalette bannerPalette = banner_->palette();
    bannerPalette.setColor(QPalette::WindowText, SettingsColors::error());
    banner_->setPalette(bannerPalette);
    stack->addWidget(banner_);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(0);
    stack->addLayout(columns, 1);

    auto* side = new QWidget(content_);
    side->setFixedWidth(sidebarWidth);
    auto* sideStack = new QVBoxLayout(side);
    sideStack->setContentsMargins(0, 0, 0, 0);
    // The static initialiser installs the factory once per process, though rebuild() runs many
    // times, and before the first sidebar exists.
    static const bool sidebarReadable = [] {
        QAccessible::installFactory(sidebarFactory);
        return true;
    }();
    (void)sidebarReadable;
    sidebar_ = new SidebarList(side);
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setSelectionMode(QAbstractItemView::SingleSelection);
    sidebar_->setAccessibleName(text(L10n::t("settings.windowTitle")));
    sidebar_->setIconSize(QSize(16, 16));
    const QPalette iconPalette = themePalette();
    // A header is an item without page data and without flags, so it cannot be selected or
    // enabled.
    const auto header = [this](const std::string& title) {
        auto* item = new QListWidgetItem(text(title), sidebar_);
        item->setFlags(Qt::NoItemFlags);
        QFont font = SettingsFonts::caption();
        font.setWeight(QFont::DemiBold);
        item->setFont(font);
        // A section's title keeps its distance from the pages above it and from the window's top.
        item->setSizeHint(QSize(sidebarWidth, QFontMetrics(font).height() + 12));
        item->setTextAlignment(Qt::AlignLeading | Qt::AlignBottom);
    };
    // A header goes in just before the first page of its group, so the grouping follows from the
    // order of allSettingsPages. Because of the headers, a row number is not a page number; the
    // page is read from the item's data.
    for (const auto page : allSettingsPages) {
        if (page == SettingsPage::general) header("Velmo");
        if (page == SettingsPage::extensions) header(L10n::t("settings.tab.extensions"));
        if (page == SettingsPage::excluded) header(L10n::t("settings.nav.advanced"));
        auto* item = new QListWidgetItem(symbolIcon(symbolOf(page), iconPalette),
                                         text(L10n::t(titleKey(page))), sidebar_);
        item->setData(pageRole, static_cast<int>(page));
    }
    // Connected after the rows are filled, so that filling the list cannot change the model's
    // page.
    connect(sidebar_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // Deselecting keeps the page; a header is never chosen.
        if (!item || !item->data(pageRole).isValid()) {
            // The model's page has not changed, so this puts the selection back on its row.
            showPage();
            return;
        }
        parts_.model->page.set(static_cast<SettingsPage>(item->data(pageRole).toInt()));
    });
    sideStack->addWidget(sidebar_, 1);
    auto* version = new VersionLine(
        QStringLiteral("Velmo ") + text(std::string(VelmoInfo::version)),
        [weak = std::weak_ptr<SettingsModel>(parts_.model)] {
            auto model = weak.lock();
            if (model && model->onVersionClick) model->onVersionClick();
        },
        side);
    version->setFont(SettingsFonts::note());
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    version->setContentsMargins(16, 0, 16, 10);
    sideStack->addWidget(version);
    columns->addWidget(side);

    auto* divider = new SettingsWidgets::Divider(QFrame::VLine, content_);
    columns->addWidget(divider);

    pages_ = new QStackedWidget(content_);
    // Each pass adds exactly one widget, an empty page where there is nothing else to show.
    // showPage() uses the page's enum value as the stack index, so allSettingsPages must list the
    // pages in the order of their values.
    for (const auto page : allSettingsPages) {
        QWidget* view = nullptr;
        switch (page) {
        case SettingsPage::general:
            view = new GeneralPage(parts_.model);
            break;
        case SettingsPage::excluded:
            view = new ExcludedAppsPage(parts_.model, parts_.applicationPicker, parts_.applicationFinder);
            break;
        case SettingsPage::sync:
            view = new SyncPage(parts_.model);
            break;
        case SettingsPage::store:
            view = parts_.model->store()
                       ? new StorePage(
                             {parts_.model->store(), parts_.icons, parts_.urlOpener,
                              parts_.desktop ? BarEnvironment::read(*parts_.desktop) : BarEnvironment{}})
                       : emptyPage(page);
            break;
        case SettingsPage::extensions:
            view = new ExtensionsPage({parts_.model,
                                       parts_.icons,
                                       {},
                                       [maker = parts_.model->maker()](QWidget* parent) -> QWidget* {
                                           return maker ? new ExtensionMakerRow(*maker, parent) : nullptr;
                                       },
                                       parts_.look.clock,
                                       parts_.desktop});
            break;
        case SettingsPage::appearance:
            view = new AppearancePage(parts_.model, preferencesOrDefault(parts_.desktop), parts_.look);
            break;
        case SettingsPage::actions:
            view = new LayoutDesignerPage(parts_.model, preferencesOrDefault(parts_.desktop), parts_.look);
            break;
        case SettingsPage::sense:
            view = new SensePage(parts_.model, parts_.applicationPicker, parts_.applicationFinder);
            break;
        default:
            view = emptyPage(page);
            break;
        }
        pages_->addWidget(view);
    }
    // A rebuild may happen during a sync. The new stack would start enabled, and no change of busy
    // would come to correct it until the sync ends.
    pages_->setEnabled(!model.sync.busy.get());
    columns->addWidget(pages_, 1);
    layout()->addWidget(content_);

    // These need the finished content: the banner and sidebar are filled from the model, and
    // applyTheme() searches the new widgets for scroll areas.
    showBanner();
    showPage();
    applyTheme();
}

// Brings the sidebar and the stack in line with the model's page. It does not write to the model,
// so it can be called from the page's own subscription.
void SettingsWindow::showPage() {
    const auto page = parts_.model->page.get();
    for (int row = 0; row < sidebar_->count(); ++row) {
        auto* item = sidebar_->item(row);
        if (item->data(pageRole).isValid() && item->data(pageRole).toInt() == static_cast<int>(page)) {
            if (sidebar_->currentItem() != item) {
                // Without the blocker, selecting the row would fire the change signal and write
                // the page to the model again.
                const QSignalBlocker block(sidebar_);
                sidebar_->setCurrentItem(item);
            }
            // Needed even when the item is already current: the current row can lose its
            // selection, for example by a Ctrl-click, and stay current.
            item->setSelected(true);
        }
    }
    pages_->setCurrentIndex(static_cast<int>(page));
}

void SettingsWindow::showBanner() {
    const auto& error = parts_.model->editError.get();
    banner_->setText(error ? text(*error) : QString());
    banner_->setVisible(error.has_value());
}

// Two themes fix the scheme themselves; automatic and glass follow the desktop, and count as light
// when there is no desktop to ask.
bool SettingsWindow::isDark() const {
    switch (parts_.model->settings->appearance.theme) {
    case BarAppearance::Theme::midnight:
        return true;
    case BarAppearance::Theme::chrome:
        return false;
    case BarAppearance::Theme::automatic:
    case BarAppearance::Theme::glass:
        return parts_.desktop && parts_.desktop->prefersDark();
    }
    return false;
}

// Matters to the automatic and glass themes. Under the others the palette comes out the same, and
// applyTheme() returns before restyling.
void SettingsWindow::desktopSchemeChanged() {
    applyTheme();
}

// Chrome is the light palette with a highlight of its own, about (31, 115, 242) in 0-255 terms.
// That difference also lets applyTheme() notice a switch between chrome and another light theme by
// comparing palettes.
QPalette SettingsWindow::themePalette() const {
    QPalette palette = isDark() ? darkPalette() : lightPalette();
    if (parts_.model->settings->appearance.theme == BarAppearance::Theme::chrome)
        palette.setColor(QPalette::Highlight, QColor::fromRgbF(0.12F, 0.45F, 0.95F));
    return palette;
}

void SettingsWindow::applyTheme() {
    const QPalette palette = themePalette();
    const bool chrome = parts_.model->settings->appearance.theme == BarAppearance::Theme::chrome;
    // Under chrome the gradient shows through every list and scrolling page.
    for (auto* area : content_->findChildren<QAbstractScrollArea*>()) {
        // A viewport that fills its own background would cover the gradient painted by the window,
        // so filling is off under chrome and on otherwise.
        area->viewport()->setAutoFillBackground(!chrome);
        if (auto* scroll = qobject_cast<QScrollArea*>(area); scroll && scroll->widget())
            scroll->widget()->setAutoFillBackground(false);
    }
    // Must come after the loop above: after a rebuild the window already has its palette, but the
    // new scroll areas still need their fill set.
    if (palette == this->palette()) return;
    applyScheme(*this, palette);
    // The sidebar's symbols take the text colour of the scheme.
    for (int row = 0; row < sidebar_->count(); ++row) {
        auto* item = sidebar_->item(row);
        if (item->data(pageRole).isValid())
            item->setIcon(
                symbolIcon(symbolOf(static_cast<SettingsPage>(item->data(pageRole).toInt())), palette));
    }
    update();
}

// Paints the ground behind the content: a vertical gradient over the full height under chrome,
// otherwise the palette's window colour.
void SettingsWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    if (parts_.model->settings->appearance.theme == BarAppearance::Theme::chrome) {
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, QColor::fromRgbF(0.96F, 0.97F, 0.98F));
        gradient.setColorAt(1, QColor::fromRgbF(0.84F, 0.87F, 0.92F));
        painter.fillRect(rect(), gradient);
    } else {
        painter.fillRect(rect(), palette().color(QPalette::Window));
    }
}

QWidget* SettingsWindow::pageArea() const {
    return pages_;
}

QWidget* SettingsWindow::currentPage() const {
    return pages_->currentWidget();
}

// The page is set before the window appears, so it opens on the right one; without a page it stays
// on the last. A window already visible is only raised and activated, not moved or resized.
void SettingsWindow::present(std::optional<SettingsPage> page) {
    if (page) parts_.model->page.set(*page);
    parts_.model->refreshLaunchAtLogin();
    if (!isVisible()) fitToScreen();
    show();
    raise();
    activateWindow();
}

// Refuses the close and hides instead, so the window object and its pages remain for the next
// present(). The callback runs once the window is hidden.
void SettingsWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
    if (onClose) onClose();
}

} // namespace velmo

/*
 * Shows the installed extensions as a list beside the details of the selected one, and installs
 * files that are dropped or chosen. State lives in the shared settings model: clicks and arrow
 * keys change its selection, and subscriptions bring the change back to the rows, the remove
 * button and the detail pane. Rows are built as they come near the visible part of the list, from
 * a fixed row height that gives each place without a layout. Replaced widgets are hidden and
 * deleted later, because one of them may be handling the event that caused the rebuild.
 */
#include "Velmo/Settings/ExtensionsPage.h"

#include "Locale/L10n.h"
#include "Storefront/StoreModel.h"
#include "Velmo/Settings/ExtensionDetailPane.h"
#include "Velmo/Settings/ExtensionRowViews.h"
#include "Velmo/Settings/SettingsLook.h"
#include "Velmo/Settings/SettingsWidgets.h"
#include "VelmoLogic/Settings/ExtensionListing.h"
#include "VelmoLogic/Settings/SettingsModel.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace velmo {

using namespace SettingsWidgets;

namespace {

// Used by the button bar's layout and by the width sum in `fitButtons`; the two have to agree or
// the buttons would be fitted to the wrong width.
constexpr int buttonSpacing = 8;

// The dashed frame over the list while a drag it would take hovers over it.
class DropFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor accent = palette().color(QPalette::Highlight);
        accent.setAlphaF(0.7F);
        QPen pen(accent, 1.5, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Dash lengths count in pen widths, so dividing by 1.5 gives dashes of 5 pixels with gaps
        // of 4.
        pen.setDashPattern({5 / 1.5, 4 / 1.5});
        painter.setPen(pen);
        // An inset of half the pen's width keeps the line from being cut at the widget's edge. The
        // focus ring does the same with 1 for its pen of 2.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
    }
};

// The ring around the list while it holds the keyboard focus.
class FocusFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
};

// The accent circle with the empty plate on it.
class Illustration : public QWidget {
public:
    explicit Illustration(IconImageStore* icons, QWidget* parent) : QWidget(parent) {
        setFixedSize(128, 128);
        auto* plate =
            new ExtensionPlateView({std::nullopt, std::nullopt, "velmo.extensions.empty", 72}, icons, this);
        // Centres the plate: (128 - 72) / 2 = 28.
        plate->move(28, 28);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::Highlight);
        fill.setAlphaF(0.07F);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(rect());
    }
};

// One local file among the links is enough to accept the drag. `droppedFiles` later leaves out the
// links that are not local.
bool hasFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return false;
    for (const auto& url : data->urls())
        if (url.isLocalFile()) return true;
    return false;
}

// The controls of `pane` that take focus by Tab, in the order they were made.
std::vector<QWidget*> focusableControls(QWidget* pane) {
    std::vector<QWidget*> found;
    std::function<void(QObject*)> walk = [&](QObject* parent) {
        for (QObject* child : parent->children()) {
            if (!child->isWidgetType()) continue;
            auto* widget = static_cast<QWidget*>(child);
            if (widget->focusPolicy() & Qt::TabFocus) found.push_back(widget);
            walk(widget);
        }
    };
    walk(pane);
    return found;
}

// Where the keyboard focus stood in a pane: which of its controls, of which class, and the text
// cursor of a line field.
struct PaneFocus {
    std::size_t index = 0;
    QString className;
    std::optional<int> cursor;
};

// Has to run while the old pane still stands, since hiding a pane takes the focus out of it. Gives
// nothing when the focus is elsewhere or on a control that Tab does not reach.
std::optional<PaneFocus> focusIn(QWidget* pane) {
    QWidget* focused = QApplication::focusWidget();
    if (!pane || !focused || !pane->isAncestorOf(focused)) return std::nullopt;
    const auto controls = focusableControls(pane);
    const auto found = std::find(controls.begin(), controls.end(), focused);
    if (found == controls.end()) return std::nullopt;
    PaneFocus where{
        static_cast<std::size_t>(found - controls.begin()), focused->metaObject()->className(), {}};
    if (auto* line = dynamic_cast<QLineEdit*>(focused)) where.cursor = line->cursorPosition();
    return where;
}

void restoreFocus(QWidget* pane, const PaneFocus& where) {
    const auto controls = focusableControls(pane);
    // The new pane may have fewer or other controls. Position 3 in a pane of three controls, or a
    // button where a text field stood, leaves the focus alone instead of moving it to something
    // unrelated.
    if (where.index >= controls.size()) return;
    QWidget* control = controls[where.index];
    if (where.className != control->metaObject()->className()) return;
    // With this reason a line field does not select its whole text, as it does when reached by
    // Tab, so the user's next key does not replace what was typed.
    control->setFocus(Qt::OtherFocusReason);
    if (auto* line = dynamic_cast<QLineEdit*>(control); line && where.cursor)
        line->setCursorPosition(*where.cursor);
}

// Takes the pointer by reference to clear it, so the caller cannot go on using a widget that waits
// for deletion. Hiding it first keeps it from showing beside its successor until then.
void discard(QWidget*& widget) {
    if (!widget) return;
    widget->hide();
    widget->deleteLater();
    widget = nullptr;
}

} // namespace

// --- List -----------------------------------------------------------------------------------------

ExtensionList::ExtensionList(QWidget* parent) : QScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Drops reach the widget under the pointer that takes them: the viewport, which hands them on.
    viewport()->setAcceptDrops(true);
    // The content follows the viewport's width, which is how rows learn of a narrower or wider
    // list through the resize event of `rowsArea_`.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both frames are children of the list itself, not of the scrolled content, so they stay in
    // place while rows move. They let the mouse through, as they cover the rows when shown.
    dropFrame_ = new DropFrame(this);
    dropFrame_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dropFrame_->hide();
    focusFrame_ = new FocusFrame(this);
    focusFrame_->setAttribute(Qt::WA_TransparentForMouseEvents);
    focusFrame_->hide();
    // Its rows are the list's items.
    setAccessibleRole(this, QAccessible::List);
}

void ExtensionList::focusInEvent(QFocusEvent* event) {
    QScrollArea::focusInEvent(event);
    focusFrame_->setGeometry(rect());
    focusFrame_->show();
    focusFrame_->raise();
}

void ExtensionList::focusOutEvent(QFocusEvent* event) {
    QScrollArea::focusOutEvent(event);
    focusFrame_->hide();
}

void ExtensionList::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // `onArrow` tells whether it took the key. If not, and for other keys, the event is ignored
    // and goes on to the parent; the scroll area's own key scrolling is not used.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && onArrow && onArrow(key == Qt::Key_Up ? -1 : 1)) {
        event->accept();
        return;
    }
    event->ignore();
}

void ExtensionList::dragEnterEvent(QDragEnterEvent* event) {
    if (!hasFile(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDropTarget(true);
}

void ExtensionList::dragMoveEvent(QDragMoveEvent* event) {
    if (hasFile(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void ExtensionList::dragLeaveEvent(QDragLeaveEvent* event) {
    setDropTarget(false);
    QScrollArea::dragLeaveEvent(event);
}

void ExtensionList::dropEvent(QDropEvent* event) {
    // A drop is not followed by a leave event, so the frame has to be taken down here as well.
    setDropTarget(false);
    const QMimeData* data = event->mimeData();
    // The drop is accepted when the handler takes the links, so the source of the drag learns
    // whether it went through.
    if (data && data->hasUrls() && onDrop && onDrop(data->urls())) {
        event->acceptProposedAction();
        return;
    }
    event->ignore();
}

void ExtensionList::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // The frames belong to no layout and have to be resized by hand.
    dropFrame_->setGeometry(rect());
    focusFrame_->setGeometry(rect());
}

void ExtensionList::setDropTarget(bool on) {
    dropTarget_ = on;
    dropFrame_->setGeometry(rect());
    dropFrame_->setVisible(on);
    if (on) dropFrame_->raise();
}

// --- Page -----------------------------------------------------------------------------------------

ExtensionsPage::ExtensionsPage(Parts parts, QWidget* parent) : QWidget(parent), parts_(std::move(parts)) {
    auto& model = *parts_.model;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(0);
    outer->addLayout(columns, 1);

    listColumn_ = new QWidget(this);
    listColumn_->setFixedWidth(listColumnWidth);
    auto* listStack = new QVBoxLayout(listColumn_);
    listStack->setContentsMargins(0, 0, 12, 10);
    listStack->setSpacing(10);
    list_ = new ExtensionList(listColumn_);
    list_->setAccessibleName(localized("settings.nav.installedExtensions"));
    list_->onArrow = [this](int delta) { return ExtensionListing::moveSelection(*parts_.model, delta); };
    list_->onDrop = [this](const QList<QUrl>& urls) { return installDropped(urls); };
    listStack->addWidget(list_, 1);

    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(4, 0, 4, 0);
    footer->setSpacing(6);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(buttonSpacing);
    // The order of the labels is the order of `ButtonID`, since `button` and `fitButtons` turn one
    // into the other by a cast. The code below also relies on 0 for the file, 1 for the clipboard
    // and 2 for removal.
    struct Label {
        const char* key;
        const char* symbol;
        FinderButton::Kind kind;
        bool destructive;
    };
    const Label labels[3] = {
        {"extensions.installFile", "square.and.arrow.down", FinderButton::Kind::secondary, false},
        {"extensions.installClipboard", "doc.on.clipboard", FinderButton::Kind::secondary, false},
        {"common.remove", "trash", FinderButton::Kind::quiet, true}};
    for (int index = 0; index < 3; ++index) {
        const auto& label = labels[index];
        titles_[index] = localized(label.key);
        buttons_[index] =
            ExtensionViews::button(titles_[index], label.symbol, label.kind, label.destructive, listColumn_);
        // Each button is measured in both forms, once, so that `fitButtons` can add up widths
        // without touching the buttons. The full form comes last and is the one the buttons are
        // left in.
        ExtensionViews::setCompact(*buttons_[index], titles_[index], true);
        compactWidth_[index] = buttons_[index]->sizeHint().width();
        ExtensionViews::setCompact(*buttons_[index], titles_[index], false);
        fullWidth_[index] = buttons_[index]->sizeHint().width();
        bar->addWidget(buttons_[index]);
    }
    bar->addStretch(1);
    connect(buttons_[0], &QAbstractButton::clicked, this, [this] { chooseFileToInstall(); });
    connect(buttons_[1], &QAbstractButton::clicked, this,
            [this] { parts_.model->handlers.installFromClipboard(); });
    connect(buttons_[2], &QAbstractButton::clicked, this, [this] { parts_.model->confirmRemoval(); });
    footer->addLayout(bar);
    hint_ = new ElidedLabel(localized("extensions.dropHint"), listColumn_);
    hint_->setFont(SettingsFonts::note());
    hint_->setLeastScale(0.85);
    hint_->setForegroundRole(QPalette::PlaceholderText);
    hint_->setToolTip(hint_->text());
    footer->addWidget(hint_);
    listStack->addLayout(footer);
    columns->addWidget(listColumn_);

    auto* divider = new SettingsWidgets::Divider(QFrame::VLine, this);
    columns->addWidget(divider);

    auto* detailColumn = new QWidget(this);
    detailSlot_ = new QVBoxLayout(detailColumn);
    detailSlot_->setContentsMargins(0, 0, 0, 0);
    columns->addWidget(detailColumn, 1);

    // Both the factory and the widget it returns may be null. The row goes into the outer layout
    // and so runs under both columns.
    if (parts_.makerRow) {
        if (QWidget* maker = parts_.makerRow(this)) outer->addWidget(maker);
    }
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildRowsInView(); });
    // The defaults have to be in place before `rebuildList` below, which hands both objects to the
    // rows it builds.
    if (!parts_.clock) parts_.clock = &Time::systemClock();
    if (!parts_.preferences) parts_.preferences = &preferencesOrDefault(nullptr);
    scrollFrames_ = new QTimer(this);
    scrollFrames_->setInterval(16);
    connect(scrollFrames_, &QTimer::timeout, this, [this] { stepScroll(); });

    // These changes can alter rows and details alike. A change of `editableIDs` touches the
    // details alone, so it has a lighter subscription that leaves the list as it is.
    const auto rebuildAll = [this] {
        rebuildList();
        rebuildDetail();
    };
    tokens_.push_back(model.listing.extensions.subscribe(rebuildAll));
    tokens_.push_back(model.listing.paused.subscribe(rebuildAll));
    tokens_.push_back(model.listing.submissions.subscribe(rebuildAll));
    tokens_.push_back(model.listing.editableIDs.subscribe([this] { rebuildDetail(); }));
    tokens_.push_back(model.listing.selected.subscribe([this] { selectionChanged(); }));
    if (const auto& store = model.store()) {
        tokens_.push_back(store->index.subscribe(rebuildAll));
        tokens_.push_back(store->statuses.subscribe(rebuildAll));
        tokens_.push_back(store->records.subscribe(rebuildAll));
        tokens_.push_back(store->installed.subscribe(rebuildAll));
    }
    rebuildList();
    rebuildDetail();
    // The subscription reports later changes, so the first state of the remove button is set by
    // hand.
    buttons_[2]->setEnabled(model.listing.selected->has_value());
    // The width left for the buttons is the column less its right margin of 12 and the footer's
    // margins of 4 on each side. `resizeEvent` subtracts the same amounts.
    fitButtons(listColumnWidth - 12 - 8);
}

ExtensionsPage::~ExtensionsPage() = default;

FinderButton* ExtensionsPage::button(ButtonID which) const {
    return buttons_[static_cast<int>(which)];
}

std::vector<std::filesystem::path> ExtensionsPage::droppedFiles(const QList<QUrl>& urls) {
    std::vector<std::filesystem::path> files;
    for (const auto& url : urls) {
        if (url.isLocalFile()) files.emplace_back(url.toLocalFile().toStdString());
    }
    return files;
}

bool ExtensionsPage::installDropped(const QList<QUrl>& urls) {
    auto files = droppedFiles(urls);
    // False makes the list refuse the drop. True means that the installs are queued, not that they
    // worked.
    if (files.empty()) return false;
    // After the drop returns, so that the first install's confirmation does not open inside it.
    QMetaObject::invokeMethod(
        this,
        [weak = std::weak_ptr<SettingsModel>(parts_.model), files = std::move(files)] {
            // The model is held weakly while the call waits, so a pending drop does not keep it
            // alive. If the page goes first, Qt drops the queued call along with it.
            auto model = weak.lock();
            if (!model) return;
            for (const auto& file : files)
                model->handlers.install(file);
        },
        Qt::QueuedConnection);
    return true;
}

// A `chooseFile` function given in the parts takes the place of the dialog. Either way, no choice
// means that nothing is installed.
void ExtensionsPage::chooseFileToInstall() {
    std::optional<std::filesystem::path> chosen;
    if (parts_.chooseFile) {
        chosen = parts_.chooseFile();
    } else {
        // One file or folder: an extension is either. The dialog starts in the home folder and
        // lists the kinds the library installs: package folders, packed packages and snippets.
        QFileDialog dialog(this, localized("extensions.pickMessage"), QDir::homePath());
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontUseNativeDialog, false);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setNameFilter(QStringLiteral("*.zozuvidozi *.vizivaruzov *.yaml *.yml *.zoravevodu "
                                            "*.applescript *.txt *.js *.ts"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = std::filesystem::path(dialog.selectedFiles().front().toStdString());
    }
    if (chosen) parts_.model->handlers.install(*chosen);
}

// Tries the forms from widest to narrowest and takes the first that fits. Say the full widths are
// 90, 110 and 80 and each compact one is 30: the forms need 296, 246 and 166 with the two gaps of
// 8, so a width of 280 gives a compact remove button and two full ones. If none fits, the
// narrowest is used.
void ExtensionsPage::fitButtons(int width) {
    using enum ButtonID;
    const std::set<ButtonID> forms[] = {{}, {remove}, {remove, clipboard}};
    const auto needed = [this](const std::set<ButtonID>& form) {
        int total = 2 * buttonSpacing;
        for (int index = 0; index < 3; ++index)
            total += form.count(static_cast<ButtonID>(index)) ? compactWidth_[index] : fullWidth_[index];
        return total;
    };
    std::set<ButtonID> chosen = forms[2];
    for (const auto& form : forms) {
        if (needed(form) <= width) {
            chosen = form;
            break;
        }
    }
    // Runs on each resize, so an unchanged form returns before any label is set again.
    if (chosen == compact_) return;
    compact_ = chosen;
    // Starts at 1 because no form makes the first button compact; it keeps its title at any width.
    for (int index = 1; index < 3; ++index)
        ExtensionViews::setCompact(*buttons_[index], titles_[index],
                                   compact_.count(static_cast<ButtonID>(index)) != 0);
}

int ExtensionsPage::listWidthFor(int pageWidth) {
    // The details get their least width first and the list takes the rest, within its two limits.
    // On a very narrow page the list's lower limit wins, and the details get less than
    // `detailLeastWidth`.
    return std::clamp(pageWidth - detailLeastWidth, listLeastWidth, listColumnWidth);
}

void ExtensionsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int listWidth = listWidthFor(width());
    listColumn_->setFixedWidth(listWidth);
    fitButtons(listWidth - 12 - 8);
}

namespace {

constexpr int rowGap = 2;
constexpr int listMargin = 2;

} // namespace

// Row 3 starts at 2 + 3 * (48 + 2) = 152 and covers pixels 152 to 199. `QRect::bottom` is the last
// pixel inside, 199, which is why callers add 1 to get the end.
QRect ExtensionsPage::rowSpan(std::size_t index, int width) {
    const int top = listMargin + static_cast<int>(index) * (ExtensionListRow::height + rowGap);
    return {0, top, width, ExtensionListRow::height};
}

void ExtensionsPage::rebuildList() {
    auto& model = *parts_.model;
    const std::size_t count = model.listing.extensions->size();
    // One empty slot per entry, in the order of the entries. The old row widgets still exist until
    // their area is deleted, but nothing here points to them any more.
    rows_.assign(count, nullptr);
    // Worked out once per rebuild and kept, because rows built later while scrolling need the same
    // set.
    updatable_ =
        model.store() ? ExtensionListing::updatableIdentifiers(*model.store()) : std::set<std::string>{};
    rowsArea_ = new QWidget;
    // Every row has one height: the content's height is known before any row is built.
    const int content = count == 0 ? 2 * listMargin : rowSpan(count - 1, 0).bottom() + 1 + listMargin;
    rowsArea_->setMinimumHeight(content);
    rowsArea_->installEventFilter(this);
    // An empty list says so, where the rows would be.
    if (count == 0) {
        auto* none = new QLabel(localized("extensions.empty.list"), rowsArea_);
        none->setTextFormat(Qt::PlainText);
        none->setWordWrap(true);
        none->setAlignment(Qt::AlignCenter);
        none->setForegroundRole(QPalette::PlaceholderText);
        none->setContentsMargins(8, 24, 8, 0);
        auto* stack = new QVBoxLayout(rowsArea_);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->addWidget(none);
        stack->addStretch(1);
    }
    // The old content goes later: a row may be handling the event that led here.
    if (QWidget* old = list_->takeWidget()) {
        // `takeWidget` hands the old content back, so the `setWidget` below finds none to delete
        // on the spot.
        old->hide();
        old->deleteLater();
    }
    // Putting the area in place can send it resize and show events, which reach `buildRowsInView`
    // through the event filter. The slots, the update set and the area's height therefore have to
    // be ready before this line.
    list_->setWidget(rowsArea_);
    buildRowsInView();
}

// Fills the empty slots within one view height above and below the visible part, so scrolling
// meets finished rows. With a view of 400 scrolled to 1000 the range is 600 to 1800: row 11 ends
// at 599 and waits, row 12 starts at 602 and is built. Rows stay once built, and later calls just
// correct their geometry. It may be called at any time, even before the first area exists.
void ExtensionsPage::buildRowsInView() {
    if (!rowsArea_) return;
    auto& model = *parts_.model;
    const auto& entries = model.listing.extensions.get();
    const int viewTop = list_->verticalScrollBar()->value();
    const int viewHeight = std::max(list_->viewport()->height(), 1);
    // At least four rows, 200 pixels, so a list that has not yet been given its height still
    // prepares some rows.
    const int reach = std::max(viewHeight, 4 * (ExtensionListRow::height + rowGap));
    const int top = viewTop - reach;
    const int bottom = viewTop + viewHeight + reach;
    const int width = rowsArea_->width();
    for (std::size_t index = 0; index < rows_.size() && index < entries.size(); ++index) {
        const QRect span = rowSpan(index, width);
        if (rows_[index]) {
            if (rows_[index]->geometry() != span) rows_[index]->setGeometry(span);
            continue;
        }
        if (span.bottom() < top || span.top() > bottom) continue;
        const auto& entry = entries[index];
        auto* row = new ExtensionListRow(
            entry, ExtensionListing::rowState(model, entry, updatable_), parts_.icons,
            [weak = std::weak_ptr<SettingsModel>(parts_.model), folder = entry.directory] {
                if (auto owner = weak.lock()) owner->listing.selected.set(folder);
            },
            rowsArea_);
        row->animateWith(*parts_.clock, *parts_.preferences);
        row->setGeometry(span);
        // A child added to a parent already on screen stays hidden until it is shown.
        row->show();
        rows_[index] = row;
    }
}

bool ExtensionsPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == rowsArea_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        buildRowsInView();
    // The event is passed on and not consumed, so the area still handles its own resize and show.
    return QWidget::eventFilter(watched, event);
}

void ExtensionsPage::rebuildDetail() {
    // The same folder's pane built anew keeps the focus on the control that had it, so a list
    // refreshed while the user types in an option does not take the field away.
    const LoadedExtension* entry = parts_.model->selectedEntry();
    std::optional<PaneFocus> focus;
    // Read before `discard` hides the old pane. For another folder the focus is not carried over,
    // since the same position would belong to a different extension's control.
    if (entry && detailFolder_ == entry->directory) focus = focusIn(detail_);
    discard(detail_);
    // Both point into the pane just discarded, and `discard` clears the one pointer it is given.
    prompt_ = nullptr;
    storeLink_ = nullptr;
    detailFolder_.reset();
    if (entry) {
        detail_ = new ExtensionDetailPane(parts_.model, *entry, parts_.icons);
        // The pane's scroll area itself is no stop for Tab, which goes straight to the controls in
        // it.
        static_cast<QScrollArea*>(detail_)->setFocusPolicy(Qt::NoFocus);
        detailFolder_ = entry->directory;
    } else {
        detail_ = makePrompt();
        prompt_ = detail_;
    }
    detailSlot_->addWidget(detail_);
    // Tab reads the list's column, then the details beside it, then the maker's row under both.
    placeInTabOrderAfter(buttons_[2], detail_);
    if (focus) restoreFocus(detail_, *focus);
}

// The widget is made without a parent; `rebuildDetail` puts it into the detail column's layout,
// which gives it one.
QWidget* ExtensionsPage::makePrompt() {
    auto* prompt = new QWidget;
    auto* stack = new QVBoxLayout(prompt);
    stack->setSpacing(14);
    stack->addStretch(1);
    stack->addWidget(new Illustration(parts_.icons, prompt), 0, Qt::AlignHCenter);
    // With nothing installed there is nothing to select: the pane says how to install instead.
    const bool none = parts_.model->listing.extensions.get().empty();
    auto* invite =
        new QLabel(localized(none ? "extensions.empty.prompt" : "extensions.selectPrompt"), prompt);
    invite->setTextFormat(Qt::PlainText);
    invite->setFont(SettingsFonts::emphasis());
    invite->setForegroundRole(QPalette::PlaceholderText);
    invite->setAlignment(Qt::AlignCenter);
    invite->setWordWrap(true);
    stack->addWidget(invite);
    storeLink_ = ExtensionViews::button(localized("extensions.empty.store"), "bag", FinderButton::Kind::link,
                                        false, prompt);
    connect(storeLink_, &QAbstractButton::clicked, this, [this] {
        if (parts_.model->page.get() != SettingsPage::store) parts_.model->page.set(SettingsPage::store);
    });
    stack->addWidget(storeLink_, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    return prompt;
}

void ExtensionsPage::selectionChanged() {
    const auto& selected = parts_.model->listing.selected.get();
    buttons_[2]->setEnabled(selected.has_value());
    const auto& entries = parts_.model->listing.extensions.get();
    for (std::size_t index = 0; index < rows_.size() && index < entries.size(); ++index) {
        const bool chosen = selected && entries[index].directory == *selected;
        // A row not yet built is skipped and loses nothing: it takes its selected state from the
        // model when it is built.
        if (rows_[index]) rows_[index]->setSelected(chosen);
        // Scrolling to a far row moves the scroll bar, which in turn builds the rows around it.
        if (chosen) scrollTo(index);
    }
    rebuildDetail();
}

void ExtensionsPage::stepScroll() {
    // The scroll bar takes whole pixels, so the eased value is rounded. Setting it before the test
    // lets the last tick land on the target before the timer stops.
    list_->verticalScrollBar()->setValue(static_cast<int>(std::lround(scroll_.value(now()))));
    if (!scroll_.moving(now())) scrollFrames_->stop();
}

double ExtensionsPage::now() const {
    return static_cast<double>(parts_.clock->continuousNow()) / 1e9;
}

// Moves the list by the least amount that shows the whole row. In a view of 400 at position 0, row
// 10 covers 502 to 549, so the list goes to 550 - 400 = 150. From position 300, row 3 lies above
// the view and its top, 152, becomes the new position. A row already in full view causes no
// movement.
void ExtensionsPage::scrollTo(std::size_t index) {
    QScrollBar* bar = list_->verticalScrollBar();
    const int from = bar->value();
    const QRect span = rowSpan(index, 0);
    const int viewHeight = list_->viewport()->height();
    int to = from;
    if (span.top() < from) {
        to = span.top();
    } else if (span.bottom() + 1 > from + viewHeight) {
        to = span.bottom() + 1 - viewHeight;
    }
    to = std::clamp(to, bar->minimum(), bar->maximum());
    if (to == from) return;
    if (parts_.preferences->reduceMotion()) {
        scroll_.jump(to);
        // A scroll still under way has to stop here, or its next tick would go on writing to the
        // bar.
        scrollFrames_->stop();
        bar->setValue(to);
        return;
    }
    // Starts from where the bar stands now, so a selection changed in the middle of a scroll, or
    // after the user moved the list, goes on from there without a leap.
    scroll_.jump(from);
    scroll_.animate(to, BarAnimation::ease(BarAnimation::Curve::easeOut, 0.15), now());
    scrollFrames_->start();
}

} // namespace velmo

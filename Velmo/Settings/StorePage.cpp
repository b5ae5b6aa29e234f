/*
 * Builds the store page and keeps it in step with the model. User actions call the model, and its
 * observables call the refresh methods, which read the current values again instead of receiving
 * them. refreshCards is the widest of these: it rebuilds the card list and then refreshes the
 * batch area and the detail column, so changes to selection, checks or busy state need just that
 * one subscription. The widgets have to exist before the first refresh, which is why the
 * constructor subscribes and refreshes last.
 */
#include "Velmo/Settings/StorePage.h"

#include "Base/Time.h"
#include "Locale/L10n.h"
#include "Locale/Localizer.h"
#include "Velmo/Bar/IconImageStore.h"
#include "Velmo/Bar/IconView.h"
#include "Velmo/Settings/ComposingTextField.h"
#include "Velmo/Settings/SettingsWidgets.h"
#include "Velmo/Settings/StoreDetailPane.h"
#include "Velmo/Settings/StoreGrid.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace velmo {

using namespace SettingsWidgets;

namespace {

constexpr int detailWidth = 290;
constexpr int catalogueMinimumWidth = 300;
constexpr int pageMargin = 20;
constexpr std::size_t shownFailures = 5;

QLabel* plainLabel(const QString& content, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Catalogue texts and error messages pass through here; plain format shows markup in them
    // literally, where Qt's default would detect and render it.
    label->setTextFormat(Qt::PlainText);
    label->setText(content);
    label->setFont(SettingsFonts::note());
    return label;
}

// Fixes the text colour in the label's own palette, leaving the other roles as they were.
// makeSecondary instead picks a palette role, so its colour follows later palette changes.
void paint(QLabel* label, const QColor& color) {
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, color);
    label->setPalette(colors);
}

void makeSecondary(QLabel* label) {
    label->setForegroundRole(QPalette::PlaceholderText);
}

// The batch's progress or outcome on a rounded grey ground. Drawn rather than given a style sheet,
// which would give the panel and every line in it the application's palette instead of the page's.
class BatchPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The low alpha, 36 of 255, lets the page's background through, so one grey serves light
        // and dark palettes.
        painter.setBrush(QColor(127, 127, 127, 36));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

// Medium date and short time in the interface locale, the user's time zone.
QString fetchedText(Time::SystemTime time) {
    const icu::Locale locale(Localizer::shared().locale().c_str());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, locale));
    std::string result;
    if (format) {
        // ICU dates count milliseconds since the Unix epoch as a floating-point number. If ICU
        // cannot create the format it returns null, and the ISO 8601 text is used instead.
        const auto millis =
            std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
        icu::UnicodeString formatted;
        format->format(static_cast<UDate>(millis), formatted);
        formatted.toUTF8String(result);
    } else {
        result = Time::iso8601(time);
    }
    return text(result);
}

} // namespace

// The model is required, since its pointer is dereferenced here; it is read from parts_ because
// the parameter has already been moved from. An icon store is optional: without one the page
// creates and owns its own.
StorePage::StorePage(Parts parts, QWidget* parent)
    : QWidget(parent), parts_(std::move(parts)), model_(*parts_.model) {
    icons_ = parts_.icons;
    if (icons_ == nullptr) {
        ownIcons_ = std::make_unique<IconImageStore>(IconImageStore::Options{});
        icons_ = ownIcons_.get();
    }
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(pageMargin, pageMargin, pageMargin, pageMargin);
    page->setSpacing(8);
    auto* note = plainLabel(localized("store.duradorNote"), this);
    note->setWordWrap(true);
    makeSecondary(note);
    page->addWidget(note);

    auto* mainRow = new QHBoxLayout;
    mainRow->setSpacing(0);
    page->addLayout(mainRow, 1);
    // Kept because placeDetail switches this layout between a row and a column.
    mainRow_ = mainRow;

    auto* catalogue = new QWidget(this);
    catalogue->setMinimumWidth(catalogueMinimumWidth);
    catalogue_ = catalogue;
    auto* column = new QVBoxLayout(catalogue);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    mainRow->addWidget(catalogue, 1);

    auto* header = new QHBoxLayout;
    search_ = new ComposingTextField(localized("store.search"),
                                     {[this] { return model_.search.query.get(); },
                                      [this](const std::string& value) { model_.setQuery(value); }},
                                     catalogue);
    search_->setAccessibleName(localized("store.search"));
    header->addWidget(search_, 1);
    reload_ = new QToolButton(catalogue);
    setSymbol(reload_, "arrow.clockwise", QPalette::WindowText);
    reload_->setToolTip(localized("store.reload"));
    reload_->setAccessibleName(localized("store.reload"));
    reload_->setAutoRaise(true);
    connect(reload_, &QToolButton::clicked, this, [this] { model_.load(true); });
    header->addWidget(reload_);
    column->addLayout(header);

    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    // The page checks the model's filter itself: in a button group Qt would take every segment but
    // the checked one out of the Tab order.
    for (const auto filter : StoreGallery::allFilters) {
        // Buttons are stored in the order of allFilters; refreshFilters pairs the two lists by
        // index.
        auto* button = new QPushButton(catalogue);
        button->setCheckable(true);
        connect(button, &QPushButton::clicked, this, [this, filter] {
            model_.setFilter(filter);
            // A click toggles a checkable button by itself, so clicking the active filter would
            // leave it unchecked. Refreshing at once restores the check from the model even if the
            // filter did not change.
            refreshFilters();
        });
        filters_.push_back(button);
        segments->addWidget(button);
    }
    segments->addStretch(1);
    column->addLayout(segments);

    auto* options = new QHBoxLayout;
    showUnlisted_ = new QCheckBox(localized("store.showUnlisted"), catalogue);
    showUnlisted_->setFont(SettingsFonts::note());
    // Uses clicked, not toggled: refreshFilters sets the check from code, which does not emit
    // clicked and so cannot feed back into the model.
    connect(showUnlisted_, &QCheckBox::clicked, this, [this](bool on) { model_.setShowUnlisted(on); });
    options->addWidget(showUnlisted_);
    options->addStretch(1);
    selectAll_ = linkButton(localized("store.selectAll"), catalogue);
    connect(selectAll_, &QPushButton::clicked, this, [this] { model_.checkAllVisible(); });
    options->addWidget(selectAll_);
    column->addLayout(options);

    gridScroll_ = new QScrollArea(catalogue);
    gridScroll_->setWidgetResizable(true);
    // The cards take the focus and scroll themselves into view; the area itself needs none.
    gridScroll_->setFocusPolicy(Qt::NoFocus);
    gridScroll_->setFrameShape(QFrame::NoFrame);
    // A bar that came and went would change the grid's width, and with it the column count and
    // height that decide whether a bar is needed.
    gridScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    gridScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because setWidget below hands it to the scroll area.
    auto* gridContent = new QWidget;
    auto* gridStack = new QVBoxLayout(gridContent);
    gridStack->setContentsMargins(0, 0, 0, 0);
    gridStack->setSpacing(0);
    status_.addEmptyStates(*gridStack, gridContent, model_);
    grid_ = new StoreGrid(*icons_, gridContent);
    grid_->setEnvironment(parts_.environment);
    grid_->tabLeader = selectAll_;
    grid_->ensureVisible = [this](int top, int bottom) {
        // QScrollArea takes a centre and a margin around it. A card from 104 to 203 gives centre
        // 153 and margin 49 + 10 = 59, so 94 to 212 is brought into view: the card with about one
        // gap on either side.
        gridScroll_->ensureVisible(0, (top + bottom) / 2, 0, (bottom - top) / 2 + StoreGrid::gap);
    };
    gridStack->addWidget(grid_);
    gridStack->addStretch(1);
    gridScroll_->setWidget(gridContent);
    // Scrolling neither resizes nor shows the grid, so without this connection the rows scrolled
    // into view would have no card views.
    connect(gridScroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { grid_->relayout(); });
    column->addWidget(gridScroll_, 1);

    status_.addLines(*column, catalogue);
    batchArea_ = new QWidget(catalogue);
    batchStack_ = new QVBoxLayout(batchArea_);
    batchStack_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(batchArea_);

    divider_ = new SettingsWidgets::Divider(QFrame::VLine, this);
    mainRow->addWidget(divider_);
    auto* detailScroll = new QScrollArea(this);
    detailScroll->setWidgetResizable(true);
    detailScroll->setFocusPolicy(Qt::NoFocus);
    detailScroll->setFrameShape(QFrame::NoFrame);
    detailScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership in setWidget below.
    detail_ = new StoreDetailPane(model_, *icons_, parts_.opener);
    detail_->setEnvironment(parts_.environment);
    detailScroll->setWidget(detail_);
    detailColumn_ = detailScroll;
    mainRow->addWidget(detailColumn_);

    // Subscribes a member function to an observable of whatever value type and keeps the token in
    // tokens_. The refresh gets no value, so several observables can share one method.
    const auto watch = [this](auto& observable, auto refresh) {
        tokens_.push_back(observable.subscribe([this, refresh] { (this->*refresh)(); }));
    };
    watch(model_.search.query, &StorePage::refreshField);
    watch(model_.search.filter, &StorePage::refreshFilters);
    watch(model_.counts, &StorePage::refreshFilters);
    watch(model_.search.showUnlisted, &StorePage::refreshFilters);
    watch(model_.loading, &StorePage::refreshStateRows);
    watch(model_.listMessage, &StorePage::refreshStateRows);
    watch(model_.index, &StorePage::refreshStateRows);
    // Each loop lists pointers to observables of one type, as the braces require; that is why
    // these four are split into two pairs.
    for (auto* signal : {&model_.selected, &model_.blockedReason})
        watch(*signal, &StorePage::refreshCards);
    for (auto* signal : {&model_.checked, &model_.busy})
        watch(*signal, &StorePage::refreshCards);
    watch(model_.visible, &StorePage::refreshCards);
    watch(model_.statuses, &StorePage::refreshCards);
    watch(model_.tileIDs, &StorePage::refreshCards);
    watch(model_.batchRunning, &StorePage::refreshCards);
    watch(model_.batch, &StorePage::refreshBatch);
    watch(model_.actionMessage, &StorePage::refreshDetail);
    watch(model_.installed, &StorePage::refreshDetail);
    watch(model_.records, &StorePage::refreshDetail);
    // The index is watched twice: for the status rows above and for the selected entry's pane
    // here.
    watch(model_.index, &StorePage::refreshDetail);

    // Fills the widgets from the model's present state. refreshCards includes the batch area and
    // the detail column, so neither is called separately.
    refreshField();
    refreshFilters();
    refreshStateRows();
    refreshCards();
    placeDetail();
}

// Defined here, where IconImageStore is a complete type, which deleting ownIcons_ requires.
StorePage::~StorePage() = default;

std::vector<QAbstractButton*> StorePage::filterButtons() const {
    return {filters_.begin(), filters_.end()};
}

// Unlisted entries are left out of the number: an index of 12 entries with 2 unlisted is counted
// as 10, whatever the filters show.
QString StorePage::countLine(const StoreIndex& index) {
    const auto listed = std::count_if(index.entries.begin(), index.entries.end(),
                                      [](const StoreEntry& entry) { return !entry.unlisted; });
    return text(L10n::f("count.storeEntries", {static_cast<std::int64_t>(listed)})) +
           QStringLiteral(" \u00b7 ") +
           text(L10n::f("store.asOf", {fetchedText(index.fetchedAt).toStdString()}));
}

// With nothing hidden the title takes one number; otherwise both are passed, so 5 marked and 2
// hidden selects the second wording with 5 and 2.
QString StorePage::batchInstallTitle(std::size_t marked, std::size_t hidden) {
    if (hidden > 0)
        return text(L10n::f("store.batch.installHidden",
                            {static_cast<std::int64_t>(marked), static_cast<std::int64_t>(hidden)}));
    return text(L10n::f("store.batch.install", {static_cast<std::int64_t>(marked)}));
}

void StorePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs at each show event, not just the first, and passes false where the reload and retry
    // buttons pass true.
    model_.load(false);
}

void StorePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeDetail();
}

void StorePage::placeDetail() {
    // The detail column stands beside the catalogue while both fit at their least widths, and
    // under it otherwise: it narrows the catalogue, never covers it.
    const int room = width() - 2 * pageMargin;
    // The catalogue's own hint can exceed 300, for example with long translated labels, and then
    // the columns stack sooner. With a need of 300 and a divider hint of 1, the room must be at
    // least 300 + 1 + 290 = 591, a page width of 631.
    const int catalogueNeeds = std::max(catalogueMinimumWidth, catalogue_->minimumSizeHint().width());
    const bool beside = room >= catalogueNeeds + divider_->sizeHint().width() + detailWidth;
    if (beside) {
        mainRow_->setDirection(QBoxLayout::LeftToRight);
        divider_->setFrameShape(QFrame::VLine);
        detailColumn_->setMaximumHeight(QWIDGETSIZE_MAX);
        detailColumn_->setFixedWidth(detailWidth);
    } else {
        mainRow_->setDirection(QBoxLayout::TopToBottom);
        divider_->setFrameShape(QFrame::HLine);
        // setFixedWidth in the other branch sets both minimum and maximum, so both are released
        // here; likewise that branch lifts the height cap set below.
        detailColumn_->setMinimumWidth(0);
        detailColumn_->setMaximumWidth(QWIDGETSIZE_MAX);
        // The pane under the catalogue gets at most half the inner height but may always reach
        // 160: a page 600 high gives 280, one 300 high would give 130 and so gets 160.
        detailColumn_->setMaximumHeight(std::max(160, (height() - 2 * pageMargin) / 2));
    }
}

void StorePage::refreshField() {
    search_->update(localized("store.search"),
                    {[this] { return model_.search.query.get(); },
                     [this](const std::string& value) { model_.setQuery(value); }});
}

void StorePage::refreshFilters() {
    const auto& counts = model_.counts.get();
    for (std::size_t index = 0; index < filters_.size(); ++index) {
        const auto filter = StoreGallery::allFilters[index];
        auto* button = filters_[index];
        const auto found = counts.find(filter);
        const std::string key = "store.filter." + std::string(rawValue(filter));
        // A filter without an entry in the counts shows 0.
        button->setText(text(L10n::t(key)) + QStringLiteral(" ") +
                        QString::number(found == counts.end() ? 0 : found->second));
        button->setChecked(model_.search.filter.get() == filter);
    }
    showUnlisted_->setChecked(model_.search.showUnlisted.get());
}

void StorePage::refreshStateRows() {
    // Reload stays disabled while a load is under way and comes back through the loading
    // subscription.
    reload_->setEnabled(!model_.loading.get());
    status_.refresh(model_);
}

void StorePage::refreshCards() {
    const auto& visible = model_.visible.get();
    const auto& selected = model_.selected.get();
    const auto& checked = model_.checked.get();
    const auto& busy = model_.busy.get();
    // Shared by the whole list: a blocking reason or a running batch turns actions off for each
    // card and for "select all". The test is whether a reason is present, not what it says.
    const bool canAct = !model_.blockedReason.get() && !model_.batchRunning.get();
    std::vector<StoreCard> cards;
    cards.reserve(visible.size());
    for (const auto& entry : visible) {
        StoreCard card;
        card.entry = entry;
        card.tileID = model_.tileID(entry);
        card.status = model_.status(entry);
        card.isSelected = selected && *selected == entry.shortcode;
        card.isChecked = checked.contains(entry.shortcode);
        card.isBusy = busy.contains(entry.shortcode);
        card.canAct = canAct;
        // The callbacks capture copies because they run later, when the visible list that entry
        // refers to may have been replaced.
        const std::string shortcode = entry.shortcode;
        card.onSelect = [this, shortcode] {
            // Selection is read at click time, so a second click on the selected card clears it
            // and closes the detail column.
            const auto& now = model_.selected.get();
            model_.selected.set(now && *now == shortcode ? std::nullopt
                                                         : std::optional<std::string>(shortcode));
        };
        card.onCheck = [this, entry] { model_.toggleChecked(entry); };
        card.onInstall = [this, entry] { model_.startInstall(entry); };
        cards.push_back(std::move(card));
    }
    // Whether the "nothing matches" label shows depends on the visible list, which has no
    // subscription of its own to the status rows.
    status_.refreshEmptyState(model_);
    grid_->setCards(std::move(cards));
    selectAll_->setEnabled(canAct);
    // The batch bar depends on checked, busy and blockedReason, which are watched only through
    // this method.
    refreshBatch();
    refreshDetail();
}

void StorePage::refreshDetail() {
    // With no selected entry the divider and the column are hidden, and the catalogue gets their
    // space. The action message then moves to the line under the catalogue.
    const auto entry = model_.selectedEntry();
    divider_->setVisible(entry.has_value());
    detailColumn_->setVisible(entry.has_value());
    if (entry) detail_->show(*entry);
    status_.showActionMessage(model_.actionMessage.get(), entry.has_value());
}

void StorePage::refreshBatch() {
    // The old content may hold the button whose click got here: it goes once the click is over.
    while (auto* item = batchStack_->takeAt(0)) {
        if (auto* widget = item->widget()) {
            // Deletion waits for the event loop, so the widget is hidden now to keep it from
            // showing beside its replacement. Deleting the layout item does not delete the widget.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // A batch, running or finished, takes precedence over the bar for checked entries; the bar
    // returns once the batch is dismissed and something is still checked.
    if (const auto& batch = model_.batch.get()) {
        batchStack_->addWidget(batchPanel(*batch, batchArea_));
    } else if (!model_.checked.get().empty()) {
        batchStack_->addWidget(batchBar(batchArea_));
    }
    batchArea_->setVisible(batchStack_->count() > 0);
}

// Has two forms: while the batch runs, a progress row with a stop button, returned early;
// afterwards a summary with what was left, the failures and a dismiss button. refreshBatch builds
// it anew on each change, so nothing here is updated in place.
QWidget* StorePage::batchPanel(const StoreBatch& batch, QWidget* parent) {
    auto* panel = new BatchPanel(parent);
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(10, 10, 10, 10);
    rows->setSpacing(6);
    if (model_.batchRunning.get()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* bar = new QProgressBar(panel);
        bar->setFixedWidth(120);
        bar->setTextVisible(false);
        // The maximum is never below 1, because Qt draws a range of 0 to 0 as an endless busy bar.
        bar->setRange(0, batch.total() >= 2 ? static_cast<int>(batch.total()) : 1);
        bar->setValue(static_cast<int>(batch.processed()));
        row->addWidget(bar);
        QString progress;
        if (batch.cancelRequested()) {
            progress = localized("store.batch.stopping");
        } else {
            progress = text(L10n::f("store.batch.progress", {static_cast<std::int64_t>(batch.position()),
                                                             static_cast<std::int64_t>(batch.total())}));
            // There may be no current entry, and then the position stands alone.
            if (const auto* current = batch.current())
                progress += QStringLiteral(" \u2014 ") + text(current->localizedName());
        }
        auto* label = plainLabel(progress, panel);
        label->setObjectName(QStringLiteral("storeBatchProgress"));
        row->addWidget(label, 1);
        auto* stop = new QPushButton(localized("store.batch.stop"), panel);
        stop->setObjectName(QStringLiteral("storeBatchStop"));
        stop->setEnabled(!batch.cancelRequested());
        connect(stop, &QPushButton::clicked, this, [this] {
            // Works on a copy of the batch and stores it back through setBatch, so the change goes
            // through the model rather than being made behind it. A batch that is gone or already
            // stopping is left alone.
            if (auto running = model_.batch.get(); running && !running->cancelRequested()) {
                running->cancel();
                model_.setBatch(std::move(running));
            }
        });
        row->addWidget(stop);
        rows->addLayout(row);
        return panel;
    }
    auto* summary =
        plainLabel(text(L10n::f("store.batch.done", {static_cast<std::int64_t>(batch.succeeded()),
                                                     static_cast<std::int64_t>(batch.failures().size()),
                                                     static_cast<std::int64_t>(batch.skipped())})),
                   panel);
    summary->setFont(SettingsFonts::emphasis());
    rows->addWidget(summary);
    // Entries left over mean the batch ended early: with an abort reason the line quotes it,
    // without one it only says how many remain.
    if (batch.remaining() >= 1) {
        const auto remaining = static_cast<std::int64_t>(batch.remaining());
        auto* line = plainLabel(batch.abortReason()
                                    ? text(L10n::f("store.batch.aborted", {remaining, *batch.abortReason()}))
                                    : text(L10n::f("store.batch.stopped", {remaining})),
                                panel);
        line->setObjectName(QStringLiteral("storeBatchLeft"));
        line->setWordWrap(true);
        paint(line, SettingsColors::notice());
        rows->addWidget(line);
    }
    const auto failures = batch.failures();
    // Lists at most five failures and counts the rest: with 8, five lines are followed by one for
    // the remaining 3; with exactly 5 there is no extra line.
    for (std::size_t i = 0; i < std::min(failures.size(), shownFailures); ++i) {
        auto* line = plainLabel(QStringLiteral("\u2022 ") + text(failures[i].outcome.text), panel);
        line->setObjectName(QStringLiteral("storeBatchFailure"));
        line->setWordWrap(true);
        // Caps the line at two rows of text plus 2 pixels, so a long error cannot stretch the
        // panel; text beyond that is cut off.
        line->setMaximumHeight(2 * line->fontMetrics().lineSpacing() + 2);
        paint(line, SettingsColors::error());
        rows->addWidget(line);
    }
    if (failures.size() > shownFailures) {
        auto* more = plainLabel(text(L10n::f("store.batch.moreFailures",
                                             {static_cast<std::int64_t>(failures.size() - shownFailures)})),
                                panel);
        more->setObjectName(QStringLiteral("storeBatchMore"));
        makeSecondary(more);
        rows->addWidget(more);
    }
    auto* dismiss = new QPushButton(localized("store.batch.dismiss"), panel);
    connect(dismiss, &QPushButton::clicked, this, [this] {
        // Checks again at click time, so a running batch is not cleared from the model.
        if (!model_.batchRunning.get()) model_.setBatch(std::nullopt);
    });
    auto* dismissRow = new QHBoxLayout;
    dismissRow->addWidget(dismiss);
    dismissRow->addStretch(1);
    rows->addLayout(dismissRow);
    return panel;
}

QWidget* StorePage::batchBar(QWidget* parent) {
    auto* bar = new QWidget(parent);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto* install =
        new QPushButton(batchInstallTitle(model_.checked.get().size(), model_.hiddenCheckedCount()), bar);
    install->setObjectName(QStringLiteral("storeBatchInstall"));
    install->setDefault(true);
    // Starting needs no blocking reason and no entry busy with its own action. Both come in
    // through refreshCards, which rebuilds this bar.
    install->setEnabled(!model_.blockedReason.get() && model_.busy.get().empty());
    connect(install, &QPushButton::clicked, this, [this] { model_.startBatch(); });
    row->addWidget(install);
    auto* clear = new QPushButton(localized("store.batch.clear"), bar);
    // Emptying the set leads back to refreshBatch, which removes this very bar during the click;
    // its deferred deletion keeps the button alive until then.
    connect(clear, &QPushButton::clicked, this, [this] { model_.checked.set({}); });
    row->addWidget(clear);
    if (const auto& reason = model_.blockedReason.get()) {
        auto* label = plainLabel(text(*reason), bar);
        paint(label, SettingsColors::notice());
        row->addWidget(label);
    }
    row->addStretch(1);
    return bar;
}

// --- The catalogue's status rows -----------------------------------------------------------------

void StoreCatalogueStatus::addEmptyStates(QVBoxLayout& stack, QWidget* parent, StoreModel& model) {
    empty_ = plainLabel(localized("store.empty"), parent);
    empty_->setAlignment(Qt::AlignHCenter);
    empty_->setContentsMargins(0, 40, 0, 0);
    makeSecondary(empty_);
    stack.addWidget(empty_);
    // Without a catalogue after a failed load: why, in our words, the failure's own text under it,
    // and a way to try again.
    unreachable_ = new QWidget(parent);
    auto* unreachableStack = new QVBoxLayout(unreachable_);
    unreachableStack->setContentsMargins(0, 40, 0, 0);
    unreachableStack->setSpacing(8);
    auto* unreachableTitle = plainLabel(localized("store.unreachable"), unreachable_);
    unreachableTitle->setFont(SettingsFonts::emphasis());
    unreachableTitle->setWordWrap(true);
    unreachableTitle->setAlignment(Qt::AlignHCenter);
    unreachableStack->addWidget(unreachableTitle);
    unreachableReason_ = plainLabel({}, unreachable_);
    unreachableReason_->setWordWrap(true);
    unreachableReason_->setAlignment(Qt::AlignHCenter);
    makeSecondary(unreachableReason_);
    unreachableStack->addWidget(unreachableReason_);
    retry_ = new QPushButton(localized("store.retry"), unreachable_);
    // The button is also the connection's context, so the connection ends with it. The model is
    // captured by reference and has to outlive the button.
    QObject::connect(retry_, &QPushButton::clicked, retry_, [&model] { model.load(true); });
    unreachableStack->addWidget(retry_, 0, Qt::AlignHCenter);
    stack.addWidget(unreachable_);
}

void StoreCatalogueStatus::addLines(QVBoxLayout& column, QWidget* parent) {
    spinner_ = new QProgressBar(parent);
    // An equal minimum and maximum of 0 makes Qt show a busy bar, as a load reports no amount of
    // progress here.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(40, 6);
    column.addWidget(spinner_);
    listMessage_ = plainLabel({}, parent);
    listMessage_->setWordWrap(true);
    paint(listMessage_, SettingsColors::notice());
    column.addWidget(listMessage_);
    actionMessage_ = plainLabel({}, parent);
    actionMessage_->setObjectName(QStringLiteral("storeActionMessage"));
    actionMessage_->setWordWrap(true);
    // Stays hidden until showActionMessage has a message to show.
    actionMessage_->hide();
    paint(actionMessage_, SettingsColors::error());
    column.addWidget(actionMessage_);
    count_ = plainLabel({}, parent);
    makeSecondary(count_);
    column.addWidget(count_);
}

void StoreCatalogueStatus::refresh(const StoreModel& model) {
    spinner_->setVisible(model.loading.get());
    const auto& message = model.listMessage.get();
    listMessage_->setText(message ? text(*message) : QString());
    const auto& index = model.index.get();
    count_->setVisible(index.has_value());
    if (index) count_->setText(StorePage::countLine(*index));
    // Runs last because it sets the visibility of the message line whose text was set above.
    refreshEmptyState(model);
}

void StoreCatalogueStatus::refreshEmptyState(const StoreModel& model) {
    // "Nothing matches" only over a loaded catalogue; a failed load with nothing to show says so.
    const bool loaded = model.index.get().has_value();
    const auto& message = model.listMessage.get();
    // Needs all three: no index, no load under way and a message. During a first load neither
    // empty state shows; after a failed reload over an existing index the cards stay and the
    // message appears in the line under them.
    const bool unreachable = !loaded && !model.loading.get() && message.has_value();
    empty_->setVisible(loaded && model.visible.get().empty());
    unreachable_->setVisible(unreachable);
    unreachableReason_->setText(message ? text(*message) : QString());
    // The failure's text stands in the empty state; the line under the catalogue would repeat it.
    listMessage_->setVisible(message.has_value() && !unreachable);
}

void StoreCatalogueStatus::showActionMessage(const std::optional<std::string>& message, bool paneOpen) {
    // An open detail pane shows the install message itself, so this line is used only while the
    // pane is closed.
    actionMessage_->setVisible(message.has_value() && !paneOpen);
    actionMessage_->setText(message ? text(*message) : QString());
}

} // namespace velmo

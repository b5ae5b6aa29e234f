/*
 * Builds the appearance form once, then keeps it in step with the model in both directions. A
 * control writes by copying the current settings, changing one field and setting the whole value;
 * the settings subscription then calls `refresh`, which copies the values back into the controls
 * with their signals blocked. The preview is a `BarView` on the model's preview bar, placed by
 * hand in `placePreview` rather than by a layout. `AppearancePreviewDriver` is told when the page
 * appears or disappears and how wide the preview row is, and it handles the replay button.
 */
#include "Velmo/Settings/AppearancePage.h"

#include "Locale/L10n.h"
#include "Velmo/Bar/BarAccessibility.h"
#include "Velmo/Bar/BarView.h"
#include "Velmo/Bar/IconView.h"
#include "Velmo/Settings/SettingsWidgets.h"
#include "Velmo/Settings/ThemeCards.h"
#include "VelmoLogic/Bar/BarModel.h"
#include "VelmoLogic/Settings/SettingsModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

namespace velmo {

using namespace SettingsWidgets;

namespace {

// The gradient behind the preview, reaching the row's edges.
class WallpaperRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintWallpaper(painter, QRectF(rect()));
    }
};

// Draws at twice the size and marks the pixmap with ratio 2, so a `side` of 14 gives 28 pixels
// shown as 14 points and stays sharp on dense screens.
QPixmap symbolPixmap(const char* symbol, const QColor& color, int side) {
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    drawSymbol(painter, symbol, QRectF(0, 0, side, side), color);
    return pixmap;
}

// A note led by a symbol.
QWidget* symbolNote(const char* symbol, const char* key) {
    auto* note = new QWidget;
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* glyph = new QLabel(note);
    glyph->setPixmap(symbolPixmap(symbol, QColor(0x80, 0x80, 0x86), 14));
    row->addWidget(glyph, 0, Qt::AlignTop);
    row->addWidget(line(localized(key), LineStyle::note, note), 1);
    return note;
}

// Joins a key from its parts: "settings.appearance." and "avoidBars" give
// "settings.appearance.avoidBars".
std::string key(const char* prefix, std::string_view raw) {
    return std::string(prefix) + std::string(raw);
}

} // namespace

AppearancePage::AppearancePage(std::shared_ptr<SettingsModel> model,
                               const Platform::DesktopPreferences& preferences, SettingsLook look,
                               QWidget* parent)
    : QWidget(parent), model_(std::move(model)), preferences_(preferences), look_(look.resolved()) {
    // The driver must exist before `build` installs the event filter, which calls it on every
    // resize of the preview row.
    driver_ = std::make_unique<AppearancePreviewDriver>(model_, *look_.measurer);
    build();
    tokens_.push_back(model_->settings.subscribe([this] { refresh(); }));
    // The model may have no preview bar; the page then shows the wallpaper with an empty frame.
    // Otherwise a change in the bar's width, snippet card or grid places the preview again.
    if (const auto& bar = model_->previewBar()) {
        auto place = [this] { placePreview(); };
        tokens_.push_back(bar->maxBarWidth.subscribe(place));
        tokens_.push_back(bar->snippet.cardShown.subscribe(place));
        tokens_.push_back(bar->grid.subscribe(place));
    }
    // `build` leaves the controls at their defaults, so this first call gives them the stored
    // values.
    refresh();
}

AppearancePage::~AppearancePage() = default;

// Adds a check box bound to one bool of `BarAppearance`. `word` picks both texts: "ripple" reads
// "settings.appearance.ripple" for the title and "settings.appearance.rippleNote" for the note.
// The member pointer lets one handler serve every toggle, and the pair kept in `toggles_` lets
// `refresh` read the same field back.
QCheckBox* AppearancePage::toggle(QVBoxLayout* rows, const char* word, bool BarAppearance::*field) {
    auto* box = new QCheckBox;
    const std::string title = key("settings.appearance.", word);
    row(rows, text(L10n::t(title)), text(L10n::t(title + "Note")), box);
    connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
        VelmoSettings next = model_->settings.get();
        next.appearance.*field = on;
        model_->settings.set(std::move(next));
    });
    toggles_.emplace_back(box, field);
    return box;
}

void AppearancePage::build() {
    auto* form = formPage(this);

    auto* theme = section(form, localized("settings.appearance.theme"));
    auto* cardRow = new QHBoxLayout;
    // No side margins: the four cards fit the page at the window's least width.
    cardRow->setContentsMargins(0, 10, 0, 10);
    cardRow->setSpacing(10);
    for (const auto each : BarAppearance::allThemes) {
        auto* card = new ThemeCard(each);
        // The click only writes the theme; the card is marked as selected by `refresh`.
        connect(card, &QAbstractButton::clicked, this, [this, each] { selectTheme(each); });
        cardRow->addWidget(card, 1, Qt::AlignVCenter);
        cards_.push_back(card);
    }
    theme->addLayout(cardRow);
    theme->addWidget(line(localized("settings.appearance.themeNote"), LineStyle::note));

    auto* previewRows = section(form, localized("settings.appearance.preview"));
    previewRow_ = new WallpaperRow;
    // The row's resizes have to be watched, because the frame inside it belongs to no layout and
    // would otherwise keep its old place.
    previewRow_->installEventFilter(this);
    previewRows->addWidget(previewRow_);
    previewFrame_ = new QWidget(previewRow_);
    previewFrame_->setAccessibleName(localized("settings.appearance.preview"));
    if (const auto& bar = model_->previewBar()) {
        preview_ =
            new BarView(bar, BarView::Services{preferences_, *look_.icons, *look_.clock}, previewFrame_);
        preview_->setAccessibleName(localized("settings.appearance.preview"));
        // A picture of the bar to a screen reader: its sample items do nothing.
        presentAsPicture(*preview_);
    }
    auto* under = new QHBoxLayout;
    auto* notes = new QVBoxLayout;
    notes->setSpacing(2);
    notes->addWidget(line(localized("settings.appearance.previewNote"), LineStyle::note));
    gridNote_ = line(localized("settings.appearance.gridPreviewNote"), LineStyle::note);
    notes->addWidget(gridNote_);
    under->addLayout(notes, 1);
    auto* replay = new QPushButton(localized("settings.appearance.replay"));
    setSymbol(replay, "arrow.counterclockwise", QPalette::ButtonText);
    name(replay, localized("settings.appearance.replay"));
    connect(replay, &QPushButton::clicked, this, [this] { driver_->replay(); });
    under->addWidget(replay, 0, Qt::AlignVCenter);
    previewRows->addLayout(under);

    auto* layoutRows = section(form, localized("settings.appearance.layoutSection"));
    layoutRows->addWidget(symbolNote("square.grid.2x2", "settings.appearance.layoutMovedNote"));
    toggle(layoutRows, "avoidBars", &BarAppearance::avoidOtherBars);
    toggle(layoutRows, "startExpanded", &BarAppearance::startExpanded);
    toggle(layoutRows, "hoverMore", &BarAppearance::hoverExpandMore);

    auto* motionRows = section(form, localized("settings.appearance.motionSection"));
    motion_ = new QComboBox;
    for (const auto each : BarAppearance::allMotions)
        motion_->addItem(text(L10n::t(key("settings.appearance.motion.", rawValue(each)))));
    row(motionRows, localized("settings.appearance.motion"), {}, motion_);
    connect(motion_, &QComboBox::activated, this, [this](int index) {
        VelmoSettings next = model_->settings.get();
        // Items were added in the order of `allMotions`, so the item's index is also the index
        // into that array. `activated` is sent for a user's choice only, not when `refresh` sets
        // the index.
        next.appearance.motion = BarAppearance::allMotions.at(static_cast<std::size_t>(index));
        model_->settings.set(std::move(next));
    });
    reduceMotionNote_ = symbolNote("figure.walk.motion", "settings.appearance.reduceMotionNote");
    motionRows->addWidget(reduceMotionNote_);
    hover_ = new QComboBox;
    for (const auto each : BarAppearance::allHovers)
        hover_->addItem(text(L10n::t(key("settings.appearance.hover.", rawValue(each)))));
    row(motionRows, localized("settings.appearance.hover"), {}, hover_);
    connect(hover_, &QComboBox::activated, this, [this](int index) {
        VelmoSettings next = model_->settings.get();
        // As with motion, the box's items and `allHovers` must keep the same order.
        next.appearance.hover = BarAppearance::allHovers.at(static_cast<std::size_t>(index));
        model_->settings.set(std::move(next));
    });
    // Starts empty; `refresh` fills in the note for the chosen hover effect.
    hoverNote_ = line({}, LineStyle::note);
    motionRows->addWidget(hoverNote_);
    toggle(motionRows, "ripple", &BarAppearance::clickRipple);
    toggle(motionRows, "clickShine", &BarAppearance::clickShine);
    toggle(motionRows, "shrink", &BarAppearance::shrinkOnDismiss);
    toggle(motionRows, "tiles", &BarAppearance::colorTiles);
    form->addStretch(1);
}

void AppearancePage::selectTheme(BarAppearance::Theme theme) {
    VelmoSettings next = model_->settings.get();
    next.appearance.theme = theme;
    model_->settings.set(std::move(next));
}

// Copies the settings into the controls. It needs every control made by `build`, so it must not
// run before it.
void AppearancePage::refresh() {
    const BarAppearance& look = model_->settings->appearance;
    for (ThemeCard* card : cards_)
        card->setSelected(card->theme() == look.theme);
    for (const auto& [box, field] : toggles_) {
        // `setChecked` would send `toggled`, whose handler sets the settings again while `look`
        // still refers to them.
        const QSignalBlocker block(box);
        box->setChecked(look.*field);
    }
    {
        const QSignalBlocker blockMotion(motion_);
        const QSignalBlocker blockHover(hover_);
        // Using the value as an index relies on the enum counting from 0 in the order of
        // `allMotions`, and likewise for `allHovers`; reordering one without the other would show
        // the wrong item.
        motion_->setCurrentIndex(static_cast<int>(look.motion));
        hover_->setCurrentIndex(static_cast<int>(look.hover));
    }
    gridNote_->setVisible(look.layout == BarAppearance::Layout::grid);
    hoverNote_->setText(text(L10n::t(key("settings.appearance.hoverNote.", rawValue(look.hover)))));
    reduceMotionNote_->setVisible(preferences_.reduceMotion());
}

// Sizes the row and centres the frame in it. Without a bar the frame is 204 by 76, so in a row 600
// wide it starts at x 198 and the row is at least 104 high. A bar 300 wide and 36 high gives 344
// by 76 at x 128. Widths below 160 count as 160, and a shown snippet card fixes the height at 216.
void AppearancePage::placePreview() {
    const auto& bar = model_->previewBar();
    double width = 160 + 44;
    double height = 36 + 28 + 12;
    if (bar) {
        width = std::max(160.0, bar->maxBarWidth.get()) + 44;
        height = bar->snippet.cardShown.get() ? 216 : bar->barHeight() + 28 + 12;
    }
    // The extra 28 leaves 14 above and below the frame. Raising the minimum can resize the row and
    // re-enter this method through `eventFilter`; the height does not depend on the row's own, so
    // the second pass asks for the same minimum and it settles.
    previewRow_->setMinimumHeight(static_cast<int>(height) + 28);
    // In a row narrower than the frame x turns negative, and both sides are cut off equally: a row
    // 180 wide with a frame of 204 gives -12.
    const QRect frame(static_cast<int>((previewRow_->width() - width) / 2), 14, static_cast<int>(width),
                      static_cast<int>(height));
    previewFrame_->setGeometry(frame);
    if (preview_) preview_->setGeometry(QRect(QPoint(0, 0), frame.size()));
}

bool AppearancePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == previewRow_ && event->type() == QEvent::Resize) {
        // The driver hears the width first, so any bar size it changes in response is already used
        // by the placement.
        driver_->rowWidthChanged(previewRow_->width());
        placePreview();
    }
    return QWidget::eventFilter(watched, event);
}

void AppearancePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Reads the reduced motion preference again, since no subscription on this page reports a
    // change to it.
    refresh();
    driver_->pageAppeared();
    placePreview();
}

void AppearancePage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Pairs with `pageAppeared` in `showEvent`, so the driver knows when the preview is out of
    // sight.
    driver_->pageDisappeared();
}

} // namespace velmo

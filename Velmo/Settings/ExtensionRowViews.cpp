/*
 * Draws and lays out the pieces an installed extension is shown with, from tag capsules and icon
 * plates to the list row that holds them. ExtensionListing decides texts, tints and tags, and the
 * views turn them into colours, sizes and painted shapes. A row reports a click through its
 * `onSelect` callback and does not select itself; its owner answers with `setSelected`. Hover and
 * selection both end in `follow`, which sets the targets of two animated values that `paintEvent`
 * reads. `animateWith` has to come before a change that should ease, since without a clock the
 * values jump.
 */
#include "Velmo/Settings/ExtensionRowViews.h"

#include "Base/Observable.h"
#include "Velmo/Bar/IconImageStore.h"
#include "Velmo/Bar/IconView.h"
#include "Velmo/Bar/TileViews.h"
#include "Velmo/Settings/SettingsWidgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace velmo {

using ExtensionListing::Tint;
using SettingsWidgets::text;

namespace ExtensionViews {

// The switch has no default, so a compiler that checks enum switches can point out a newly added
// tint. `none` leaves the switch and takes the placeholder colour at the end.
QColor tintColor(Tint tint, const QPalette& palette) {
    switch (tint) {
    case Tint::orange:
        return SettingsColors::notice();
    case Tint::green:
        return QColor(0x2f, 0x9e, 0x44);
    case Tint::accent:
        return palette.color(QPalette::Highlight);
    case Tint::none:
        break;
    }
    return palette.color(QPalette::PlaceholderText);
}

FinderButton* button(const QString& title, const std::string& symbol, FinderButton::Kind kind,
                     bool destructive, QWidget* parent) {
    auto* control = new FinderButton(kind, FinderLabel{title, symbol}, parent);
    // At the size of the page's text: the finder's larger bold face would leave the list's other
    // buttons no room for their titles.
    control->setFont(SettingsFonts::emphasis());
    // The look is read, changed in two fields and written back, so whatever else the button's kind
    // put into it stays.
    FinderLook look = control->look();
    look.destructive = destructive;
    look.followScheme = true;
    control->setLook(look);
    return control;
}

// Works on a copy of the present label, so the symbol survives both directions and the call can be
// repeated. The caller passes the full title each time, because a compact button's label no longer
// holds it. For a title "Remove", compact gives an empty label with the tooltip "Remove", and full
// gives the label "Remove" with no tooltip; the accessible name is "Remove" in both.
void setCompact(FinderButton& button, const QString& title, bool compact) {
    FinderLabel label = button.label();
    label.title = compact ? QString() : title;
    button.setLabel(label);
    button.setAccessibleName(title);
    button.setToolTip(compact ? title : QString());
}

} // namespace ExtensionViews

namespace {

constexpr double tagSymbolSide = 9;

QFont tagFont() {
    QFont font = SettingsFonts::caption();
    font.setWeight(QFont::Medium);
    return font;
}

// The symbol's meaning for readers: the words of its name.
QString symbolMeaning(const std::string& symbol) {
    // A symbol named "arrow.down.circle" is read as "arrow down circle".
    QString words = text(symbol);
    words.replace('.', ' ');
    return words;
}

} // namespace

// --- Tag ------------------------------------------------------------------------------------------

ExtensionTagView::ExtensionTagView(ExtensionListing::Tag tag, QWidget* parent)
    : QWidget(parent), tag_(std::move(tag)) {
    // `sizeHint` and `paintEvent` both measure with the widget's own font, so it has to be set
    // here for the capsule to fit the text drawn in it.
    setFont(tagFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A tag with a symbol and no text would be silent to a screen reader, so it takes the symbol's
    // words. With neither, the name stays empty and the row leaves the tag out of its own name.
    setAccessibleName(tag_.text.empty() && tag_.symbol ? symbolMeaning(*tag_.symbol) : text(tag_.text));
}

QSize ExtensionTagView::sizeHint() const {
    const QFontMetricsF metrics(font());
    // The 14 is a padding of 7 on each side, matching the x at which `paintEvent` starts. With a
    // symbol and a text 30 wide the sum is 14 + 9 + 30 + 3 = 56. The extra pixel added at the end
    // makes up for a fraction that rounding may have dropped, which could otherwise clip the last
    // letter.
    double width = 14;
    if (tag_.symbol) width += tagSymbolSide;
    if (!tag_.text.empty()) width += metrics.horizontalAdvance(text(tag_.text)) + (tag_.symbol ? 3 : 0);
    return QSizeF(width, metrics.height() + 3).toSize() + QSize(1, 1);
}

void ExtensionTagView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = tag_.tint == Tint::none ? palette().color(QPalette::PlaceholderText)
                                                 : ExtensionViews::tintColor(tag_.tint, palette());
    // An untinted capsule is filled from the full text colour at 8 percent, not from the paler
    // colour of its label. A tinted one uses its own colour at 15 percent.
    QColor fill = tag_.tint == Tint::none ? palette().color(QPalette::WindowText) : color;
    fill.setAlphaF(tag_.tint == Tint::none ? 0.08F : 0.15F);
    // The half-pixel inset keeps the antialiased edge inside the widget, and a corner radius of
    // half the height turns the rectangle into a capsule.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(frame, frame.height() / 2, frame.height() / 2);
    painter.fillPath(capsule, fill);
    double x = 7;
    if (tag_.symbol) {
        drawSymbol(painter, *tag_.symbol,
                   QRectF(x, (height() - tagSymbolSide) / 2, tagSymbolSide, tagSymbolSide), color);
        // Text after a symbol starts at 7 + 9 + 3 = 19. These steps have to stay equal to the
        // widths summed in `sizeHint`.
        x += tagSymbolSide + 3;
    }
    if (!tag_.text.empty()) {
        painter.setPen(color);
        painter.setFont(font());
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text(tag_.text));
    }
}

// --- Symbol and badge -----------------------------------------------------------------------------

SymbolView::SymbolView(std::string symbol, QColor color, int side, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), color_(color) {
    setFixedSize(side, side);
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawSymbol(painter, symbol_, QRectF(rect()), color_);
}

SubmissionBadgeView::SubmissionBadgeView(const StoreSubmissionRecord& record, QWidget* parent)
    : QWidget(parent) {
    const auto badge = ExtensionListing::submissionBadge(record);
    tint_ = badge.tint;
    // The colour is taken from the palette once, at construction, and handed to the symbol as a
    // fixed value. A later palette change does not recolour it.
    const QColor color = ExtensionViews::tintColor(badge.tint, palette());
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(new SymbolView(badge.symbol.value_or(""), color, 14, this), 0, Qt::AlignTop);
    label_ = new QLabel(text(badge.text), this);
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setFont(SettingsFonts::note());
    // At most two lines.
    label_->setMaximumHeight(2 * QFontMetrics(label_->font()).lineSpacing() + 2);
    if (badge.tint == Tint::none) {
        label_->setForegroundRole(QPalette::PlaceholderText);
    } else {
        // A changed copy of the label's palette is set back, so the other roles keep their colours
        // while the text takes the tint.
        QPalette tinted = label_->palette();
        tinted.setColor(QPalette::WindowText, color);
        label_->setPalette(tinted);
    }
    line->addWidget(label_, 1);
}

// --- Plate ----------------------------------------------------------------------------------------

ExtensionPlateView::Spec ExtensionPlateView::of(const LoadedExtension& entry, double plate) {
    const std::string folder = entry.directory.filename().string();
    if (entry.isSyncing) return {"symbol:icloud.and.arrow.down", std::nullopt, folder, plate};
    const auto* package = entry.package();
    if (!package) return {std::nullopt, entry.directory, folder, plate};
    return {package->icon, entry.directory, package->identifier, plate};
}

ExtensionPlateView::ExtensionPlateView(Spec spec, IconImageStore* icons, QWidget* parent)
    : QWidget(parent), spec_(std::move(spec)), icons_(icons) {
    const int side = static_cast<int>(spec_.plate);
    setFixedSize(side, side);
    // The store is optional. Without one nothing is requested or subscribed, and `paintEvent`
    // falls back to a store of its own. The callback captures this plate, so its token is kept as
    // a member.
    if (icons_) {
        icons_->ensureLoaded(extensionIcon(spec_.icon), spec_.directory);
        // A picture that arrives later repaints the plate.
        imagesToken_ = icons_->changed.subscribe([this] { update(); });
    }
}

void ExtensionPlateView::paintEvent(QPaintEvent*) {
    // Without the program's icon store, symbols still draw; pictures wait for a store.
    static IconImageStore none(IconImageStore::Options{});
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    BarEnvironment environment;
    // Dark or light is judged from the window colour's lightness, on a scale of 0 to 255, at each
    // paint, so a changed palette shows at the next repaint.
    environment.dark = palette().color(QPalette::Window).lightness() < 128;
    environment.accent = palette().color(QPalette::Highlight);
    ExtensionPlate{spec_.icon, spec_.directory, spec_.identifier, spec_.plate}.draw(
        painter, QRectF(rect()), environment, icons_ ? *icons_ : none);
}

// --- Elided line ----------------------------------------------------------------------------------

ElidedLabel::ElidedLabel(QString content, QWidget* parent) : QWidget(parent), text_(std::move(content)) {
    // Ignoring the width hint lets the layout give the label whatever room is left, so a long text
    // is shortened and does not push its neighbours aside.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

void ElidedLabel::setLeastScale(double scale) {
    // The lower bound keeps the font from shrinking to nothing, and the upper one keeps the label
    // from enlarging its text.
    leastScale_ = std::clamp(scale, 0.1, 1.0);
    update();
}

// Gives 1 when the text fits or is empty. For a text 200 wide in a width of 180 and a least scale
// of 0.85, the search starts at 0.90 and goes down by 0.01 until the measured text fits. In a
// width of 100 it would start at 0.50, below the limit, so 0.85 is returned and `drawnText` cuts
// the rest. With the default least scale of 1 the loop does not run.
double ElidedLabel::drawnScale() const {
    const double needed = QFontMetricsF(font()).horizontalAdvance(text_);
    if (needed <= width() || needed <= 0) return 1;
    // A font's width does not follow its size exactly: step down from the proportional size until
    // the text fits or the least scale is reached.
    QFont shrunk = font();
    for (double scale = std::min(1.0, width() / needed); scale > leastScale_; scale -= 0.01) {
        shrunk.setPointSizeF(font().pointSizeF() * scale);
        if (QFontMetricsF(shrunk).horizontalAdvance(text_) <= width()) return scale;
    }
    return leastScale_;
}

QFont ElidedLabel::drawnFont() const {
    QFont shrunk = font();
    const double scale = drawnScale();
    if (scale < 1) shrunk.setPointSizeF(shrunk.pointSizeF() * scale);
    return shrunk;
}

QString ElidedLabel::drawnText() const {
    // The cut is measured with the shrunk font, the same one `paintEvent` draws with. Measuring
    // with the full-size font would cut text that still fits.
    return QFontMetrics(drawnFont()).elidedText(text_, Qt::ElideRight, width());
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text_), metrics.height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, QFontMetrics(font()).height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(drawnFont());
    painter.drawText(rect(), Qt::AlignLeading | Qt::AlignVCenter, drawnText());
}

// --- Row ------------------------------------------------------------------------------------------

namespace {

// Screen readers meet a row as one item of the list, selectable and pressable, whose parts are
// read in its name and description rather than as children of their own.
class RowAccessible : public QAccessibleWidget {
public:
    explicit RowAccessible(ExtensionListRow* row) : QAccessibleWidget(row, QAccessible::ListItem) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // `selectable` says the row can be selected, and `selected` is read from the row at each
        // query, so the interface keeps no copy that could go stale.
        state.selectable = true;
        state.selected = row()->isSelected();
        return state;
    }
    // The tags and labels are real child widgets, so all four child queries have to agree that
    // there are none. Otherwise a reader could meet the same text a second time.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction()) row()->press();
    }

private:
    ExtensionListRow* row() const { return static_cast<ExtensionListRow*>(widget()); }
};

QAccessibleInterface* rowAccessible(const QString&, QObject* object) {
    // The class name passed in is no help: `ExtensionListRow` has no `Q_OBJECT`, so its
    // meta-object reports a base class. The cast tests the real type, and null leaves other
    // objects to other factories.
    if (auto* row = dynamic_cast<ExtensionListRow*>(object)) return new RowAccessible(row);
    return nullptr;
}

void describeRowsToScreenReaders() {
    // The static's initialiser runs once per process, at the first row built, so later rows do not
    // install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(rowAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace

ExtensionListRow::ExtensionListRow(const LoadedExtension& entry, ExtensionListing::RowState state,
                                   IconImageStore* icons, std::function<void()> onSelect, QWidget* parent)
    : QWidget(parent), directory_(entry.directory), state_(std::move(state)),
      subtitle_(ExtensionListing::subtitle(entry)), onSelect_(std::move(onSelect)) {
    describeRowsToScreenReaders();
    setFixedHeight(height);
    // A new row starts at its resting look with a jump. Rows are rebuilt when the list changes,
    // and easing here would make the selected one fade in each time.
    fill_.jump(restingFill());
    border_.jump(state_.selected ? 1 : 0);
    frames_ = new QTimer(this);
    frames_->setInterval(16);
    // About 60 frames a second while something moves. The repaint is asked for before the test, so
    // the tick that finds both values at rest still paints their final state and then stops the
    // timer.
    connect(frames_, &QTimer::timeout, this, [this] {
        update();
        if (!fill_.moving(now()) && !border_.moving(now())) frames_->stop();
    });
    hoverToken_ = hover_.on.subscribe([this] { follow(); });
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(8, 0, 8, 0);
    line->setSpacing(10);
    line->addWidget(new ExtensionPlateView(ExtensionPlateView::of(entry, 32), icons, this));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    const std::string title = ExtensionListing::title(entry);
    setAccessibleName(text(title));
    setAccessibleDescription(text(subtitle_.text));
    // A long name ends in an ellipsis in a narrow list.
    title_ = new ElidedLabel(text(title), this);
    QFont titleFont = font();
    titleFont.setPointSizeF(SettingsFonts::caption().pointSizeF() + 3);
    titleFont.setWeight(QFont::Medium);
    title_->setFont(titleFont);
    texts->addWidget(title_);
    subtitleLabel_ = new ElidedLabel(text(subtitle_.text), this);
    subtitleLabel_->setFont(SettingsFonts::note());
    if (subtitle_.tint == Tint::none) {
        subtitleLabel_->setForegroundRole(QPalette::PlaceholderText);
    } else {
        QPalette tinted = subtitleLabel_->palette();
        tinted.setColor(QPalette::WindowText, ExtensionViews::tintColor(subtitle_.tint, tinted));
        subtitleLabel_->setPalette(tinted);
    }
    texts->addWidget(subtitleLabel_);
    line->addLayout(texts, 1);
    line->addSpacing(6);

    auto* tags = new QVBoxLayout;
    tags->setSpacing(3);
    tags->addStretch(1);
    if (const auto* package = entry.package()) {
        if (auto kind = ExtensionListing::kindLabel(*package)) {
            kindTag_ = new ExtensionTagView({*kind, std::nullopt, Tint::none}, this);
            tags->addWidget(kindTag_, 0, Qt::AlignTrailing);
        }
    }
    // Points into the row's own `state_`, not into a temporary, and is null without a submission.
    const StoreSubmissionRecord* submission = state_.submission ? &*state_.submission : nullptr;
    if (auto status = ExtensionListing::statusTag(entry, state_.paused, state_.hasUpdate, submission)) {
        statusTag_ = new ExtensionTagView(*status, this);
        tags->addWidget(statusTag_, 0, Qt::AlignTrailing);
    }
    tags->addStretch(1);
    line->addLayout(tags);

    setToolTip(text(ExtensionListing::helpText(title, submission, state_.hasUpdate)));
    // Read as one element: the name with its tags, the subtitle as its description.
    QStringList parts{text(title)};
    for (const auto* tag : {kindTag_, statusTag_})
        if (tag && !tag->accessibleName().isEmpty()) parts << tag->accessibleName();
    setAccessibleName(parts.join(QStringLiteral(", ")));
    setAccessibleDescription(text(subtitle_.text));
}

void ExtensionListRow::animateWith(const Time::Clock& clock,
                                   const Platform::DesktopPreferences& preferences) {
    clock_ = &clock;
    preferences_ = &preferences;
}

// Turns the clock's nanoseconds into seconds, the unit of the 0.12 given to the easing. Without a
// clock time stands at 0, which does no harm as `follow` then jumps.
double ExtensionListRow::now() const {
    return clock_ ? static_cast<double>(clock_->continuousNow()) / 1e9 : 0;
}

double ExtensionListRow::restingFill() const {
    if (state_.selected) return 0.16;
    return hover_.on.get() ? 0.07 : 0;
}

// Fill and border are given the same curve and start time, so they move together. The closing
// update serves the jump, which starts no timer and would otherwise stay unseen until another
// repaint.
void ExtensionListRow::follow() {
    const double fill = restingFill();
    const double border = state_.selected ? 1 : 0;
    if (!clock_ || !preferences_ || preferences_->reduceMotion()) {
        fill_.jump(fill);
        border_.jump(border);
    } else {
        const auto ease = BarAnimation::ease(BarAnimation::Curve::easeOut, 0.12);
        fill_.animate(fill, ease, now());
        border_.animate(border, ease, now());
        frames_->start();
    }
    update();
}

void ExtensionListRow::press() {
    if (onSelect_) onSelect_();
}

QString ExtensionListRow::titleText() const {
    return title_->text();
}

void ExtensionListRow::setSelected(bool selected) {
    // Page code may call this for each built row on a selection change; rows whose state stays the
    // same neither animate nor notify.
    if (state_.selected == selected) return;
    state_.selected = selected;
    follow();
    QAccessible::State changed;
    // The flag names which part of the state changed, not its new value. A reader then asks for
    // the state, so `state_.selected` has to be set before the event goes out.
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

double ExtensionListRow::fillOpacity() const {
    return fill_.value(now());
}

double ExtensionListRow::borderOpacity() const {
    return 0.35 * border_.value(now());
}

void ExtensionListRow::paintEvent(QPaintEvent*) {
    const double opacity = fillOpacity();
    const double border = borderOpacity();
    // A row neither selected nor hovered paints no background, so the list shows through.
    if (opacity <= 0 && border <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor accent = palette().color(QPalette::Highlight);
    // The inset is half the 0.75 pen, so the whole border line falls inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.375, 0.375, -0.375, -0.375);
    QPainterPath shape;
    shape.addRoundedRect(frame, 10, 10);
    QColor fill = accent;
    fill.setAlphaF(static_cast<float>(opacity));
    painter.fillPath(shape, fill);
    if (border > 0) {
        accent.setAlphaF(static_cast<float>(border));
        painter.setPen(QPen(accent, 0.75));
        painter.drawPath(shape);
    }
}

void ExtensionListRow::mousePressEvent(QMouseEvent* event) {
    // Other buttons go to the base class, which ignores the press and so lets it travel on to the
    // parent.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    press();
}

void ExtensionListRow::enterEvent(QEnterEvent* event) {
    hover_.on.set(true);
    QWidget::enterEvent(event);
}

void ExtensionListRow::leaveEvent(QEvent* event) {
    hover_.on.set(false);
    QWidget::leaveEvent(event);
}

} // namespace velmo

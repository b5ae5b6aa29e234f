/*
 * Shows the finder, a floating window with one page at a time drawn from an observable model. A
 * write to the model rebuilds the page, repaints it, or, for typed text, refreshes just the field
 * and its button; clicks go back through the model's callbacks. Opening runs in a fixed order:
 * build the page, measure it, place the window, show it, then give the keyboard to the text field.
 * Labels carry an opacity instead of a colour, which followTheme turns into dark or light ink and
 * paintEvent renews when the body changes between light and dark.
 */
#include "Velmo/Sense/SenseFinderPanel.h"

#include "Base/Format.h"
#include "Base/Text.h"
#include "Locale/L10n.h"
#include "Velmo/Bar/BarBackground.h"
#include "Velmo/Bar/QtPanelWindow.h"
#include "Velmo/Bar/SurfaceShaping.h"
#include "Velmo/Bar/TileViews.h"
#include "Velmo/Settings/ComposingTextField.h"
#include "Velmo/Settings/FinderControls.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace velmo {

using Step = SenseFinderModel::Step;
using Theme = BarAppearance::Theme;

namespace {

// The view is 480 + 2 * 10 = 500 wide, the painted body 480, and the page inside it 480 - 2 * 16 =
// 448.
constexpr int contentWidth = 480;
constexpr int padding = 16;
constexpr int outerPadding = 10;

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// The opacity of a label's text over the ink of the finder's theme, kept on the label until the
// view inks it (`SenseFinderView::followTheme`).
constexpr const char* inkOpacity = "velmoInkOpacity";

// Outside texts are shown as they are, never as markup.
QLabel* plainLabel(const std::string& text, double points, QFont::Weight weight = QFont::Normal,
                   double alpha = 1, bool wrap = true) {
    // Made without a parent: the layout that takes the label hands it to the widget it lays out,
    // which then owns it.
    auto* label = new QLabel(q(text));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    QFont font = label->font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    label->setFont(font);
    label->setProperty(inkOpacity, alpha);
    return label;
}

QLabel* secondary(const std::string& text) {
    return plainLabel(text, 12, QFont::Normal, 0.6);
}

QWidget* title(const std::string& text) {
    auto* area = new WindowDragArea;
    auto* layout = new QHBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plainLabel(text, 16, QFont::DemiBold));
    return area;
}

// True for an empty text and for one of nothing but spaces and line breaks. The submit buttons use
// it to stay disabled until there is something to send.
bool blank(const std::string& text) {
    return Text::trimmed(text, Text::Whitespace::whiteSpaceAndNewlines).empty();
}

// A wrapping plain text of at most `limit` lines, the last cut with an ellipsis when the text goes
// on; assistive technology reads the whole text.
class LineLimitedLabel : public QLabel {
public:
    LineLimitedLabel(const std::string& text, int limit) : full_(q(text)), limit_(limit) {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setAccessibleName(full_);
        // The whole text goes in first, as the final width is not known yet; resizeEvent cuts it
        // once the layout has given the label its width.
        setText(full_);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // The text is set only when the cut differs, since setText asks for a new layout, which
        // could bring another resize.
        const QString shown = cut(width());
        if (shown != text()) setText(shown);
    }
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        // The breaks depend on the font, so a font set after construction needs a new cut even
        // when the width stays the same.
        if (event->type() == QEvent::FontChange) setText(cut(width()));
    }

private:
    // Breaks the first `limit_ - 1` lines as the text layout would and squeezes all that remains
    // into one last line, elided to the width. With a limit of 2, the loop takes one line; if that
    // line holds the whole text, the rest is empty and a single line is returned. With a limit of
    // 1 the loop does not run and the whole text is elided on one line.
    QString cut(int width) const {
        if (width <= 0) return full_;
        const QFontMetrics metrics(font());
        QTextLayout layout(full_, font());
        layout.beginLayout();
        QStringList lines;
        int end = 0;
        while (lines.size() < limit_ - 1) {
            QTextLine line = layout.createLine();
            // The layout has run out of text before the limit was reached.
            if (!line.isValid()) break;
            line.setLineWidth(width);
            lines << full_.mid(line.textStart(), line.textLength()).trimmed();
            end = line.textStart() + line.textLength();
        }
        layout.endLayout();
        // Runs of whitespace, line breaks among them, become single spaces, so the rest really is
        // one line to elide.
        const QString rest = full_.mid(end).simplified();
        if (!rest.isEmpty()) lines << metrics.elidedText(rest, Qt::ElideRight, width);
        return lines.join(QLatin1Char('\n'));
    }

    QString full_;
    int limit_;
};

// The title doubles as the accessible name. The button has no parent until a layout takes it.
FinderButton* button(FinderButton::Kind kind, const std::string& titleKey, std::string symbol,
                     bool onFill = false, bool busy = false) {
    auto* made = new FinderButton(kind, FinderLabel{q(L10n::t(titleKey)), std::move(symbol), busy, onFill});
    made->setAccessibleName(q(L10n::t(titleKey)));
    return made;
}

// One offered store entry: tile, name and description, install button, error line.
class FinderStoreRow : public QWidget {
public:
    // The entry is copied, but the store, the preferences and the model are kept by reference for
    // painting and must outlive the row. `installing` marks the one row whose install is running,
    // while `locked` disables the button, which the view does on every row while the model is
    // busy.
    FinderStoreRow(const StoreEntry& entry, bool primary, bool installing, bool locked,
                   const std::optional<std::string>& error, std::function<void()> onInstall,
                   const IconImageStore& store, const Platform::DesktopPreferences& preferences,
                   const SenseFinderModel& model)
        : entry_(entry), store_(store), preferences_(preferences), model_(model) {
        setMinimumHeight(48);
        setMouseTracking(true);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(4);
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        // The tile is painted in this room; a box layout puts no spacing beside a spacer, so the
        // gap to the name is part of it.
        row->addSpacing(32 + 12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(plainLabel(entry.localizedName(), 14, QFont::DemiBold, 1, false));
        // Two lines at most, from the top, the second cut with an ellipsis when the text goes on.
        auto* description = new LineLimitedLabel(entry.localizedDescription(), 2);
        QFont small = description->font();
        small.setPointSizeF(12);
        description->setFont(small);
        description->setProperty(inkOpacity, 0.6);
        description->setAlignment(Qt::AlignLeading | Qt::AlignTop);
        // Measured after the 12 point font is set; the label's first font would give another line
        // height and so another limit for the two lines.
        description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2);
        texts->addWidget(description);
        row->addLayout(texts, 1);
        row->addSpacing(8);
        install = new FinderButton(
            primary ? FinderButton::Kind::primary : FinderButton::Kind::secondary,
            FinderLabel{q(L10n::t(installing ? "sense.finder.installing" : "sense.finder.installRun")),
                        "arrow.down.circle.fill", installing, primary});
        install->setAccessibleName(q(entry.localizedName() + " — " + L10n::t("sense.finder.installRun")));
        install->setEnabled(!locked);
        // A row being installed gets no connection at all, so its button cannot start the same
        // install again.
        if (!installing)
            QObject::connect(install, &QAbstractButton::clicked, install, [onInstall] { onInstall(); });
        row->addWidget(install);
        column->addLayout(row);
        if (error) {
            // plainLabel marks its labels with an ink opacity. Setting an invalid QVariant removes
            // that mark, so followTheme passes this label by and the red stays.
            auto* line = plainLabel(*error, 12);
            // Red on every body: not inked by the theme.
            line->setProperty(inkOpacity, QVariant());
            QPalette palette = line->palette();
            palette.setColor(QPalette::WindowText, QColor(Qt::red));
            line->setPalette(palette);
            // Under the name from the leading edge: a layout's spacing follows the direction, a
            // widget's margins do not.
            auto* indented = new QHBoxLayout;
            indented->setSpacing(0);
            // The tile's 32 plus the gap of 12, the same room the row above leaves before the
            // name.
            indented->addSpacing(44);
            indented->addWidget(line, 1);
            column->addLayout(indented);
        }
    }

    FinderButton* install = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The entering and leaving events below request a repaint, so this test is made again
        // whenever the pointer crosses the row's edge.
        if (underMouse()) {
            QColor accent = palette().color(QPalette::Highlight);
            accent.setAlphaF(0.08f);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 10, 10);
            painter.fillPath(shape, accent);
        }
        // Inked like the page it stands on (dark on the light bodies, light on the dark ones),
        // whatever the desktop's scheme.
        BarEnvironment environment =
            BarEnvironment::read(preferences_, model_.theme.get(), model_.colorTiles.get());
        environment.dark = !environment.isLightBar();
        // The tile is identified by the entry's identifier, or by its shortcode when it has none.
        ExtensionTile tile{entry_.iconSpec(), std::nullopt, entry_.identifier.value_or(entry_.shortcode), 32};
        // At the minimum height of 48 this gives 8 + (48 - 16 - 32) / 2 = 8. A taller row counts
        // as 48 too, so an error line below does not pull the tile down from its name.
        const int top = 8 + std::max(0, (std::min(height(), 48) - 16 - 32) / 2);
        // At the leading edge, where the row's layout keeps room for it.
        const double left = isRightToLeft() ? width() - 8 - 32 : 8;
        tile.draw(painter, QRectF(left, top, 32, 32), environment, store_);
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    StoreEntry entry_;
    const IconImageStore& store_;
    const Platform::DesktopPreferences& preferences_;
    const SenseFinderModel& model_;
};

} // namespace

// Centres the panel on the selection, 12 past its maxY, and keeps it 8 inside the visible frame of
// the first screen the selection meets. For a 500 x 300 panel, a selection with midX 100 and maxY
// 900, and a visible frame from 0 to 1920 by 0 to 1040, x goes from -150 to 8 and y from 912 to
// 732. The panel may then cover the selection.
Point finderOrigin(const Rect& selection, Size size, const std::vector<ScreenGeometry>& screens) {
    Rect visible;
    const auto meets = [&](const ScreenGeometry& screen) {
        return screen.frame.overlaps(selection) ||
               screen.frame.contains(Point{selection.midX(), selection.midY()});
    };
    // A selection that meets no screen uses the first one. With no screens at all, `visible` keeps
    // its default value.
    if (const auto found = std::find_if(screens.begin(), screens.end(), meets); found != screens.end())
        visible = found->visibleFrame;
    else if (!screens.empty())
        visible = screens.front().visibleFrame;
    double x = selection.midX() - size.width / 2;
    double y = selection.maxY() + 12;
    // The order of the limits decides what happens to a panel larger than the frame: across, the
    // maxX limit comes last and wins; in the other direction, the minY limit does.
    x = std::max(x, visible.minX() + 8);
    x = std::min(x, visible.maxX() - size.width - 8);
    y = std::min(y, visible.maxY() - size.height - 8);
    y = std::max(y, visible.minY() + 8);
    return {x, y};
}

// Splits the format around its placeholder so that the name can be coloured on its own. "Tools for
// %@ here" gives "Tools for ", the name and " here", with `accented` true. A format with no
// placeholder or with several cannot be split in this way: it is filled in as a whole and returned
// in the first part, not accented.
FinderHeader finderHeader(const std::string& format, const std::string& intentName) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto at = format.find("%@", start);
        // The piece up to the next placeholder, or the whole tail when there is none; the tail is
        // stored even when empty, so a single placeholder yields exactly two parts, wherever it
        // stands.
        parts.push_back(format.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 2;
    }
    if (parts.size() == 2) return {parts[0], intentName, parts[1], true};
    return {Format::format(format, {intentName}), {}, {}, false};
}

// --- The view -----------------------------------------------------------------------------------

SenseFinderView::SenseFinderView(SenseFinderModel& model, const Platform::DesktopPreferences& preferences,
                                 const IconImageStore& store)
    : model_(model), preferences_(preferences), store_(store) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(contentWidth + 2 * outerPadding);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(outerPadding + padding, outerPadding + padding, outerPadding + padding,
                              outerPadding + padding);
    // The layout holds the view at its size hint, so the view grows and shrinks with each new
    // page.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // No page is built before one is needed: the controller fills the model field by field before
    // the first opening, and each of those writes would build a page nobody sees.
    const auto redraw = [this] {
        if (built_) rebuild();
    };
    tokens_.push_back(model_.step.subscribe(redraw));
    tokens_.push_back(model_.intentName.subscribe(redraw));
    tokens_.push_back(model_.storeEntries.subscribe(redraw));
    tokens_.push_back(model_.choices.subscribe(redraw));
    tokens_.push_back(model_.wantName.subscribe(redraw));
    tokens_.push_back(model_.message.subscribe(redraw));
    tokens_.push_back(model_.hint.subscribe(redraw));
    tokens_.push_back(model_.snippet.subscribe(redraw));
    tokens_.push_back(model_.snippetName.subscribe(redraw));
    tokens_.push_back(model_.busy.subscribe(redraw));
    tokens_.push_back(model_.gate.subscribe(redraw));
    tokens_.push_back(model_.installingID.subscribe(redraw));
    tokens_.push_back(model_.installError.subscribe(redraw));
    tokens_.push_back(model_.colorTiles.subscribe(redraw));
    // A new theme changes colours and not content, so a repaint is enough: paintEvent sees when
    // the ink no longer suits the body and calls followTheme.
    tokens_.push_back(model_.theme.subscribe([this] { update(); }));
    // Typing writes these; the field keeps its own text and only the button follows.
    tokens_.push_back(model_.customText.subscribe([this] { followFieldText(); }));
    tokens_.push_back(model_.site.subscribe([this] { followFieldText(); }));
}

// Builds the first page once; afterwards the subscriptions keep it current. Code that needs the
// page calls this first, since before the first build there is neither a field nor a button.
void SenseFinderView::ensureBuilt() {
    if (!built_) rebuild();
}

bool SenseFinderView::event(QEvent* event) {
    // Polished before it is first laid out, shown or rendered: the page must be there by then.
    if (event->type() == QEvent::Polish) ensureBuilt();
    return QWidget::event(event);
}

// Rebinds the field to the model's text for the current step and sets the button's state. It does
// not rebuild, as that would replace the field under the user's caret. On a page without a field
// it does nothing.
void SenseFinderView::followFieldText() {
    if (!field_) return;
    const bool search = model_.step.get() == Step::search;
    // A pointer into the model, which outlives the view, so the lambdas can keep it. The search
    // page edits `site`, the ask page `customText`.
    auto* binding = search ? &model_.site : &model_.customText;
    field_->update(field_->placeholderText(), {[binding] { return binding->get(); },
                                               [binding](const std::string& text) { binding->set(text); }});
    // A text of spaces alone leaves the button disabled. Being busy matters on the search page
    // only, matching the states set in buildAsk and buildSearch.
    if (fieldButton_) fieldButton_->setEnabled(!blank(binding->get()) && !(search && model_.busy.get()));
}

// Replaces the whole page with one made from the model's current values. Every child pointer into
// the old page is cleared first, and just the pages that have a field or a snippet set theirs
// again.
void SenseFinderView::rebuild() {
    built_ = true;
    auto* outer = static_cast<QVBoxLayout*>(layout());
    // The old page is hidden now but deleted later, because a rebuild can start from a click on
    // one of its own buttons, and that button must survive until its signal has returned.
    if (content_) {
        outer->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    field_ = nullptr;
    fieldButton_ = nullptr;
    snippetArea_ = nullptr;
    content_ = new QWidget(this);
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    auto* page = new QVBoxLayout;
    page->setSpacing(12);
    switch (model_.step.get()) {
    case Step::store:
        buildStore(*page);
        break;
    case Step::ask:
        buildAsk(*page);
        break;
    case Step::make:
        buildMake(*page);
        break;
    case Step::working: {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addStretch();
        // A busy button serves as the progress line; it is disabled so that it cannot be pressed
        // or take the focus.
        auto* spinner = new FinderButton(FinderButton::Kind::quiet,
                                         FinderLabel{q(L10n::t("sense.finder.making")), "", true});
        spinner->setEnabled(false);
        row->addWidget(spinner);
        row->addStretch();
        auto* holder = new QWidget;
        holder->setMinimumHeight(30);
        holder->setLayout(row);
        page->addWidget(holder);
        break;
    }
    case Step::review:
        buildReview(*page);
        break;
    case Step::search:
        buildSearch(*page);
        break;
    }
    stack->addLayout(page);
    // The message and the hint stand below whichever page was built, the hint fainter at 0.4
    // against 0.6. When neither is set, no empty layout is added, which would cost extra spacing.
    if (model_.message.get() || model_.hint.get()) {
        auto* lines = new QVBoxLayout;
        lines->setSpacing(6);
        if (model_.message.get()) lines->addWidget(secondary(*model_.message.get()));
        if (model_.hint.get()) lines->addWidget(plainLabel(*model_.hint.get(), 12, QFont::Normal, 0.4));
        stack->addLayout(lines);
    }
    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->setContentsMargins(0, 4, 0, 0);
    if (model_.step.get() == Step::store) {
        auto* other = button(FinderButton::Kind::link, "sense.finder.other", "pencil");
        // Leaving the store list also drops its message, so it does not reappear under the ask
        // page. Either write can rebuild the page during this click.
        QObject::connect(other, &QAbstractButton::clicked, this, [this] {
            model_.step.set(Step::ask);
            model_.message.set(std::nullopt);
        });
        footer->addWidget(other);
    }
    footer->addStretch();
    auto* cancel = button(FinderButton::Kind::quiet, "common.cancel", "xmark.circle.fill");
    QObject::connect(cancel, &QAbstractButton::clicked, this, [this] { model_.onClose(); });
    footer->addWidget(cancel);
    stack->addLayout(footer);
    content_->setFixedWidth(contentWidth - 2 * padding);
    outer->addWidget(content_);
    // Comes after the page is inside the view: followTheme finds labels and buttons by searching
    // the view's children, and new ones have no ink before it runs.
    followTheme();
    content_->show();
    // From the inside out: the view takes the new page's size first, then the window around it, if
    // there is one, takes the view's.
    adjustSize();
    if (window() && window() != this) window()->adjustSize();
    // While the window is hidden the focus is left alone; showNear sets it after activating the
    // window.
    if (window() && window()->isVisible()) focusField();
}

void SenseFinderView::focusField() {
    ensureBuilt();
    // The keyboard starts in the page's text field: a space typed toward it must not press the
    // chip that would otherwise hold the focus.
    if (field_) field_->setFocus(Qt::OtherFocusReason);
}

// Builds the heading with the intent's name in the accent colour, then one row for each offered
// entry, the first with the primary button.
void SenseFinderView::buildStore(QVBoxLayout& page) {
    const FinderHeader header = finderHeader(L10n::t("sense.finder.storeHeader"), model_.intentName.get());
    auto* area = new WindowDragArea;
    auto* line = new QHBoxLayout(area);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    auto* text = plainLabel(header.before, 16, QFont::DemiBold);
    if (header.accented) {
        // The label turns to rich text only for the coloured name. All three parts are escaped, so
        // characters in a name or a translation that look like markup are shown literally. The
        // accent colour is written into the text and stays until the next rebuild.
        text->setTextFormat(Qt::RichText);
        const QString accent = palette().color(QPalette::Highlight).name();
        text->setText(q(header.before).toHtmlEscaped() + "<span style=\"color:" + accent + "\">" +
                      q(header.name).toHtmlEscaped() + "</span>" + q(header.after).toHtmlEscaped());
    }
    line->addWidget(text);
    page.addWidget(area);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(4);
    rows->setContentsMargins(-8, 0, -8, 0);
    const auto& entries = model_.storeEntries.get();
    for (std::size_t index = 0; index < entries.size(); ++index) {
        // The install lambda captures a copy of this entry: the reference points into the model's
        // list and would dangle if the list were replaced while the row still exists.
        const auto& entry = entries[index];
        std::optional<std::string> error;
        // The model holds one failure at a time, so it is shown just on the row whose shortcode
        // matches.
        if (const auto& failed = model_.installError.get(); failed && failed->id == entry.shortcode)
            error = failed->text;
        rows->addWidget(new FinderStoreRow(
            entry, index == 0, model_.installingID.get() == entry.shortcode, model_.busy.get(), error,
            [this, entry] { model_.onInstallStore(entry); }, store_, preferences_, model_));
    }
    page.addLayout(rows);
}

void SenseFinderView::buildAsk(QVBoxLayout& page) {
    page.addWidget(title(L10n::t("sense.finder.ask")));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    // The count of 130 wide columns that fit with gaps of 6. n columns need n * 130 + (n - 1) * 6,
    // so one more gap is added to the width before dividing: (448 + 6) / 136 gives 3. The minimum
    // of 1 keeps the divisions below valid.
    const int columns = std::max(1, (contentWidth - 2 * padding + 6) / (130 + 6));
    int index = 0;
    for (const auto& choice : model_.choices.get()) {
        auto* chosen =
            new FinderButton(FinderButton::Kind::quiet, FinderLabel{q(choice.name), "", false, false});
        chosen->setAccessibleName(q(choice.name));
        QObject::connect(chosen, &QAbstractButton::clicked, this,
                         [this, choice] { model_.onChoose(choice); });
        // Fills row by row: with 3 columns, the choice at index 4 lands in row 1, column 1.
        grid->addWidget(chosen, index / columns, index % columns, Qt::AlignLeading);
        ++index;
    }
    page.addLayout(grid);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // The field reads and writes `customText` directly. Its writes come back through the
    // subscription to followFieldText, which enables or disables the button below.
    field_ = new ComposingTextField(q(L10n::t("sense.finder.askPlaceholder")),
                                    {[this] { return model_.customText.get(); },
                                     [this](const std::string& text) { model_.customText.set(text); }});
    QObject::connect(field_, &QLineEdit::returnPressed, this, [this] { submitField(false); });
    row->addWidget(field_, 1);
    fieldButton_ = button(FinderButton::Kind::primary, "sense.finder.next", "arrow.right.circle.fill", true);
    fieldButton_->setEnabled(!blank(model_.customText.get()));
    QObject::connect(fieldButton_, &QAbstractButton::clicked, this, [this] { submitField(false); });
    row->addWidget(fieldButton_);
    page.addLayout(row);
}

// The Return key and the button both end here. The callbacks take no text and work from the model,
// so an unfinished composition has to be committed before they are called.
void SenseFinderView::submitField(bool search) {
    // An input method's composition becomes text first.
    if (field_ && field_->isComposing()) QGuiApplication::inputMethod()->commit();
    if (search)
        model_.onMakeSearch();
    else
        model_.onSubmitCustom();
}

// Adds what the ChatGPT state calls for: a line with a login button when signed out, a line of
// explanation when it is off or unavailable. When it could be used, the make page gets its make
// button, and the search page gets nothing, as its own button already stands beside the field.
void SenseFinderView::addGateLine(QVBoxLayout& page, bool makePage) {
    const ChatGPTGate gate = model_.gate.get();
    switch (gate.kind) {
    case ChatGPTGate::Kind::signedOut: {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(secondary(L10n::t(gate.expired ? "settings.sense.chatgptExpired"
                                                      : "settings.sense.chatgptSignedOut")),
                       1);
        row->addSpacing(8);
        auto* login =
            button(FinderButton::Kind::secondary, "settings.sense.chatgptLogin", "person.crop.circle.fill");
        QObject::connect(login, &QAbstractButton::clicked, this, [this] { model_.onLogin(); });
        row->addWidget(login);
        page.addLayout(row);
        return;
    }
    case ChatGPTGate::Kind::off:
        page.addWidget(secondary(L10n::t("sense.finder.needChatGPT")));
        return;
    case ChatGPTGate::Kind::unavailable:
        page.addWidget(secondary(L10n::t("settings.sense.chatgptUnavailable")));
        return;
    case ChatGPTGate::Kind::needConsent:
    case ChatGPTGate::Kind::ready:
        if (!makePage) return;
        auto* row = new QHBoxLayout;
        row->addStretch();
        auto* make = button(FinderButton::Kind::primary, "sense.finder.make", "wand.and.stars", true);
        // Busy disables the button just in the ready state; while consent is still needed it stays
        // enabled, so the user can get to that step.
        make->setEnabled(!(gate.kind == ChatGPTGate::Kind::ready && model_.busy.get()));
        QObject::connect(make, &QAbstractButton::clicked, this, [this] { model_.onMake(); });
        row->addWidget(make);
        page.addLayout(row);
        return;
    }
}

// Asks whether to make the wanted action, whose name stands under the title; the gate line decides
// whether a make button or a reason follows.
void SenseFinderView::buildMake(QVBoxLayout& page) {
    auto* head = new QVBoxLayout;
    head->setSpacing(6);
    head->addWidget(title(L10n::t("sense.finder.makeAsk")));
    head->addWidget(secondary(model_.wantName.get()));
    page.addLayout(head);
    addGateLine(page, true);
}

// Shows the snippet read-only in a fixed-width font, to be read before the install button is
// pressed.
void SenseFinderView::buildReview(QVBoxLayout& page) {
    auto* head = new QVBoxLayout;
    head->setSpacing(6);
    head->addWidget(title(L10n::t("sense.finder.review")));
    head->addWidget(plainLabel(model_.snippetName.get(), 14, QFont::DemiBold));
    page.addLayout(head);
    auto* snippet = new QPlainTextEdit;
    snippet->setReadOnly(true);
    snippet->setPlainText(q(model_.snippet.get()));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(12);
    snippet->setFont(mono);
    snippet->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The height follows the number of lines plus 26, between 120 and 220. With a line spacing of
    // 15, 3 lines want 71 and get 120, 10 lines get 176, and 20 lines want 326 but get 220 and
    // scroll.
    const double lines = static_cast<double>(snippet->document()->lineCount());
    const int wanted = static_cast<int>(lines * QFontMetricsF(mono).lineSpacing()) + 24 + 2;
    snippet->setFixedHeight(std::clamp(wanted, 120, 220));
    snippet->setAccessibleName(q(L10n::t("sense.finder.review")));
    snippetArea_ = snippet;
    page.addWidget(snippet);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* install = new FinderButton(
        FinderButton::Kind::primary,
        FinderLabel{q(L10n::t("common.install")), "arrow.down.circle.fill", model_.busy.get(), true});
    install->setAccessibleName(q(L10n::t("common.install")));
    install->setEnabled(!model_.busy.get());
    QObject::connect(install, &QAbstractButton::clicked, this, [this] { model_.onInstallSnippet(); });
    row->addWidget(install);
    page.addLayout(row);
}

// Like the ask page but bound to `site`, and its button also waits while the model is busy. The
// gate line comes last and adds something only when ChatGPT cannot be used yet.
void SenseFinderView::buildSearch(QVBoxLayout& page) {
    page.addWidget(title(L10n::t("sense.search.ask")));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    field_ = new ComposingTextField(
        q(L10n::t("sense.search.placeholder")),
        {[this] { return model_.site.get(); }, [this](const std::string& text) { model_.site.set(text); }});
    QObject::connect(field_, &QLineEdit::returnPressed, this, [this] { submitField(true); });
    row->addWidget(field_, 1);
    fieldButton_ = button(FinderButton::Kind::primary, "sense.finder.make", "wand.and.stars", true);
    fieldButton_->setEnabled(!model_.busy.get() && !blank(model_.site.get()));
    QObject::connect(fieldButton_, &QAbstractButton::clicked, this, [this] { submitField(true); });
    row->addWidget(fieldButton_);
    page.addLayout(row);
    addGateLine(page, false);
}

// Null on the pages without a text field. The pointer holds until the next rebuild, so callers
// should not keep it across a change to the model.
ComposingTextField* SenseFinderView::field() {
    ensureBuilt();
    return field_;
}

// Null on every page but the review; like the field, it is replaced by a rebuild.
QWidget* SenseFinderView::snippetArea() {
    ensureBuilt();
    return snippetArea_;
}

std::vector<FinderButton*> SenseFinderView::buttons() {
    ensureBuilt();
    std::vector<FinderButton*> found;
    if (!content_) return found;
    // Searches the current page and not the whole view, because a replaced page stays a child of
    // the view until its delayed deletion. The tests below do not ask whether the window is on
    // screen, so the buttons can be listed before it opens.
    for (auto* child : content_->findChildren<FinderButton*>())
        if (child->isVisibleTo(content_) || !child->isHidden()) found.push_back(child);
    return found;
}

void SenseFinderView::followTheme() {
    // The page is drawn on the theme's body, not the desktop's window: dark ink on the light bodies,
    // light ink on the dark ones, whatever the desktop's scheme.
    const BarEnvironment environment = BarEnvironment::read(preferences_, model_.theme.get());
    // Remembered for paintEvent, which compares it with the body it is about to paint.
    inkedLight_ = environment.isLightBar();
    const QColor ink = *inkedLight_ ? QColor(Qt::black) : QColor(Qt::white);
    for (auto* label : findChildren<QLabel*>()) {
        // Labels without the mark keep their own colours, such as the red error line in a store
        // row. The others get the ink at their own opacity: a secondary label on a light body
        // becomes black at 0.6.
        const QVariant opacity = label->property(inkOpacity);
        if (!opacity.isValid()) continue;
        QColor colour = ink;
        colour.setAlphaF(static_cast<float>(opacity.toDouble()));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    }
    // The buttons take the palette's look, with the ink replacing its primary text colour because
    // they stand on the same body.
    FinderLook look = FinderLook::fromPalette(environment.reduceMotion);
    look.primaryText = ink;
    for (auto* button : findChildren<FinderButton*>())
        button->setLook(look);
}

void SenseFinderView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Read anew at each painting, so a change of the desktop's scheme is noticed without a
    // subscription to it.
    BarEnvironment environment = BarEnvironment::read(preferences_, model_.theme.get());
    // The theme or the desktop's scheme changed the body since the page was inked: the texts,
    // painted after this, follow it now.
    if (inkedLight_ != environment.isLightBar()) followTheme();
    // The body leaves a transparent border of 10 on every side of the view.
    const QRectF surface = QRectF(rect()).adjusted(outerPadding, outerPadding, -outerPadding, -outerPadding);
    BarBackground background;
    background.paint(painter, surface, BarBackgroundStyle{environment.resolvedTheme(), 20, false},
                     environment, [] {});
}

// --- The window ---------------------------------------------------------------------------------

class SenseFinderPanel::Window : public QWidget {
public:
    // Unlike the dot's window, this one accepts the focus, since its pages need typing.
    explicit Window(SenseFinderModel& model) : model_(model) {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_TranslucentBackground);
        setWindowTitle(q(L10n::t("sense.finder.title")));
        SurfaceShaping::attach(this, {});
    }

protected:
    // Escape arrives here when the focused child has not taken it. It asks the model to close, as
    // the cancel button does, and does not hide the window itself.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            model_.onClose();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    SenseFinderModel& model_;
};

SenseFinderPanel::SenseFinderPanel(Platform::Screens& screens,
                                   const Platform::DesktopPreferences& preferences,
                                   const IconImageStore& store)
    : screens_(screens), model_(std::make_unique<SenseFinderModel>()),
      window_(std::make_unique<Window>(*model_)) {
    // The window and the view both refer to the model made above, so `model_` must be declared
    // before `window_`: members are initialised in that order and destroyed in reverse, which
    // keeps the model alive while the widgets go.
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Owned by the window once the layout has taken it; `view_` is a plain pointer for calling it.
    view_ = new SenseFinderView(*model_, preferences, store);
    layout->addWidget(view_);
}

// Defined here, where Window is a complete type that the unique_ptr can delete.
SenseFinderPanel::~SenseFinderPanel() = default;

QWidget* SenseFinderPanel::window() const {
    return window_.get();
}

// Opens the finder beside the selection. The title and the direction are set again each time, so a
// panel kept since an earlier opening follows the current language.
void SenseFinderPanel::showNear(const Rect& selection) {
    window_->setWindowTitle(q(L10n::t("sense.finder.title")));
    window_->setLayoutDirection(L10n::isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    // The page must exist before the window is measured; without it the size would cover little
    // more than the margins, and the position worked out from it would be wrong.
    view_->ensureBuilt();
    window_->adjustSize();
    const QSize size = window_->sizeHint();
    const Point origin =
        finderOrigin(selection, Size{static_cast<double>(size.width()), static_cast<double>(size.height())},
                     screens_.screens());
    // Placed before it is shown, so it does not appear somewhere else first and then jump.
    window_->setGeometry(qtRectFromScreen(
        Rect{origin.x, origin.y, static_cast<double>(size.width()), static_cast<double>(size.height())}));
    window_->show();
    window_->raise();
    // Activation comes before the focus, so that typing goes to this window and lands in the field
    // chosen next.
    window_->activateWindow();
    view_->focusField();
}

// Hides without destroying: the model and the page stay as they are for the next showNear.
void SenseFinderPanel::orderOut() {
    window()->hide();
}

void SenseFinderPanel::applyTheme(BarAppearance::Theme theme, bool colorTiles) {
    // The theme by itself leads to a repaint, while the tile setting rebuilds a page that is
    // already built. Before the first build, both values just wait in the model.
    model_->theme.set(theme);
    model_->colorTiles.set(colorTiles);
    window_->update();
}

} // namespace velmo

/*
 * Builds the extension maker's window content from ExtensionMakerModel and rebuilds it as the
 * model changes. The constructor makes a lasting header and an empty slot, then subscribes to the
 * model's observables. A change of phase or mode goes to showPhase(), which throws the old face
 * away and builds a new one, while the other changes go to refresh methods that refill one part of
 * the current face. User input travels the other way: handlers call the model or set one of its
 * observables, and the subscriptions bring the result back to the widgets. The member pointers
 * into a face double as the record of what is on screen, so a refresh method whose part is absent
 * returns at once. Anything that has to outlive a face belongs in the model or in the view's own
 * fields.
 */
#include "Velmo/Maker/ExtensionMakerView.h"

#include "Locale/L10n.h"
#include "Velmo/Bar/IconView.h"
#include "Velmo/Bar/TileViews.h"
#include "Velmo/Maker/ChipFlowLayout.h"
#include "Velmo/Maker/MakerRequestEditor.h"
#include "Velmo/Settings/FinderControls.h"
#include "Velmo/Settings/SettingsWidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace velmo {

namespace {

using Phase = ExtensionMakerModel::Phase;
using Mode = ExtensionMakerModel::Mode;

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

QString localized(const char* key) {
    return text(L10n::t(key));
}

// Starts from the application's font as it is at the time of the call, so a font made earlier does
// not follow a later change. With `mono` the style hint lets Qt fall back to another fixed-width
// family where "monospace" is not found.
QFont sized(double points, bool bold = false, bool mono = false) {
    QFont font = QApplication::font();
    if (mono) font.setFamily(QStringLiteral("monospace"));
    if (mono) font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(points);
    if (bold) font.setWeight(QFont::DemiBold);
    return font;
}

// The format is set to plain text before the content goes in. QLabel's default guesses the format,
// and a name or message holding something like <b> would then be rendered as markup instead of
// shown as written.
QLabel* label(const QString& content, const QFont& font, QWidget* parent) {
    auto* made = new QLabel(parent);
    made->setTextFormat(Qt::PlainText);
    made->setText(content);
    made->setFont(font);
    return made;
}

// Secondary (0.55), tertiary (0.35) or an explicit colour.
void tint(QLabel* target, const QColor& color) {
    // Works on a copy of the label's own palette and sets it back, so only this label changes. The
    // colour is fixed from then on for the role set here: a label that outlives a scheme change
    // has to be tinted again, as setDesktop() does for the header's note.
    QPalette colors = target->palette();
    colors.setColor(QPalette::WindowText, color);
    target->setPalette(colors);
}

// The faded ink is worked out from `parent` once, at creation. Notes inside a face get fresh ink
// because the face is rebuilt.
QLabel* note(const QString& content, QWidget* parent) {
    auto* made = label(content, sized(12), parent);
    made->setWordWrap(true);
    tint(made, SettingsColors::faded(*parent, 0.55));
    return made;
}

QColor orange() {
    return {0xe0, 0x7a, 0x00};
}

QColor green() {
    return {0x28, 0xa7, 0x45};
}

QColor red() {
    return {0xd7, 0x26, 0x1e};
}

// Drops every item of `layout`: widgets are hidden now and deleted once the event that got here
// is over (it may have come from one of them).
void clear(QLayout* layout) {
    // Taking item 0 until none is left avoids skipping items as the indexes shift. Child layouts
    // are emptied first, since the widgets they arrange belong to the surrounding widget and would
    // stay on screen if only the layout were deleted. The item itself is deleted in each case:
    // takeAt() hands over its ownership, and for a nested layout the item is the layout object.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clear(inner);
        }
        delete item;
    }
}

// A rounded panel filled with the primary colour at 7 %.
class Card : public QWidget {
public:
    explicit Card(QWidget* parent, int padding = 16) : QWidget(parent) {
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(padding, padding, padding, padding);
        stack->setSpacing(8);
    }
    // The cast relies on the constructor having installed a QVBoxLayout. The card must keep that
    // layout for life.
    QVBoxLayout* stack() const { return static_cast<QVBoxLayout*>(layout()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(BarPainting::continuousRect(QRectF(rect()), 12), SettingsColors::faded(*this, 0.07));
    }
};

// A symbol on a rounded accent plate, hidden from screen readers.
class SymbolPlate : public QWidget {
public:
    // Keeps the `symbol` pointer, not a copy of the text, so the string has to outlive the widget;
    // a literal does.
    SymbolPlate(const char* symbol, double side, double glyph, QColor accent, QWidget* parent)
        : QWidget(parent), symbol_(symbol), glyph_(glyph), accent_(accent) {
        setFixedSize(static_cast<int>(side), static_cast<int>(side));
        setAccessibleName({});
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor plate = accent_;
        plate.setAlphaF(0.16F);
        painter.fillPath(BarPainting::continuousRect(QRectF(rect()), 10), plate);
        // Centres the glyph by moving a box at the origin by the distance between the two centres.
        // With side 36 and glyph 16 the centres are 18 and 8, so the box moves by 10 and covers 10
        // to 26 in both directions.
        const QRectF box(QPointF(), QSizeF(glyph_, glyph_));
        drawSymbol(painter, symbol_, box.translated(QRectF(rect()).center() - box.center()), accent_);
    }

private:
    const char* symbol_;
    double glyph_;
    QColor accent_;
};

// Shows the made extension's icon as a 40 by 40 tile. Its icon, colour setting and scheme are
// taken at construction and have no setters, so refreshResult() makes a new tile when one of them
// changes.
class TileWidget : public QWidget {
public:
    // Without an icon text there is nothing to parse and the tile gets an empty icon spec. The
    // fields of `tile_` are filled by position, so their order here has to match ExtensionTile.
    TileWidget(const std::optional<std::string>& icon, bool colorTiles, bool dark, QWidget* parent)
        : QWidget(parent), tile_{icon ? IconSpec::parse(*icon) : std::nullopt, std::nullopt, "chatgpt-made",
                                 40} {
        setFixedSize(40, 40);
        environment_.colorTiles = colorTiles;
        environment_.dark = dark;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // One image store with default options, made at the first paint and shared by all tiles of
        // this class, because draw() asks for a store.
        static IconImageStore none(IconImageStore::Options{});
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        tile_.draw(painter, QRectF(rect()), environment_, none);
    }

private:
    ExtensionTile tile_;
    BarEnvironment environment_;
};

// Text on a rounded grey ground. Drawn rather than given a style sheet, which would give the text
// the application's palette instead of the window's.
class GroundedText : public QPlainTextEdit {
public:
    // The viewport must not fill itself, or its base colour would compete with the translucent
    // ground painted in paintEvent().
    explicit GroundedText(QWidget* parent) : QPlainTextEdit(parent) {
        viewport()->setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            // This painter lives in its own block so that it has ended before the base class opens
            // another one on the same viewport: Qt allows one active painter per paint device. The
            // order also puts the text on top of the ground.
            QPainter painter(viewport());
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(BarPainting::continuousRect(QRectF(viewport()->rect()), 12),
                             QColor(127, 127, 127, 18));
        }
        QPlainTextEdit::paintEvent(event);
    }
};

// Used for the diff and the code. The view grows between `minimum` and `maximum` pixels and
// scrolls beyond that. Lines are not wrapped, so the indentation and the diff's prefixes keep
// their columns and a long line scrolls sideways. The text can still be selected with mouse and
// keyboard.
QPlainTextEdit* readOnlyText(QWidget* parent, int minimum, int maximum) {
    auto* view = new GroundedText(parent);
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setFrameShape(QFrame::NoFrame);
    view->setFont(sized(12, false, true));
    view->document()->setDocumentMargin(12);
    view->setMinimumHeight(minimum);
    view->setMaximumHeight(maximum);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    return view;
}

// An expired login counts as signed out. Every other state leaves the decision to the model's
// canMake() in refreshInput().
bool signedOut(const ChatGPTLoginState& state) {
    return state.kind == ChatGPTLoginState::Kind::signedOut || state.kind == ChatGPTLoginState::Kind::expired;
}

} // namespace

// Calls the member function `refresh` on this view when `value` notifies. The token is kept in
// `tokens_`, so the subscription is held as long as the view lives. The callback ignores the new
// value: each refresh reads the model itself, which lets one method serve several observables.
template <typename T, typename F> void ExtensionMakerView::watch(Observable<T>& value, F refresh) {
    tokens_.push_back(value.subscribe([this, refresh] { (this->*refresh)(); }));
}

// `keep_` shares ownership of the model so that the reference `model_` stays valid for the life of
// the view. shared_from_this() requires the model to be owned by a shared_ptr already; with a
// model on the stack it throws std::bad_weak_ptr.
ExtensionMakerView::ExtensionMakerView(ExtensionMakerModel& model, QWidget* parent)
    : QWidget(parent), model_(model), keep_(model.shared_from_this()) {
    setMinimumWidth(480);
    setFont(sized(14));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 8, 24, 24);
    outer->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new SymbolPlate("wand.and.stars", 36, 16, accent_, this));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(localized("extensions.make.title"), sized(16, true), this));
    headerNote_ = note(localized("extensions.make.rowNote"), this);
    titles->addWidget(headerNote_);
    header->addLayout(titles, 1);
    outer->addLayout(header);

    // The slot for the current face. It holds one widget at a time, and showPhase() empties and
    // refills it while the header above stays.
    phaseStack_ = new QVBoxLayout;
    phaseStack_->setSpacing(16);
    outer->addLayout(phaseStack_);
    outer->addStretch(1);

    watch(model_.phase, &ExtensionMakerView::showPhase);
    // The mode decides the prompt, the example chips and the picker, so a change rebuilds the
    // whole face and not just one part.
    watch(model_.form.mode, &ExtensionMakerView::showPhase);
    watch(model_.form.editables, &ExtensionMakerView::refreshModify);
    watch(model_.form.editingID, &ExtensionMakerView::refreshModify);
    // The chosen extension is watched twice: the picker and its copy note depend on it, and so
    // does the title of the install button, which comes from installTitleKey().
    watch(model_.form.editingID, &ExtensionMakerView::refreshActions);
    watch(model_.loginState, &ExtensionMakerView::refreshInput);
    watch(model_.form.request, &ExtensionMakerView::refreshInput);
    watch(model_.message, &ExtensionMakerView::refreshMessage);
    watch(model_.made.name, &ExtensionMakerView::refreshResult);
    watch(model_.made.icon, &ExtensionMakerView::refreshResult);
    watch(model_.made.summary, &ExtensionMakerView::refreshResult);
    watch(model_.form.diff, &ExtensionMakerView::refreshResult);
    watch(model_.colorTiles, &ExtensionMakerView::refreshResult);
    watch(model_.made.showCode, &ExtensionMakerView::refreshCode);
    watch(model_.made.snippet, &ExtensionMakerView::refreshCode);
    watch(model_.trial.lines, &ExtensionMakerView::refreshTrial);
    watch(model_.trial.busy, &ExtensionMakerView::refreshTrial);
    watch(model_.made.installed, &ExtensionMakerView::refreshShare);
    watch(model_.made.share, &ExtensionMakerView::refreshShare);
    watch(model_.made.shareOffReason, &ExtensionMakerView::refreshShare);
    watch(model_.made.installed, &ExtensionMakerView::refreshActions);
    // A repaint is enough for the theme, since it is read only while painting the background.
    tokens_.push_back(model_.theme.subscribe([this] { update(); }));
    // The text is set only when it differs. Typing already sends each edit to the model, which
    // notifies back here, and setting the same text again would move the cursor to the end. There
    // is no loop in the other direction, because setText() does not emit textEdited.
    tokens_.push_back(model_.trial.sample.subscribe([this] {
        if (sample_ != nullptr && sample_->text().toStdString() != model_.trial.sample.get())
            sample_->setText(text(model_.trial.sample.get()));
    }));
    showPhase();
}

ExtensionMakerView::~ExtensionMakerView() = default;

// The three fields are stored before showPhase(), since the face builders read them for button
// looks, ink and tiles. The current face is rebuilt even when the phase is the same: the request
// and the sample survive because the model holds them, but focus and selection in the old widgets
// do not.
void ExtensionMakerView::setDesktop(bool dark, bool reduceMotion, const QColor& accent) {
    dark_ = dark;
    reduceMotion_ = reduceMotion;
    accent_ = accent;
    // The header outlives the phases' faces, which are built in the window's scheme: it takes a
    // new scheme's faded ink here.
    tint(headerNote_, SettingsColors::faded(*this, 0.55));
    showPhase();
    update();
}

BarAppearance::Theme ExtensionMakerView::effectiveTheme() const {
    const auto theme = model_.theme.get();
    if (theme != BarAppearance::Theme::automatic) return theme;
    return dark_ ? BarAppearance::Theme::midnight : BarAppearance::Theme::glass;
}

// Picks the title by mode and selection. Changing an extension that is saved as a copy gives the
// "save copy" title, changing another one gives "save", and adding, or changing with nothing
// selected, gives the plain install title.
const char* ExtensionMakerView::installTitleKey(const ExtensionMakerModel& model) {
    if (model.form.mode.get() == Mode::modify)
        if (const auto editable = model.selectedEditable())
            return editable->savesAsCopy ? "extensions.make.saveCopy" : "extensions.make.save";
    return "common.install";
}

void ExtensionMakerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    BarEnvironment environment;
    environment.dark = dark_;
    environment.accent = accent_;
    environment.reduceMotion = reduceMotion_;
    environment.barTheme = effectiveTheme();
    environment.colorTiles = model_.colorTiles.get();
    const BarBackgroundStyle style{effectiveTheme(), 0.0, false};
    // Both layers of the bar surface are painted here. Qt paints child widgets after their parent,
    // so the header and the face lie over both.
    background_.paintBehind(painter, QRectF(rect()), style, environment);
    background_.paintAbove(painter, QRectF(rect()), style);
}

// Qt also sends show events when a minimised window comes back, so refresh() can run many times in
// a view's life.
void ExtensionMakerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.refresh();
}

// Receives the keys that the focused child does not accept. Which button a key reaches follows
// from the pointers: `make_` is set only on the input face, `install_` only on a result not yet
// installed, `cancel_` only while working. A disabled button is passed over, and a key without a
// use goes on to the base class.
void ExtensionMakerView::keyPressEvent(QKeyEvent* event) {
    const bool confirm = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (confirm && make_ != nullptr && make_->isEnabled()) {
        make_->click();
        return;
    }
    if (confirm && install_ != nullptr && install_->isEnabled()) {
        install_->click();
        return;
    }
    if (event->key() == Qt::Key_Escape && cancel_ != nullptr) {
        cancel_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Replaces the face. The old widgets live on until control returns to the event loop, so a button
// whose click led here can finish its handler. All pointers into the old face are reset before the
// new one is built, because the refresh methods take a non-null pointer to mean that the part is
// on screen. A new pointer into a face has to be reset here too, or it would dangle once the old
// widgets are gone.
void ExtensionMakerView::showPhase() {
    clear(phaseStack_);
    editor_ = nullptr;
    modify_ = chips_ = nullptr;
    message_ = footer_ = nullptr;
    make_ = nullptr;
    summary_ = diff_ = code_ = trialLines_ = share_ = actions_ = nullptr;
    sample_ = nullptr;
    tryButton_ = install_ = cancel_ = nullptr;
    switch (model_.phase.get()) {
    case Phase::input:
        content_ = inputFace(this);
        break;
    case Phase::working:
        content_ = workingFace(this);
        break;
    case Phase::result:
        content_ = resultFace(this);
        break;
    }
    phaseStack_->addWidget(content_);
}

// Builds the parts in order from top to bottom and fills them at the end through the refresh
// methods, so that first display and later updates share the same code.
QWidget* ExtensionMakerView::inputFace(QWidget* parent) {
    auto* face = new QWidget(parent);
    auto* stack = new QVBoxLayout(face);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);

    auto* modeRow = new QHBoxLayout;
    modeRow->setSpacing(0);
    // The view checks the model's mode itself: in a button group Qt would take the other segment
    // out of the Tab order. Choosing a mode shows the input face again.
    for (const auto& [mode, key] : {std::pair{Mode::add, "extensions.make.modeAdd"},
                                    std::pair{Mode::modify, "extensions.make.modeModify"}}) {
        auto* button = new QPushButton(localized(key), face);
        button->setCheckable(true);
        button->setChecked(model_.form.mode.get() == mode);
        // A click on a checkable button flips its state first. Clicking the segment that is
        // already chosen would thus leave it unchecked, so it is checked again. For the other
        // segment the model takes the new mode, and the rebuilt face shows both segments in their
        // right state.
        connect(button, &QPushButton::clicked, face, [this, button, chosen = mode] {
            if (model_.form.mode.get() == chosen)
                button->setChecked(true);
            else
                model_.setMode(chosen);
        });
        modeRow->addWidget(button);
    }
    modeRow->addStretch(1);
    stack->addLayout(modeRow);

    const bool modify = model_.form.mode.get() == Mode::modify;
    modify_ = new QWidget(face);
    new QVBoxLayout(modify_);
    modify_->layout()->setContentsMargins(0, 0, 0, 0);
    modify_->setVisible(modify);
    stack->addWidget(modify_);

    // The editor is bound to the model's request: it is given the observable to read and a
    // function that writes edits back. The text therefore comes back when the face is built again.
    editor_ = new MakerRequestEditor(
        {&model_.form.request, [this](const std::string& value) { model_.form.request.set(value); }}, face);
    editor_->setPrompt(
        localized(modify ? "extensions.make.modifyPlaceholder" : "extensions.make.placeholder"));
    editor_->setReduceMotion(reduceMotion_);
    editor_->setAccent(accent_);
    stack->addWidget(editor_);

    if (!modify) {
        chips_ = new QWidget(face);
        // Chips wrap at the width available. With a spacing of 8, chips 100, 120 and 90 wide need
        // 100 + 8 + 120 + 8 + 90 = 326: at width 326 they share one line, at 325 the third starts
        // a new one.
        auto* flow = new ChipFlowLayout(8, chips_);
        for (const auto& [key, symbol] : {std::pair{"extensions.make.example.upper", "textformat"},
                                          std::pair{"extensions.make.example.search", "magnifyingglass"},
                                          std::pair{"extensions.make.example.days", "calendar"}}) {
            auto* chip =
                new FinderButton(FinderButton::Kind::quiet, {localized(key), symbol, false, false}, chips_);
            chip->setLook({accent_, palette().color(QPalette::WindowText), reduceMotion_});
            // The key is copied into the handler, which runs long after the loop's variables are
            // gone. A click puts the example's text in the request and returns the focus to the
            // editor, ready for changes.
            connect(chip, &QAbstractButton::clicked, chip, [this, key = std::string(key)] {
                model_.setRequest(L10n::t(key));
                if (editor_ != nullptr) editor_->editor()->setFocus(Qt::OtherFocusReason);
            });
            flow->addWidget(chip);
        }
        stack->addWidget(chips_);
    }

    message_ = note({}, face);
    stack->addWidget(message_);

    auto* footerRow = new QHBoxLayout;
    footerRow->setSpacing(8);
    footer_ = note({}, face);
    footerRow->addWidget(footer_, 1);
    footerRow->addSpacing(8);
    make_ = new FinderButton(FinderButton::Kind::primary,
                             {localized("sense.finder.make"), "wand.and.stars", false, true}, face);
    make_->setLook({accent_, palette().color(QPalette::WindowText), reduceMotion_});
    // Text still being composed with an input method is committed before make(), so that the
    // request includes it.
    connect(make_, &QAbstractButton::clicked, make_, [this] {
        if (editor_ != nullptr) editor_->commitComposition();
        model_.make();
    });
    footerRow->addWidget(make_);
    stack->addLayout(footerRow);

    // Runs once all the widgets exist. refreshInput() is called separately because refreshModify()
    // returns early when adding, without reaching its own call to it.
    refreshModify();
    refreshMessage();
    refreshInput();
    // The editor takes the focus shortly after it shows.
    QTimer::singleShot(150, editor_->editor(),
                       [target = editor_->editor()] { target->setFocus(Qt::OtherFocusReason); });
    return face;
}

// A snapshot with no refresh method of its own: the request is read once. `message_` stays null
// here, so a message set while working shows only when the next face is built and calls
// refreshMessage().
QWidget* ExtensionMakerView::workingFace(QWidget* parent) {
    auto* face = new QWidget(parent);
    auto* stack = new QVBoxLayout(face);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    auto* card = new Card(face);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    auto* spinner = new QProgressBar(card);
    // Equal limits of 0 make Qt show a busy indicator instead of a percentage, as the remaining
    // time is not known.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(32, 6);
    line->addWidget(spinner);
    line->addWidget(label(localized("sense.finder.making"), sized(14, true), card), 1);
    card->stack()->addLayout(line);
    auto* request = note(text(model_.form.request.get()), card);
    // Limits the request to three lines, plus 2 pixels of slack: with a line spacing of 16 that is
    // 50 pixels, and the rest is cut off.
    request->setMaximumHeight(3 * request->fontMetrics().lineSpacing() + 2);
    card->stack()->addWidget(request);
    stack->addWidget(card);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new FinderButton(FinderButton::Kind::quiet,
                                    {localized("common.cancel"), "xmark.circle.fill", false, false}, face);
    cancel->setLook({accent_, palette().color(QPalette::WindowText), reduceMotion_});
    connect(cancel, &QAbstractButton::clicked, cancel, [this] { model_.cancel(); });
    cancel_ = cancel;
    row->addWidget(cancel);
    stack->addLayout(row);
    return face;
}

// Lays out fixed containers, most of them empty, and lets the refresh methods fill them. Each part
// can then be rebuilt alone and keeps its place in the order. The trial card is built once per
// face, so the sample field keeps its focus and cursor while results arrive below it.
QWidget* ExtensionMakerView::resultFace(QWidget* parent) {
    auto* face = new QWidget(parent);
    auto* stack = new QVBoxLayout(face);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    const auto container = [face, stack] {
        auto* made = new QWidget(face);
        auto* inner = new QVBoxLayout(made);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(8);
        stack->addWidget(made);
        return made;
    };
    summary_ = container();
    diff_ = container();
    code_ = container();

    auto* trial = new Card(face);
    trial->stack()->addWidget(label(localized("extensions.make.tryTitle"), sized(14, true), trial));
    auto* tryRow = new QHBoxLayout;
    tryRow->setSpacing(8);
    sample_ = new FinderField(trial);
    sample_->setPlaceholderText(localized("extensions.make.sampleLabel"));
    sample_->setAccessibleName(localized("extensions.make.sampleLabel"));
    sample_->setText(text(model_.trial.sample.get()));
    // textEdited fires for the user's edits only, not for setText(), so text coming from the model
    // is not sent back to it.
    connect(sample_, &QLineEdit::textEdited, sample_,
            [this](const QString& value) { model_.trial.sample.set(value.toStdString()); });
    connect(sample_, &QLineEdit::returnPressed, sample_, [this] { startTrial(); });
    tryRow->addWidget(sample_, 1);
    // Starts without a label; refreshTrial() gives it one together with its busy state. It has to
    // exist before `trialLines_` is set, since refreshTrial() checks only that pointer and then
    // uses the button.
    tryButton_ = new FinderButton(FinderButton::Kind::secondary, {}, trial);
    tryButton_->setLook({accent_, palette().color(QPalette::WindowText), reduceMotion_});
    connect(tryButton_, &QAbstractButton::clicked, tryButton_, [this] { startTrial(); });
    tryRow->addWidget(tryButton_);
    trial->stack()->addLayout(tryRow);
    trialLines_ = new QWidget(trial);
    new QVBoxLayout(trialLines_);
    trialLines_->layout()->setContentsMargins(0, 0, 0, 0);
    trialLines_->layout()->setSpacing(8);
    trial->stack()->addWidget(trialLines_);
    auto* trialNote = note(localized("extensions.make.trialNote"), trial);
    tint(trialNote, SettingsColors::faded(*this, 0.35));
    trial->stack()->addWidget(trialNote);
    stack->addWidget(trial);

    share_ = container();
    static_cast<QVBoxLayout*>(share_->layout())->setSpacing(4);
    message_ = note({}, face);
    stack->addWidget(message_);
    actions_ = container();

    refreshResult();
    refreshCode();
    refreshTrial();
    refreshShare();
    refreshMessage();
    refreshActions();
    return face;
}

// Being signed out wins over the rest: it changes the footer's text and disables the make button
// even if the request could be made.
void ExtensionMakerView::refreshInput() {
    if (footer_ == nullptr || make_ == nullptr) return;
    const bool out = signedOut(model_.loginState.get());
    footer_->setText(localized(out ? "settings.sense.chatgptUnavailable" : "extensions.make.footnote"));
    make_->setEnabled(!out && model_.canMake());
}

// Rebuilds the picker from the model. The container is emptied before the mode is checked, so
// nothing remains in it when adding. The paths for changing an extension end in refreshInput(), as
// the choice can affect whether a request can be made.
void ExtensionMakerView::refreshModify() {
    if (modify_ == nullptr) return;
    clear(modify_->layout());
    if (model_.form.mode.get() != Mode::modify) return;
    const auto& editables = model_.form.editables.get();
    if (editables.empty()) {
        modify_->layout()->addWidget(note(localized("extensions.make.noEditable"), modify_));
        refreshInput();
        return;
    }
    auto* picker = new QComboBox(modify_);
    picker->setAccessibleName(localized("extensions.make.pick"));
    picker->setPlaceholderText(localized("extensions.make.pick"));
    // The identifier travels with each entry as item data, so the choice does not depend on the
    // shown names, which may be alike.
    for (const auto& editable : editables)
        picker->addItem(text(editable.name), text(editable.identifier));
    // -1 means no choice, and the picker then shows its placeholder. This also covers an edited
    // identifier that is no longer in the list. With identifiers a, b, c and b being edited,
    // `current` becomes 1.
    int current = -1;
    const auto& editing = model_.form.editingID.get();
    for (std::size_t i = 0; editing && i < editables.size(); ++i)
        if (editables[i].identifier == *editing) current = static_cast<int>(i);
    picker->setCurrentIndex(current);
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // `activated` is emitted for a user's choice only, so setting the index above does not write
    // to the model. The identifier is copied out before the model is called, since the change can
    // rebuild this row and retire the picker.
    connect(picker, &QComboBox::activated, picker, [this, picker](int index) {
        model_.setEditingID(picker->itemData(index).toString().toStdString());
    });
    auto* row = new QHBoxLayout;
    row->addWidget(picker);
    row->addStretch(1);
    static_cast<QVBoxLayout*>(modify_->layout())->addLayout(row);
    if (const auto editable = model_.selectedEditable(); editable && editable->savesAsCopy)
        modify_->layout()->addWidget(note(localized("extensions.make.copyNote"), modify_));
    refreshInput();
}

// Serves the input and the result face, which both have a `message_`. Without a message the label
// is hidden and takes no room in the layout.
void ExtensionMakerView::refreshMessage() {
    if (message_ == nullptr) return;
    const auto& message = model_.message.get();
    message_->setVisible(message.has_value());
    message_->setText(message ? text(*message) : QString());
}

// Rebuilds the summary card and the diff together, whichever of the watched values changed. An
// empty summary gets no label, and a longer one is cut at two lines.
void ExtensionMakerView::refreshResult() {
    if (summary_ == nullptr) return;
    clear(summary_->layout());
    auto* card = new Card(summary_);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new TileWidget(model_.made.icon.get(), model_.colorTiles.get(), dark_, card));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(text(model_.made.name.get()), sized(14, true), card));
    if (!model_.made.summary.get().empty()) {
        auto* summary = note(text(model_.made.summary.get()), card);
        summary->setMaximumHeight(2 * summary->fontMetrics().lineSpacing() + 2);
        texts->addWidget(summary);
    }
    row->addLayout(texts, 1);
    card->stack()->addLayout(row);
    summary_->layout()->addWidget(card);

    clear(diff_->layout());
    const auto& diff = model_.form.diff.get();
    // An empty diff hides the whole container, which also removes its spacing from the face.
    diff_->setVisible(!diff.empty());
    if (!diff.empty()) {
        diff_->layout()->addWidget(label(localized("extensions.make.diffTitle"), sized(14, true), diff_));
        auto* lines = readOnlyText(diff_, 72, 180);
        QTextCursor cursor(lines->document());
        bool first = true;
        for (const auto& line : diff) {
            QTextCharFormat format;
            // Each prefix is two characters wide, so in the fixed-width font the text of added,
            // removed and unchanged lines starts in the same column.
            QString prefix = QStringLiteral("  ");
            switch (line.kind) {
            case LineDiff::Kind::added:
                prefix = QStringLiteral("+ ");
                format.setForeground(green());
                break;
            case LineDiff::Kind::removed:
                prefix = QStringLiteral("\u2212 ");
                format.setForeground(red());
                break;
            case LineDiff::Kind::same:
                format.setForeground(SettingsColors::faded(*this, 0.55));
                break;
            }
            // A new document already has one empty block. Starting a block only before the second
            // and later lines gives three blocks for three lines, with no blank one at either end.
            if (!first) cursor.insertBlock();
            first = false;
            cursor.insertText(prefix + text(line.text), format);
        }
        diff_->layout()->addWidget(lines);
    }
}

// Rebuilds the row of links and, if shown, the code. The toggle only flips `showCode` in the
// model; the subscription then leads back here, so the choice also holds when the face is built
// again.
void ExtensionMakerView::refreshCode() {
    if (code_ == nullptr) return;
    clear(code_->layout());
    const bool shown = model_.made.showCode.get();
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* toggle =
        new FinderButton(FinderButton::Kind::link,
                         {localized(shown ? "extensions.make.hideCode" : "extensions.make.showCode"),
                          shown ? "chevron.up" : "chevron.down", false, false},
                         code_);
    toggle->setLook({accent_, palette().color(QPalette::WindowText), reduceMotion_});
    connect(toggle, &QAbstractButton::clicked, toggle,
            [this] { model_.made.showCode.set(!model_.made.showCode.get()); });
    row->addWidget(toggle);
    auto* review = note(localized("sense.finder.review"), code_);
    review->setWordWrap(false);
    row->addWidget(review);
    row->addStretch(1);
    if (shown) {
        auto* copy =
            new FinderButton(FinderButton::Kind::link,
                             {localized("extensions.make.copyCode"), "doc.on.doc", false, false}, code_);
        copy->setLook({accent_, palette().color(QPalette::WindowText), reduceMotion_});
        connect(copy, &QAbstractButton::clicked, copy, [this] {
            // Only text is put on the clipboard, taken from the model's snippet and not from the
            // text view, so no formatting goes along.
            auto* clipboard = QApplication::clipboard();
            clipboard->clear();
            clipboard->setText(text(model_.made.snippet.get()));
        });
        row->addWidget(copy);
    }
    static_cast<QVBoxLayout*>(code_->layout())->addLayout(row);
    if (shown) {
        auto* code = readOnlyText(code_, 96, 200);
        code->setPlainText(text(model_.made.snippet.get()));
        code->setAccessibleName(localized("extensions.make.hideCode"));
        code_->layout()->addWidget(code);
    }
}

// The button is updated before the early return, so it also leaves its busy state when a trial
// ends without lines. With no lines, the "none" text appears only when idle; during a run the area
// stays empty.
void ExtensionMakerView::refreshTrial() {
    if (trialLines_ == nullptr) return;
    const bool busy = model_.trial.busy.get();
    tryButton_->setLabel({localized("extensions.make.tryIt"), "play.fill", busy, false});
    tryButton_->setEnabled(!busy);
    clear(trialLines_->layout());
    const auto& lines = model_.trial.lines.get();
    if (lines.empty()) {
        if (!busy)
            trialLines_->layout()->addWidget(
                label(localized("extensions.make.trialNone"), sized(12), trialLines_));
        return;
    }
    for (const auto& line : lines) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->setAlignment(Qt::AlignTop);
        // The caption's key is built from the kind's raw value, so a new kind of line needs a text
        // under this prefix.
        const std::string key = "sense.make.trial." + std::string(rawValue(line.kind));
        auto* kind = label(text(L10n::t(key)), sized(12), trialLines_);
        tint(kind, line.kind == TrialLine::Kind::error ? orange() : SettingsColors::faded(*this, 0.55));
        row->addWidget(kind, 0, Qt::AlignTop);
        auto* value = label(text(line.text), sized(12, false, true), trialLines_);
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Limits one result to six lines of text plus 2 pixels, so a long output cannot push the
        // rest of the face away.
        value->setMaximumHeight(6 * value->fontMetrics().lineSpacing() + 2);
        row->addWidget(value, 1);
        static_cast<QVBoxLayout*>(trialLines_->layout())->addLayout(row);
    }
}

// Sharing is offered only before installing; afterwards the container is hidden and left empty.
void ExtensionMakerView::refreshShare() {
    if (share_ == nullptr) return;
    clear(share_->layout());
    share_->setVisible(!model_.made.installed.get());
    if (model_.made.installed.get()) return;
    auto* box = new QCheckBox(localized("extensions.make.share"), share_);
    // The state is set before the signal is connected, so filling the box does not write back to
    // the model.
    box->setChecked(model_.made.share.get());
    connect(box, &QCheckBox::toggled, box, [this](bool on) { model_.made.share.set(on); });
    share_->layout()->addWidget(box);
    share_->layout()->addWidget(note(localized("extensions.make.shareNote"), share_));
    // The reason is shown only while sharing is off. Ticking the box changes `share`, which leads
    // back here and removes the line.
    if (const auto& reason = model_.made.shareOffReason.get(); reason && !model_.made.share.get()) {
        auto* why = note(text(*reason), share_);
        tint(why, orange());
        share_->layout()->addWidget(why);
    }
}

// Rebuilds the bottom row. `install_` is cleared along with the old button and set again only if
// nothing is installed yet, so after installing, Return no longer finds a button to press.
void ExtensionMakerView::refreshActions() {
    if (actions_ == nullptr) return;
    clear(actions_->layout());
    install_ = nullptr;
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* remake = new FinderButton(
        FinderButton::Kind::secondary,
        {localized("extensions.make.remake"), "arrow.counterclockwise", false, false}, actions_);
    remake->setLook({accent_, palette().color(QPalette::WindowText), reduceMotion_});
    connect(remake, &QAbstractButton::clicked, remake, [this] { model_.remake(); });
    row->addWidget(remake);
    row->addStretch(1);
    if (model_.made.installed.get()) {
        const char* key =
            model_.form.mode.get() == Mode::modify ? "extensions.make.saved" : "extensions.make.installed";
        auto* done = label(QStringLiteral("\u2714 ") + localized(key), sized(13, true), actions_);
        // Screen readers get the text without the check mark.
        done->setAccessibleName(localized(key));
        tint(done, green());
        row->addWidget(done);
    } else {
        auto* install = new FinderButton(
            FinderButton::Kind::primary,
            {localized(installTitleKey(model_)), "arrow.down.circle.fill", false, true}, actions_);
        install->setObjectName(QStringLiteral("makerInstall"));
        install->setLook({accent_, palette().color(QPalette::WindowText), reduceMotion_});
        connect(install, &QAbstractButton::clicked, install, [this] { model_.installMade(); });
        install_ = install;
        row->addWidget(install);
    }
    static_cast<QVBoxLayout*>(actions_->layout())->addLayout(row);
}

// Shared by Return in the sample field and the try button. Text still being composed in the field
// is committed first, so that it reaches the model through textEdited before the trial starts.
void ExtensionMakerView::startTrial() {
    if (sample_ != nullptr && sample_->hasFocus()) QGuiApplication::inputMethod()->commit();
    model_.runTrial();
}

} // namespace velmo

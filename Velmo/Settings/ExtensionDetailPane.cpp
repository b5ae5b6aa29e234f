/*
 * Builds the pane once, in the constructor, from one loaded extension and the model's listing
 * state. Whether the entry has a package decides the course: without one, a status note tells why
 * and only the header and the remove button join it; with one, tags, description, options and
 * details follow as far as the package has them. The pane itself doesn't subscribe to the model,
 * so its contents stay as built. Its buttons hand their work to the model or its maker.
 */
#include "Velmo/Settings/ExtensionDetailPane.h"

#include "Library/InstallSummary.h"
#include "Locale/L10n.h"
#include "Maker/ExtensionMakerModel.h"
#include "Velmo/Settings/ExtensionRowViews.h"
#include "Velmo/Settings/OptionField.h"
#include "Velmo/Settings/SettingsWidgets.h"
#include "VelmoLogic/Settings/SettingsModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <utility>

namespace velmo {

using ExtensionListing::Tint;
using namespace SettingsWidgets;

namespace {

// Extension texts come from outside the program, so the format is fixed to plain text; QLabel's
// default would detect markup in them and render it.
QLabel* plainText(const QString& content, QWidget* parent, bool selectable) {
    auto* label = new QLabel(content, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel* heading(const char* key, QWidget* parent) {
    auto* label = plainText(localized(key), parent, false);
    label->setFont(SettingsFonts::emphasis());
    return label;
}

// A note's symbol and text side by side.
QWidget* symbolNote(const QString& content, const std::string& symbol, const QColor& color, bool secondary,
                    QWidget* parent) {
    // The symbol is aligned to the top so that it stays beside the first line when the text wraps.
    auto* note = new QWidget(parent);
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new SymbolView(symbol, color, 14, note), 0, Qt::AlignTop);
    auto* label = plainText(content, note, false);
    label->setFont(SettingsFonts::note());
    // A secondary note takes its text colour from a palette role and uses the given colour for the
    // symbol alone; otherwise the text is coloured like the symbol.
    if (secondary) {
        label->setForegroundRole(QPalette::PlaceholderText);
    } else {
        QPalette tinted = label->palette();
        tinted.setColor(QPalette::WindowText, color);
        label->setPalette(tinted);
    }
    row->addWidget(label, 1);
    return note;
}

} // namespace

// The layout is created empty here; callers fill the card through content().
DetailCard::DetailCard(std::optional<Tint> tint, QWidget* parent) : QFrame(parent), tint_(tint) {
    content_ = new QVBoxLayout(this);
    content_->setContentsMargins(12, 12, 12, 12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void DetailCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without a tint the card is drawn from the window's text colour, so it follows the palette in
    // light and dark schemes.
    const QColor base =
        tint_ ? ExtensionViews::tintColor(*tint_, palette()) : palette().color(QPalette::WindowText);
    // The inset is half the border's width of 0.5, so the stroke, centred on the path, stays
    // inside the widget instead of being cut at its edges.
    const QRectF frame = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath shape;
    shape.addRoundedRect(frame, 12, 12);
    QColor fill = base;
    // A tinted card is drawn stronger than a neutral one: 10% fill and 25% border against 5% and
    // 8%.
    fill.setAlphaF(tint_ ? 0.1F : 0.05F);
    painter.fillPath(shape, fill);
    QColor border = base;
    border.setAlphaF(tint_ ? 0.25F : 0.08F);
    painter.setPen(QPen(border, 0.5));
    painter.drawPath(shape);
}

ExtensionDetailPane::ExtensionDetailPane(std::shared_ptr<SettingsModel> model, const LoadedExtension& entry,
                                         IconImageStore* icons, QWidget* parent)
    : QScrollArea(parent), model_(std::move(model)) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // The pane wraps to its column and scrolls only down.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(16);
    // Null when the extension has no usable package; every later use of it is guarded by a check.
    const ExtensionPackage* package = entry.package();

    // Header: plate, title and tags.
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new ExtensionPlateView(ExtensionPlateView::of(entry, 56), icons, content));
    auto* names = new QVBoxLayout;
    names->setSpacing(6);
    title_ = plainText(text(ExtensionListing::title(entry)), content, true);
    title_->setFont(SettingsFonts::heading());
    // Limits the wrapped title to two lines with 2 pixels to spare: a line spacing of 20 gives 42.
    // The font must be set before this, since the height is measured from it.
    title_->setMaximumHeight(2 * QFontMetrics(title_->font()).lineSpacing() + 2);
    names->addWidget(title_);
    if (package) {
        const auto origin = ExtensionListing::storeOrigin(package->identifier, model_->store().get());
        // Tags keep this order: kind, version, origin. Each is left out when unknown, and with
        // none of them no row is added, which would otherwise leave an empty gap.
        std::vector<std::string> texts;
        if (auto kind = ExtensionListing::kindLabel(*package)) texts.push_back(*kind);
        if (origin.version) texts.push_back("v" + *origin.version);
        if (origin.origin) texts.push_back(*origin.origin);
        if (!texts.empty()) {
            auto* tagRow = new QHBoxLayout;
            tagRow->setSpacing(6);
            for (const auto& tagText : texts) {
                tags_.push_back(new ExtensionTagView({tagText, std::nullopt, Tint::none}, content));
                tagRow->addWidget(tags_.back());
            }
            tagRow->addStretch(1);
            names->addLayout(tagRow);
        }
    }
    header->addLayout(names, 1);
    header->addSpacing(8);
    stack->addLayout(header);

    // Status notes.
    const auto addNote = [&](std::optional<Tint> tint, QWidget* inner) {
        // The inner widget is created under the scrolled content and moves to the card here, so
        // the card owns it from then on.
        auto* card = new DetailCard(tint, content);
        inner->setParent(card);
        card->content()->addWidget(inner);
        notes_.push_back(card);
        stack->addWidget(card);
    };
    // Syncing is tested before failure, so an entry still downloading is not reported as an error.
    // The error is read only in the branch where there is no package and no sync.
    if (!package && entry.isSyncing) {
        addNote(std::nullopt, symbolNote(localized("extensions.syncing"), "icloud.and.arrow.down",
                                         palette().color(QPalette::PlaceholderText), true, content));
    } else if (!package) {
        addNote(Tint::orange,
                symbolNote(text(entry.result().error().description()), "exclamationmark.triangle",
                           SettingsColors::notice(), false, content));
    } else {
        // The paused note and the submission badge are independent, so a package can show both, in
        // this order.
        if (model_->listing.paused->count(package->identifier)) {
            auto* paused = line(localized("extensions.pausedDetail"), LineStyle::notice, content);
            paused->setTextFormat(Qt::PlainText);
            addNote(Tint::orange, paused);
        }
        if (const auto found = model_->listing.submissions->find(package->identifier);
            found != model_->listing.submissions->end()) {
            badge_ = new SubmissionBadgeView(found->second, content);
            addNote(std::nullopt, badge_);
        }
    }

    if (package) {
        if (package->description && !package->description->empty()) {
            auto* description = plainText(text(*package->description), content, true);
            description->setForegroundRole(QPalette::PlaceholderText);
            stack->addWidget(description);
        }
        if (!package->options.empty()) {
            auto* section = new QVBoxLayout;
            section->setSpacing(8);
            section->addWidget(heading("extensions.detail.options", content));
            auto* card = new DetailCard(std::nullopt, content);
            card->content()->setSpacing(14);
            for (const auto& option : package->options) {
                // Each editor gets the model and the package's identifier, so it can write its
                // option without going through the pane.
                fields_.push_back(new OptionField(model_, package->identifier, option, card));
                card->content()->addWidget(fields_.back());
            }
            section->addWidget(card);
            stack->addLayout(section);
        } else {
            noOptions_ = line(localized("extensions.noOptions"), LineStyle::note, content);
            stack->addWidget(noOptions_);
        }
        // The install summary is shown only for packages that use JavaScript.
        if (package->usesJavaScript) {
            auto* section = new QVBoxLayout;
            section->setSpacing(8);
            section->addWidget(heading("extensions.detail.details", content));
            auto* card = new DetailCard(std::nullopt, content);
            details_ = plainText(text(installSummary(*package)), card, true);
            details_->setFont(SettingsFonts::note());
            details_->setForegroundRole(QPalette::PlaceholderText);
            card->content()->addWidget(details_);
            section->addWidget(card);
            stack->addLayout(section);
        }
    }

    // Actions.
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    // The edit button needs a package, an identifier listed as editable and a maker; if one is
    // lacking, edit_ stays null.
    if (package && model_->listing.editableIDs->count(package->identifier) && model_->maker()) {
        edit_ = ExtensionViews::button(localized("extensions.make.editWithChatGPT"), "wand.and.stars",
                                       FinderButton::Kind::secondary, false, content);
        // The identifier is copied into the handler because the entry is only borrowed for the
        // constructor and may be gone when the click comes.
        connect(edit_, &QAbstractButton::clicked, this,
                [this, identifier = package->identifier] { model_->maker()->startModify(identifier); });
        actions->addWidget(edit_);
    }
    actions->addStretch(1);
    remove_ =
        ExtensionViews::button(localized("common.remove"), "trash", FinderButton::Kind::quiet, true, content);
    // No identifier is passed, so the model decides which extension the confirmation is about. The
    // button is also there for entries that failed to load, so they can be removed.
    connect(remove_, &QAbstractButton::clicked, this, [this] { model_->confirmRemoval(); });
    actions->addWidget(remove_);
    stack->addLayout(actions);
    stack->addStretch(1);
    // The content was created without a parent; the scroll area takes ownership here, after the
    // layout is in place, as QScrollArea requires.
    setWidget(content);
}

} // namespace velmo

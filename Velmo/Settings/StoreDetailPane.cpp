/*
 * Builds the detail view of one store entry from the model. show throws away the old widget tree
 * and makes a new one from the values the model holds at that moment, so a change of status, busy
 * entries or messages appears when show is called again; the same goes for setEnvironment. Buttons
 * act on the model by installing, removing or clearing the selection, and do not update the pane
 * themselves. Links go through openStoreLink, which checks the address before the opener gets it.
 */
#include "Velmo/Settings/StoreDetailPane.h"

#include "Locale/L10n.h"
#include "Platform/URLOpener.h"
#include "Storefront/StoreModel.h"
#include "Storefront/StoreSearch.h"
#include "Velmo/Bar/TileViews.h"
#include "Velmo/Settings/SettingsWidgets.h"
#include "Velmo/Settings/StoreCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace velmo {

using namespace SettingsWidgets;

namespace {

// The folder of every entry in the store's public source repository.
constexpr std::string_view webBase = "https://github.com/velmo-app/velmo-extensions/tree/main/extensions/";

QColor orange() {
    return SettingsColors::notice();
}

QLabel* plainLabel(const QString& content, const QFont& font, QWidget* parent, bool secondary = false) {
    auto* label = new QLabel(parent);
    // Set before the text, so catalogue text with markup in it is shown as typed rather than
    // rendered.
    label->setTextFormat(Qt::PlainText);
    label->setText(content);
    label->setFont(font);
    label->setWordWrap(true);
    // A role instead of a fixed colour lets the label follow later palette changes.
    if (secondary) label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel* coloredLabel(const QString& content, const QColor& color, QWidget* parent) {
    auto* label = plainLabel(content, SettingsFonts::note(), parent);
    // Changes a copy of the label's palette, so the colour stays with this label and its other
    // roles keep their values.
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, color);
    label->setPalette(colors);
    return label;
}

// Draws an icon tile at the fixed size it was made with. It keeps copies of the tile and the
// environment but refers to the icon store, which must outlive it.
class TileWidget : public QWidget {
public:
    TileWidget(ExtensionTile tile, const IconImageStore& icons, BarEnvironment environment, QWidget* parent)
        : QWidget(parent), tile_(std::move(tile)), icons_(icons), environment_(environment) {
        const int side = static_cast<int>(tile_.side);
        setFixedSize(side, side);
        // The entry's name stands beside the tile, so the picture has no name of its own for
        // screen readers.
        setAccessibleName({});
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        tile_.draw(painter, QRectF(rect()), environment_, icons_);
    }

private:
    ExtensionTile tile_;
    const IconImageStore& icons_;
    BarEnvironment environment_;
};

class BadgeWidget : public QWidget {
public:
    BadgeWidget(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
        // The extra pixel each way leaves room for the capsule's smoothed edge.
        setFixedSize(capsuleBadgeSize(text_).toSize() + QSize(1, 1));
        setAccessibleName(text_);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        drawCapsuleBadge(painter, QPointF(0, 0), text_, palette().color(QPalette::WindowText));
    }

private:
    QString text_;
};

} // namespace

// Refuses an address the catalogue does not regard as openable before the opener is asked. Without
// an opener an accepted address still returns true although nothing opens; with one, the result
// tells whether it succeeded.
bool openStoreLink(Platform::URLOpener* opener, const std::string& url) {
    if (!StoreCatalog::isOpenableLink(url)) return false;
    return opener == nullptr || opener->open(url, true).has_value();
}

std::optional<std::string> storeWebLink(const std::string& shortcode) {
    // Tested by itself because all_of is true for an empty string, which would link to the folder
    // of all entries.
    if (shortcode.empty()) return std::nullopt;
    // Only characters that need no escaping in a path piece, and no dot pieces.
    const bool plain = std::all_of(shortcode.begin(), shortcode.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_' || c == '.';
    });
    // A name such as my-tool_2.0 passes, while a/b and a name with a space are refused. The dot
    // pieces consist of allowed characters but would lead to this folder or the one above it.
    if (!plain || shortcode == "." || shortcode == "..") return std::nullopt;
    std::string url = std::string(webBase) + shortcode;
    // The same test as in openStoreLink, so a link is offered only if a click on it would get past
    // that check.
    if (!StoreCatalog::isOpenableLink(url)) return std::nullopt;
    return url;
}

StoreDetailPane::StoreDetailPane(StoreModel& model, const IconImageStore& icons, Platform::URLOpener* opener,
                                 QWidget* parent)
    : QWidget(parent), model_(model), icons_(icons), opener_(opener) {
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
}

void StoreDetailPane::setEnvironment(const BarEnvironment& environment) {
    environment_ = environment;
}

QWidget* StoreDetailPane::link(const QString& title, const std::string& url, QWidget* parent) {
    auto* button = linkButton(title, parent);
    button->setToolTip(text(url));
    // The address is copied into the handler, since the caller's string may be gone by the time of
    // the click. With the button as context, the connection ends when the button is destroyed.
    connect(button, &QPushButton::clicked, button, [this, url] { openStoreLink(opener_, url); });
    return button;
}

// Builds the row for one of two cases: progress alone while the entry is busy, otherwise the
// buttons its status calls for.
QWidget* StoreDetailPane::actionRow(const StoreEntry& entry, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("storeDetailActions"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // A blocked store or a running batch disables the buttons but keeps them visible, so the user
    // still sees what the entry offers.
    const bool locked = model_.blockedReason.get().has_value() || model_.batchRunning.get();
    if (model_.busy.get().contains(entry.shortcode)) {
        auto* progress = new QProgressBar(row);
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedSize(40, 6);
        layout->addWidget(progress);
        layout->addWidget(plainLabel(localized("store.downloading"), SettingsFonts::note(), row, true));
        layout->addStretch(1);
        // Leaving here keeps install and remove out of reach while work on this entry is under
        // way.
        return row;
    }
    // Holds a copy of the entry, because the reference passed in need not last until the click.
    const auto install = [this, entry] { model_.startInstall(entry); };
    const auto addButton = [&](const char* key, std::function<void()> action) {
        auto* button = new QPushButton(localized(key), row);
        // Adds the entry's name to the accessible name, so a screen reader says what a bare
        // install or remove refers to.
        button->setAccessibleName(localized(key) + QStringLiteral(" ") + text(entry.localizedName()));
        button->setEnabled(!locked);
        connect(button, &QPushButton::clicked, button, std::move(action));
        layout->addWidget(button);
        return button;
    };
    switch (model_.status(entry)) {
    case StoreStatus::notInstalled:
        addButton("common.install", install);
        break;
    case StoreStatus::installed: {
        auto* label = plainLabel(localized("store.installed"), SettingsFonts::caption(), row, true);
        label->setWordWrap(false);
        layout->addWidget(label);
        break;
    }
    case StoreStatus::updateAvailable:
        addButton("common.update", install);
        break;
    // An entry installed by hand gets the same install action under another label.
    case StoreStatus::installedManually:
        addButton("common.reinstall", install);
        break;
    }
    // Separate from the switch, since removal depends on finding an installed identifier and not
    // on the status alone. An entry with an update can thus have both an update and a remove
    // button.
    if (const auto identifier =
            StoreStatuses::installedIdentifier(entry, model_.installed.get(), model_.records.get())) {
        auto* remove = addButton("common.remove", [this, id = *identifier] { model_.remove(id); });
        QPalette colors = remove->palette();
        colors.setColor(QPalette::ButtonText, SettingsColors::error());
        remove->setPalette(colors);
    }
    layout->addStretch(1);
    return row;
}

// Call it again whenever something it displays has changed; it makes no comparison with what is on
// screen.
void StoreDetailPane::show(const StoreEntry& entry) {
    // The old content may be the sender of the click that got here: it goes once the click is over.
    if (content_ != nullptr) {
        content_->hide();
        content_->deleteLater();
    }
    // Until the event loop deletes it, the hidden old tree exists beside this one with the same
    // object names. Being hidden, it takes no space in the layout.
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setSpacing(12);
    column->setContentsMargins(12, 12, 12, 12);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->setAlignment(Qt::AlignTop);
    header->addWidget(new TileWidget(ExtensionTile{entry.iconSpec(), std::nullopt, model_.tileID(entry), 40},
                                     icons_, environment_, content_),
                      0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    auto* name = plainLabel(text(entry.localizedName()), SettingsFonts::heading(), content_);
    name->setObjectName(QStringLiteral("storeDetailName"));
    titles->addWidget(name);
    if (entry.category)
        titles->addWidget(plainLabel(text(*entry.category), SettingsFonts::note(), content_, true));
    if (entry.isDurAdor()) titles->addWidget(new BadgeWidget(localized("store.duradorBadge"), content_));
    header->addLayout(titles, 1);
    auto* close = new QToolButton(content_);
    close->setAutoRaise(true);
    close->setText(QStringLiteral("\u2715"));
    close->setToolTip(localized("store.closeDetail"));
    close->setAccessibleName(localized("store.closeDetail"));
    close->setObjectName(QStringLiteral("storeDetailClose"));
    // Closing only clears the model's selection; hiding the pane is left to whoever follows that
    // value.
    connect(close, &QToolButton::clicked, close, [this] { model_.selected.set(std::nullopt); });
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    auto* description = plainLabel(text(entry.localizedDescription()), font(), content_);
    // Lets the user select and copy the description with mouse or keyboard.
    description->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    description->setObjectName(QStringLiteral("storeDetailDescription"));
    column->addWidget(description);
    column->addWidget(plainLabel(text(L10n::f("store.versionLicense", {entry.version, entry.license})),
                                 SettingsFonts::note(), content_, true));
    column->addWidget(plainLabel(localized("store.permissionsNote"), SettingsFonts::note(), content_, true));
    if (entry.isDurAdor()) {
        auto* origin = new QHBoxLayout;
        origin->setSpacing(4);
        origin->addWidget(
            plainLabel(localized("store.duradorOrigin"), SettingsFonts::note(), content_, true));
        // The origin note stands without a link when the entry has no upstream address.
        if (const auto upstream = entry.upstreamURL())
            origin->addWidget(link(localized("store.viewUpstream"), *upstream, content_));
        origin->addStretch(1);
        column->addLayout(origin);
    }
    column->addWidget(actionRow(entry, content_));
    // The reason explains why the buttons above are disabled. It and the action message are
    // independent, so both can appear.
    if (const auto& reason = model_.blockedReason.get())
        column->addWidget(coloredLabel(text(*reason), orange(), content_));
    if (const auto& message = model_.actionMessage.get())
        column->addWidget(coloredLabel(text(*message), SettingsColors::error(), content_));
    if (const auto web = storeWebLink(entry.shortcode))
        column->addWidget(link(localized("store.viewOnWeb"), *web, content_));
    // Takes up the spare height, so the content stays together at the top of a tall pane.
    column->addStretch(1);
    stack_->addWidget(content_);
}

} // namespace velmo

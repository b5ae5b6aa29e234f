// Every extension enters the data root here: a package file or a staged snippet is confirmed (the
// wording says install, update or reinstall), committed and loaded, and its store origin kept in
// the settings. Around it: the clipboard install, the removal of an extension with what the
// program keeps for it elsewhere, placing a new extension's actions in the bar order and the
// snippet offer of the bar.

#include "VelmoLogic/Controller/Installs.h"

#include "Base/Encoding.h"
#include "Base/Text.h"
#include "Locale/L10n.h"
#include "Locale/Localizer.h"
#include "Settings/KeychainVault.h"
#include "Storefront/StoreStatus.h"

#include <algorithm>

namespace velmo {

namespace fs = std::filesystem;

namespace {

constexpr const char* fileURLType = "public.file-url";
constexpr std::chrono::milliseconds quietInstallRefresh{700};

std::string lastComponent(const fs::path& path) {
    fs::path trimmed = path;
    if (!trimmed.has_filename()) trimmed = trimmed.parent_path();
    return trimmed.filename().string();
}

// More than `limit` characters; the cluster walk stops right after the limit, so a huge text
// costs no more than its validity scan.
bool exceedsCharacters(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return false;
    return Text::graphemeCount(Text::graphemePrefix(text, limit + 1)) > limit;
}

// No lower-case form of a non-ASCII letter is one of the word's letters, so an ASCII comparison
// without letter case finds what lower-casing the whole text would.
bool mentionsFormat(std::string_view text) {
    constexpr std::string_view word = "durador";
    if (text.size() < word.size()) return false;
    for (std::size_t start = 0; start + word.size() <= text.size(); ++start) {
        std::size_t index = 0;
        while (index < word.size() && Text::asciiLowercased(text[start + index]) == word[index])
            ++index;
        if (index == word.size()) return true;
    }
    return false;
}

// The local files of the pasteboard's file items, in pasteboard order; each item holds a URI list.
std::vector<fs::path> pasteboardFiles(Platform::Pasteboard& pasteboard) {
    std::vector<fs::path> files;
    const auto types = pasteboard.itemTypes();
    for (std::size_t item = 0; item < types.size(); ++item) {
        if (std::find(types[item].begin(), types[item].end(), fileURLType) == types[item].end()) continue;
        const auto list = pasteboard.data(item, fileURLType);
        if (!list) continue;
        std::size_t start = 0;
        while (start < list->size()) {
            std::size_t end = list->find('\n', start);
            if (end == std::string::npos) end = list->size();
            std::string line = list->substr(start, end - start);
            start = end + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            constexpr std::string_view prefix = "file://";
            if (line.size() <= prefix.size() || line.compare(0, prefix.size(), prefix) != 0) continue;
            std::string rest = line.substr(prefix.size());
            // "file://localhost/..." and "file:///..." name this machine; another host is not ours.
            if (rest.compare(0, 9, "localhost") == 0) rest.erase(0, 9);
            if (rest.empty() || rest.front() != '/') continue;
            if (auto path = Encoding::percentDecoded(rest)) files.emplace_back(*path);
        }
    }
    return files;
}

std::optional<std::string> pasteboardText(Platform::Pasteboard& pasteboard) {
    const auto types = pasteboard.itemTypes();
    for (std::size_t item = 0; item < types.size(); ++item) {
        const auto& list = types[item];
        if (std::find(list.begin(), list.end(), Platform::PasteboardType::plainText) != list.end())
            return pasteboard.data(item, Platform::PasteboardType::plainText);
    }
    return std::nullopt;
}

} // namespace

Installs::Installs(Environment environment, AppState& state)
    : env_(std::move(environment)), state_(state), data_(state.dataRoot()),
      life_(std::make_shared<Life>(Life{this})) {}

Installs::~Installs() {
    life_->installs = nullptr;
}

TaskHandle Installs::later(std::chrono::nanoseconds delay, std::function<void(Installs&)> body) {
    std::weak_ptr<Life> weak = life_;
    return env_.main.asyncAfter(delay, [weak, body = std::move(body)] {
        auto life = weak.lock();
        if (life && life->installs) body(*life->installs);
    });
}

void Installs::logLine(const std::string& message, const std::string& source) {
    env_.log.write(message, source);
}

// MARK: Installing a package

StoreInstallResult Installs::installPackage(const fs::path& file, const std::optional<StoreEntry>& entry) {
    const std::string title = L10n::t("alert.installFailed");
    if (data_.editsBlocked(true, title)) {
        return StoreInstallResult::failed(
            data_.editGate().blockMessage().value_or(L10n::t("alert.editsBlocked")));
    }
    auto staged = data_.library().stage(file);
    if (!staged) {
        logLine("설치 실패(스테이징): " + data_.errorText(staged.error()), lastComponent(file));
        data_.presentError(staged.error(), title);
        return StoreInstallResult::failed(staged.error().description());
    }
    const auto outcome = confirmAndCommitInstall(*staged, entry, true);
    if (outcome.kind == InstallOutcome::Kind::failed) return StoreInstallResult::failed(outcome.message);
    if (outcome.kind == InstallOutcome::Kind::cancelled) return StoreInstallResult::cancelled();
    const std::string& identifier = outcome.identifier;
    if (!entry) {
        // Installed from a file over a store install: no longer the store's.
        if (data_.settings().storeInstalls.count(identifier) != 0) {
            auto edited = data_.settings();
            edited.storeInstalls.erase(identifier);
            if (!data_.saveSettings(edited))
                logLine("스토어 기록을 지우지 못했습니다: " + identifier, "Store");
        }
        return StoreInstallResult::installed();
    }
    if (entry->identifier && *entry->identifier != identifier) {
        logLine("스토어 목록 식별자(" + *entry->identifier + ")와 패키지 식별자(" + identifier +
                    ")가 다릅니다",
                "Store");
    }
    auto edited = data_.settings();
    StoreStatuses::record(edited.storeInstalls, identifier, entry->shortcode, entry->fileID,
                          env_.clock.now());
    if (!data_.saveSettings(edited)) {
        logLine("설치는 됐지만 스토어 기록을 저장하지 못했습니다: " + identifier, "Store");
    }
    return StoreInstallResult::installed();
}

std::optional<std::string> Installs::confirmAndCommit(const StagedInstall& staged, bool ask) {
    auto outcome = confirmAndCommitInstall(staged, std::nullopt, ask);
    if (outcome.kind != InstallOutcome::Kind::installed) return std::nullopt;
    return outcome.identifier;
}

Installs::InstallOutcome Installs::confirmAndCommitInstall(const StagedInstall& staged,
                                                           const std::optional<StoreEntry>& entry,
                                                           bool confirm) {
    const std::string title = L10n::t("alert.installFailed");
    const std::string& identifier = staged.package.identifier;
    std::optional<std::string> warning;
    if (entry)
        warning = StoreStatuses::identifierMismatch(identifier, *entry, data_.settings().storeInstalls);
    if (confirm) {
        const bool replaces = !staged.replaces.empty();
        std::string messageKey = "install.confirm.install";
        std::string buttonKey = "common.install";
        if (entry && replaces && !warning && data_.settings().storeInstalls.count(identifier) != 0) {
            messageKey = "install.confirm.update";
            buttonKey = "common.update";
        } else if (replaces) {
            messageKey = "install.confirm.reinstall";
            buttonKey = "common.reinstall";
        }
        const std::string language(rawValue(Localizer::shared().language()));
        const auto named = data_.cachedStoreNames().localized(
            staged.package, entry ? std::optional<std::string>(entry->shortcode) : std::nullopt, language);
        std::string informative = staged.installSummary();
        if (warning) informative += "\n\u26A0\uFE0F " + *warning;
        const InstallQuestion question{L10n::f(messageKey, {named.name}), informative, L10n::t(buttonKey),
                                       L10n::t("common.cancel")};
        auto* asker = env_.confirmation;
        if (!asker || !asker->confirm(question)) {
            data_.library().discard(staged);
            return InstallOutcome{InstallOutcome::Kind::cancelled, {}, {}};
        }
    }
    if (data_.editsBlocked(true, title)) {
        data_.library().discard(staged);
        return InstallOutcome{InstallOutcome::Kind::failed,
                              {},
                              data_.editGate().blockMessage().value_or(L10n::t("alert.editsBlocked"))};
    }
    InstallOutcome outcome{InstallOutcome::Kind::installed, identifier, {}};
    auto committed = data_.library().commit(staged);
    if (!committed) {
        data_.library().discard(staged);
        logLine("설치 실패(커밋): " + data_.errorText(committed.error()), identifier);
        data_.presentError(committed.error(), title);
        outcome = InstallOutcome{InstallOutcome::Kind::failed, {}, committed.error().description()};
    }
    data_.reloadExtensionsNow();
    return outcome;
}

// MARK: Clipboard and removal

void Installs::installSnippetFromClipboard() {
    const std::string title = L10n::t("alert.installFailed");
    if (data_.editsBlocked(true, title)) return;
    Platform::Pasteboard* pasteboard = env_.pasteboard;
    std::vector<fs::path> files;
    if (pasteboard) {
        const auto& installable = ExtensionLibrary::installableExtensions();
        for (auto& file : pasteboardFiles(*pasteboard)) {
            auto extension = file.extension().string();
            if (!extension.empty()) extension.erase(0, 1);
            if (installable.count(Text::lowercased(extension)) != 0) files.push_back(std::move(file));
        }
    }
    if (!files.empty()) {
        for (const auto& file : files)
            (void)installPackage(file, std::nullopt);
        return;
    }
    const auto text = pasteboard ? pasteboardText(*pasteboard) : std::nullopt;
    if (!text || text->empty()) {
        data_.presentError(ExtensionLoadError::invalidText(L10n::t("install.clipboardEmpty")), title);
        return;
    }
    // The limit comes before any staging: megabytes of copied text are never written out.
    if (exceedsCharacters(*text, snippetLimit)) {
        data_.presentError(ExtensionLoadError::invalidText(L10n::t("install.snippetTooLong")), title);
        return;
    }
    auto staged = data_.library().stageSnippet(*text);
    if (!staged) {
        logLine("설치 실패(스니펫 스테이징): " + data_.errorText(staged.error()), "클립보드");
        data_.presentError(staged.error(), title);
        return;
    }
    // A copied snippet is always confirmed.
    (void)confirmAndCommitInstall(*staged, std::nullopt, true);
}

void Installs::removeExtension(const fs::path& folder) {
    const std::string title = L10n::t("alert.removeFailed");
    if (data_.editsBlocked(true, title)) return;
    auto removed = data_.library().remove(folder);
    if (!removed) {
        logLine("제거 실패: " + data_.errorText(removed.error()), lastComponent(folder));
        data_.presentError(removed.error(), title);
    } else {
        const auto flush = [this] {
            if (env_.requestVaultFlush) env_.requestVaultFlush();
        };
        for (const auto& account : removed->secretKeychainAccounts) {
            if (env_.vault.write("", account)) flush();
        }
        // Secrets of options the configuration no longer names share the extension's prefix.
        if (env_.vault.removeAccounts(removed->secretAccountPrefix)) flush();
        const std::string& identifier = removed->identifier;
        auto edited = data_.settings();
        edited.extensionOptions.erase(identifier);
        edited.storeInstalls.erase(identifier);
        edited.preservedOptionValues.erase(identifier);
        edited.preservedOptionExtensions.erase(identifier);
        edited.preservedInstalls.erase(identifier);
        (void)data_.saveSettings(edited);
    }
    data_.reloadExtensionsNow();
}

// MARK: Placing new actions

std::vector<std::string> Installs::extensionActionIDs(const std::string& extensionID) const {
    std::vector<std::string> ids;
    auto consider = [&](const ActionItem& item) {
        const auto* extension = item.kind.get<ActionKind::Extension>();
        if (extension && extension->package->identifier == extensionID) ids.push_back(item.id);
    };
    for (const auto& item : BuiltinActions::all())
        consider(item);
    for (const auto& item : data_.extensionItems())
        consider(item);
    return ids;
}

namespace {

std::size_t insertionIndex(std::optional<std::int64_t> position, std::size_t count) {
    if (!position) return count;
    if (*position <= 0) return 0;
    return std::min<std::size_t>(static_cast<std::size_t>(*position), count);
}

// The full order with the stored identifiers that name no loaded item (an extension still
// downloading or failing to load) put back where they stood, after their stored predecessor.
std::vector<std::string> keepingUnloaded(std::vector<std::string> full,
                                         const std::vector<std::string>& stored) {
    std::set<std::string> known(full.begin(), full.end());
    std::optional<std::string> previous;
    for (const auto& id : stored) {
        if (known.count(id) != 0) {
            previous = id;
            continue;
        }
        auto at = full.begin();
        if (previous) at = std::next(std::find(full.begin(), full.end(), *previous));
        full.insert(at, id);
        known.insert(id);
        previous = id;
    }
    return full;
}

} // namespace

void Installs::placeNewActions(const std::string& extensionID, std::optional<std::int64_t> position) {
    const auto newIDs = extensionActionIDs(extensionID);
    if (newIDs.empty()) return;
    auto isNew = [&newIDs](const std::string& id) {
        return std::find(newIDs.begin(), newIDs.end(), id) != newIDs.end();
    };
    std::vector<std::string> visible;
    for (const auto& item : env_.bar.items()) {
        if (!item.isGhost && !isNew(item.id)) visible.push_back(item.id);
    }
    const auto index = insertionIndex(position, visible.size());
    std::vector<std::string> visibleAfter(visible.begin(),
                                          visible.begin() + static_cast<std::ptrdiff_t>(index));
    visibleAfter.insert(visibleAfter.end(), newIDs.begin(), newIDs.end());
    visibleAfter.insert(visibleAfter.end(), visible.begin() + static_cast<std::ptrdiff_t>(index),
                        visible.end());

    auto all = BuiltinActions::all();
    all.insert(all.end(), data_.extensionItems().begin(), data_.extensionItems().end());
    std::vector<std::string> full;
    for (const auto& item : ActionRegistry::ordered(all, data_.settings().actionOrder))
        full.push_back(item.id);
    full = keepingUnloaded(std::move(full), data_.settings().actionOrder);
    for (const auto& id : newIDs)
        full = ActionRegistry::reordered(full, id, visibleAfter);

    auto edited = data_.settings();
    edited.actionOrder = std::move(full);
    if (data_.saveSettings(edited)) state_.settingsChanged.notify();
}

Installs::NewBarItems Installs::barItemsWithNewActions(const std::string& extensionID,
                                                       std::optional<std::int64_t> position) {
    NewBarItems result;
    for (const auto& item : env_.bar.items()) {
        if (!item.isGhost) result.items.push_back(item);
    }
    if (!state_.shown().context) return result;
    const SelectionContext context = *state_.shown().context;
    auto all = BuiltinActions::all();
    all.insert(all.end(), data_.extensionItems().begin(), data_.extensionItems().end());
    for (const auto& id : extensionActionIDs(extensionID)) {
        auto found =
            std::find_if(all.begin(), all.end(), [&id](const ActionItem& item) { return item.id == id; });
        if (found == all.end()) continue;
        if (auto match = found->match(context, data_.settings().extensionOptions)) {
            result.inserted.push_back(env_.clicks.makeBarItem(*found, *match, context, false));
        }
    }
    const auto index = insertionIndex(position, result.items.size());
    result.items.insert(result.items.begin() + static_cast<std::ptrdiff_t>(index), result.inserted.begin(),
                        result.inserted.end());
    return result;
}

void Installs::refreshAfterQuietInstall(std::vector<BarItem> items, std::set<std::string> newIDs) {
    later(quietInstallRefresh, [items = std::move(items), newIDs = std::move(newIDs)](Installs& self) {
        self.env_.bar.updateItems(items, newIDs, std::nullopt);
    });
}

// MARK: Snippet offer

std::optional<Installs::SnippetOffer> Installs::makeSnippetOffer(std::string_view text) const {
    // Cheapest tests first: this runs for every bar. The word is looked for before the characters
    // are counted, since a byte scan costs less than walking the clusters.
    if (data_.settings().snippetInstall == SnippetInstallMode::off) return std::nullopt;
    if (!mentionsFormat(text)) return std::nullopt;
    if (exceedsCharacters(text, snippetLimit)) return std::nullopt;
    auto staged = data_.library().stageSnippet(text);
    if (!staged) return std::nullopt;
    SnippetPreview preview(staged->package, !staged->replaces.empty());
    data_.library().discard(*staged);
    return SnippetOffer{std::string(text), std::move(preview)};
}

const std::optional<Installs::SnippetOffer>& Installs::offerSnippet(std::string_view text) {
    snippetOffer_ = makeSnippetOffer(text);
    return snippetOffer_;
}

BarItem Installs::snippetGhostItem(const SnippetOffer& offer) {
    BarItem item;
    item.id = "snippet.ghost";
    item.title = offer.preview.name;
    std::optional<IconSpec> icon;
    if (offer.preview.icon) icon = IconSpec::parse(*offer.preview.icon);
    item.icon = icon ? *icon : IconSpec::symbol("puzzlepiece.extension");
    item.isEnabled = true;
    item.isGhost = true;
    item.tooltip = L10n::f("snippet.ghost.tooltip", {offer.preview.name});
    item.perform = [weak = std::weak_ptr<Life>(life_)] {
        auto life = weak.lock();
        if (life && life->installs) life->installs->installSnippetOffer(std::nullopt, false);
    };
    return item;
}

void Installs::resetCard() {
    env_.bar.resetCardInstall();
}

void Installs::installSnippetOffer(std::optional<std::int64_t> index, bool fromCard) {
    if (!snippetOffer_ || snippetInstalling_) return;
    snippetInstalling_ = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{snippetInstalling_};
    const std::string title = L10n::t("alert.installFailed");
    if (data_.editsBlocked(true, title)) {
        if (fromCard) resetCard();
        return;
    }
    const SnippetOffer offer = *snippetOffer_;
    auto staged = data_.library().stageSnippet(offer.text);
    if (!staged) {
        data_.presentError(staged.error(), title);
        if (fromCard) resetCard();
        return;
    }
    // The card's completed slide is the confirmation; a harmless new snippet needs none.
    const bool ask = !fromCard && (offer.preview.isDangerous() || !staged->replaces.empty() ||
                                   !staged->addedEntitlements.empty());
    const auto outcome = confirmAndCommitInstall(*staged, std::nullopt, ask);
    if (outcome.kind != InstallOutcome::Kind::installed) {
        if (fromCard) resetCard();
        return;
    }
    state_.extensionsChanged.notify();
    placeNewActions(outcome.identifier, index);
    snippetOffer_.reset();
    auto fresh = barItemsWithNewActions(outcome.identifier, index);
    std::set<std::string> newIDs;
    for (const auto& item : fresh.inserted)
        newIDs.insert(item.id);
    if (ask || fromCard) {
        env_.bar.updateItems(std::move(fresh.items), newIDs, std::nullopt);
        return;
    }
    const auto generation = env_.bar.generation();
    env_.bar.showFeedback(BarFeedback::success);
    env_.bar.finishFeedback(generation, false);
    refreshAfterQuietInstall(std::move(fresh.items), std::move(newIDs));
}

} // namespace velmo

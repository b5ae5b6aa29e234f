/*
 * Carries out the writes behind the settings window and reports their results through observable
 * fields. Record edits pass through one gate that stores the value, tells observers and then calls
 * the owner's callback. Slow secret and login-item calls follow a shared path: check the services,
 * copy what the step needs, run it in the background, then hop back to the main queue and lock a
 * weak pointer before touching the model. Removals ask for confirmation first and hand the
 * deletion itself to the installed handlers.
 */
#include "VelmoLogic/Settings/SettingsModel.h"

#include "Locale/L10n.h"

#include <algorithm>

namespace velmo {

bool SettingsRecord::set(VelmoSettings next) {
    return store(std::move(next), false);
}

// Gives back the result of the comparison made on entry. It is still true if `onChange_` has put
// the old record back by the time the call returns.
bool SettingsRecord::store(VelmoSettings next, bool notifyAlways) {
    const bool changed = !(next == value_);
    if (!changed && !notifyAlways) return false;
    value_ = std::move(next);
    signal_.notify();
    // Observers and `onChange` may write again; they see the record as stored now.
    if (changed && onChange_) {
        // A nested write from the callback replaces `value_`, so the callback gets a copy that
        // stays the same for its whole run.
        const VelmoSettings current = value_;
        onChange_(current);
    }
    return changed;
}

// The model has to be owned by a shared pointer, because the background operations take
// `weak_from_this()`. For a model built any other way that pointer is empty, and their results
// would be dropped on return.
std::shared_ptr<SettingsModel> SettingsModel::make(VelmoSettings settings,
                                                   std::shared_ptr<LanguageModel> language,
                                                   SettingsRecord::OnChange onChange, Services services) {
    return std::make_shared<SettingsModel>(std::move(settings), std::move(language), std::move(onChange),
                                           std::move(services));
}

SettingsModel::SettingsModel(VelmoSettings initial, std::shared_ptr<LanguageModel> language,
                             SettingsRecord::OnChange onChange, Services services)
    : settings(std::move(initial), std::move(onChange)), allActions(BuiltinActions::all()),
      language_(std::move(language)), services_(std::move(services)) {
    // Only this service gets a replacement when the caller leaves it out. The others may stay
    // null, so the operations below test them before use.
    if (!services_.defaultApp) services_.defaultApp = DefaultAppModel::create({});
}

// The pointer leads into the vector held by `listing.extensions`, so don't keep it across a write
// to that list. Null means that nothing is selected or that the selected folder is not listed.
const LoadedExtension* SettingsModel::selectedEntry() const {
    const auto& selected = listing.selected.get();
    if (!selected) return nullptr;
    for (const auto& entry : listing.extensions.get()) {
        if (entry.directory == *selected) return &entry;
    }
    return nullptr;
}

void SettingsModel::setOptionValue(const std::string& extension, const std::string& option,
                                   OptionValue value) {
    settings.modify([&](VelmoSettings& record) {
        record.extensionOptions[extension].insert_or_assign(option, std::move(value));
    });
}

void SettingsModel::loadSecret(const std::string& account) {
    if (secrets.cache->count(account) || secretLoading_.count(account)) return;
    // This check comes before the account is marked as loading; otherwise a call made without the
    // services would block every later read of that account.
    if (!services_.main || !services_.background || !services_.readSecret) return;
    secretLoading_.insert(account);
    std::weak_ptr<SettingsModel> weak = weak_from_this();
    auto read = services_.readSecret;
    auto usable = services_.secretsUsable;
    // The queue is captured as a raw pointer and must outlive any background step still running.
    TaskQueue* main = services_.main;
    services_.background([weak, read, usable, main, account] {
        const bool kept = !usable || usable();
        // A missing secret is cached as empty text, which also keeps later calls from reading it
        // again.
        std::string secret = read(account).value_or(std::string());
        main->async([weak, account, kept, secret = std::move(secret)] {
            auto self = weak.lock();
            if (!self) return;
            if (!kept) self->secrets.unavailable.set(true);
            // A `commitSecret` that finished during the read has already cached the newer text,
            // which this older result must not overwrite.
            if (!self->secrets.cache->count(account))
                self->secrets.cache.modify([&](auto& cache) { cache[account] = secret; });
            self->secretLoading_.erase(account);
        });
    });
}

void SettingsModel::deleteItem(const ActionItem& item) {
    if (item.kind.is<ActionKind::Builtin>()) return;
    if (item.isFiller()) {
        settings.modify([&](VelmoSettings& record) { std::erase(record.actionOrder, item.id); });
        return;
    }
    const auto* action = item.kind.get<ActionKind::Extension>();
    if (!action || !action->package) return;
    const ExtensionPackage& package = *action->package;
    const auto count = static_cast<std::int64_t>(package.allActions().size());
    const std::string message = L10n::f("extensions.removeConfirm", {package.name});
    // The count decides the wording: a package with 1 action gets the singular text, one with 3
    // gets the text that names the number.
    const std::string informative =
        count < 2 ? L10n::f("settings.actions.deleteInformativeOne", {package.name})
                  : L10n::f("settings.actions.deleteInformative", {package.name, count});
    // Without a confirmation service nothing is removed, as if the user had cancelled.
    if (!services_.confirmation ||
        !services_.confirmation->confirm(message, informative, L10n::t("common.cancel"),
                                         L10n::t("common.remove")))
        return;
    // The folder of the listed entry with the same identifier takes precedence, since that is the
    // path `listing.selected` is compared with. The package's own directory serves when no entry
    // matches.
    std::filesystem::path folder = package.directory;
    for (const auto& entry : listing.extensions.get()) {
        if (const auto* loaded = entry.package(); loaded && loaded->identifier == package.identifier) {
            folder = entry.directory;
            break;
        }
    }
    handlers.remove(folder);
    if (listing.selected.get() == folder) listing.selected.set(std::nullopt);
}

void SettingsModel::refreshLaunchAtLogin() {
    if (!services_.loginItem || !services_.main || !services_.background) return;
    std::weak_ptr<SettingsModel> weak = weak_from_this();
    auto loginItem = services_.loginItem;
    TaskQueue* main = services_.main;
    services_.background([weak, loginItem, main] {
        // Only `enabled` counts as on; an item that waits for approval or cannot be found shows
        // the switch as off.
        const bool enabled = loginItem->status() == LoginItemService::Status::enabled;
        main->async([weak, enabled] {
            if (auto self = weak.lock()) self->login.launchAtLogin.set(enabled);
        });
    });
}

void SettingsModel::changeLaunchAtLogin(bool on) {
    // The switch moves before the system is asked, and stays there if there is no login item
    // service.
    login.launchAtLogin.set(on);
    if (!services_.loginItem) return;
    auto& loginItem = *services_.loginItem;
    if (on == (loginItem.status() == LoginItemService::Status::enabled)) return;
    const auto failure = on ? loginItem.registerItem() : loginItem.unregisterItem();
    if (!failure) {
        login.error.set(std::nullopt);
        return;
    }
    login.error.set(L10n::f("settings.general.loginFailed", {*failure}));
    // The state is read again instead of assuming the opposite of `on`. If registering fails and
    // the status is `requiresApproval`, the switch goes back to off.
    login.launchAtLogin.set(loginItem.status() == LoginItemService::Status::enabled);
}

void SettingsModel::commitSecret(const std::string& account) {
    const auto draft = secrets.drafts->find(account);
    if (draft == secrets.drafts->end()) return;
    // The text is copied because the draft can change while the write runs; the copy is also what
    // the draft is compared with afterwards.
    const std::string text = draft->second;
    if (!services_.main || !services_.background || !services_.writeSecret) {
        secrets.errors.modify([&](auto& errors) { errors[account] = L10n::t("extensions.secretNotSaved"); });
        return;
    }
    std::weak_ptr<SettingsModel> weak = weak_from_this();
    auto write = services_.writeSecret;
    auto usable = services_.secretsUsable;
    TaskQueue* main = services_.main;
    services_.background([weak, write, usable, main, account, text] {
        const bool stored = write(account, text);
        // `usable` is asked only after a failed write. A refusal by a working vault leaves an
        // error for this account alone, while an unusable vault also sets `unavailable`.
        const bool kept = stored || !usable || usable();
        main->async([weak, account, text, stored, kept] {
            auto self = weak.lock();
            if (!self) return;
            if (!kept) self->secrets.unavailable.set(true);
            if (!stored) {
                self->secrets.errors.modify(
                    [&](auto& errors) { errors[account] = L10n::t("extensions.secretNotSaved"); });
                return;
            }
            if (self->secrets.errors->count(account))
                self->secrets.errors.modify([&](auto& errors) { errors.erase(account); });
            self->secrets.cache.modify([&](auto& cache) { cache[account] = text; });
            const auto typed = self->secrets.drafts->find(account);
            // With "abc" committed and "abcd" typed during the write, the cache receives "abc" and
            // the draft "abcd" stays for the next commit.
            if (typed != self->secrets.drafts->end() && typed->second == text)
                self->secrets.drafts.modify([&](auto& drafts) { drafts.erase(account); });
        });
    });
}

void SettingsModel::confirmRemoval() {
    const auto folder = listing.selected.get();
    const LoadedExtension* entry = selectedEntry();
    if (!folder || !entry) return;
    // The name is copied before the dialog opens, so `entry` is not needed afterwards. An entry
    // without a package goes by its folder name: "/x/Foo" is shown as "Foo".
    const std::string name = entry->package() ? entry->package()->name : entry->directory.filename().string();
    if (!services_.confirmation ||
        !services_.confirmation->confirm(L10n::f("extensions.removeConfirm", {name}),
                                         L10n::t("extensions.removeInformative"), L10n::t("common.cancel"),
                                         L10n::t("common.remove")))
        return;
    handlers.remove(*folder);
    listing.selected.set(std::nullopt);
}

// The switch has no default, so a compiler that checks enum switches can point out a page without
// a key. The last return covers values outside the enumerators.
std::string_view titleKey(SettingsPage page) {
    switch (page) {
    case SettingsPage::general:
        return "settings.tab.general";
    case SettingsPage::appearance:
        return "settings.tab.appearance";
    case SettingsPage::actions:
        return "settings.tab.actions";
    case SettingsPage::sense:
        return "settings.sense.section";
    case SettingsPage::extensions:
        return "settings.nav.installedExtensions";
    case SettingsPage::store:
        return "settings.tab.store";
    case SettingsPage::excluded:
        return "settings.tab.excludedApps";
    case SettingsPage::sync:
        return "settings.tab.sync";
    }
    return "settings.tab.general";
}

} // namespace velmo

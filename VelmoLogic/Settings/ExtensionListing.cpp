/*
 * Derives the texts, tags and states of extension rows from loaded entries, settings and store
 * data, and keeps no state of its own. `updatableIdentifiers` scans the store index once and
 * yields a set that `rowState` can look up for each row; the flags and submission `rowState`
 * gathers fit the arguments of `statusTag` and `helpText`. Store entries are matched to installed
 * extensions through `StoreStatuses::installedIdentifier`, because statuses are keyed by shortcode
 * and rows by package identifier. Only `moveSelection` writes to a model.
 */
#include "VelmoLogic/Settings/ExtensionListing.h"

#include "Base/Text.h"
#include "Locale/L10n.h"
#include "Maker/MadeExtensionIdentifier.h"
#include "Storefront/StoreModel.h"
#include "Storefront/StoreStatus.h"
#include "VelmoLogic/Settings/SettingsModel.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace velmo::ExtensionListing {

namespace {

// Higher wins; the two JavaScript kinds rank alike, so the first met stays.
int rank(const ExtensionActionKind& kind) {
    if (kind.is<ExtensionActionKind::Url>()) return 0;
    if (kind.is<ExtensionActionKind::KeyStrokes>()) return 1;
    if (kind.is<ExtensionActionKind::Service>()) return 2;
    if (kind.is<ExtensionActionKind::Shortcut>()) return 3;
    if (kind.is<ExtensionActionKind::ShellScript>()) return 4;
    if (kind.is<ExtensionActionKind::AppleScript>()) return 5;
    // Whatever is not tested above ends here with the top rank, a `NoOp` included, so callers must
    // drop those first, as `kindLabel` does.
    return 6;
}

std::string folderName(const LoadedExtension& entry) {
    return entry.directory.filename().string();
}

} // namespace

std::string title(const LoadedExtension& entry) {
    if (const auto* package = entry.package()) return package->name;
    return folderName(entry);
}

std::optional<std::string> kindLabel(const ExtensionPackage& package) {
    if (package.usesJavaScript) return std::string("JavaScript");
    // `best` points into this local list, so the list has to live until `displayName` has been
    // called.
    const std::vector<ExtensionAction> actions = package.allActions();
    const ExtensionActionKind* best = nullptr;
    for (const auto& action : actions) {
        if (action.kind.is<ExtensionActionKind::NoOp>()) continue;
        // The strict comparison keeps the earlier of two equals. Url (0), ShellScript (4),
        // KeyStrokes (1) in that order ends with ShellScript.
        if (!best || rank(action.kind) > rank(*best)) best = &action.kind;
    }
    if (!best) return std::nullopt;
    return best->displayName();
}

Subtitle subtitle(const LoadedExtension& entry) {
    const auto* package = entry.package();
    if (!package && entry.isSyncing) return {L10n::t("extensions.syncing"), Tint::none};
    // The error is read only after the package is known to be absent; a folder still syncing has
    // already returned its neutral note.
    if (!package) return {entry.result().error().description(), Tint::orange};
    // Line breaks turn into blanks before the trim, so those at either end go too:
    // "\nHello\nworld\n" becomes "Hello world". Trimming first would leave a blank at each end.
    const std::string oneLine = Text::replacingAll(package->description.value_or(std::string()), "\n", " ");
    std::string text = Text::trimmed(oneLine, Text::Whitespace::blanksAndTabs);
    if (text.empty()) text = " ";
    return {text, Tint::none};
}

std::optional<Tag> statusTag(const LoadedExtension& entry, bool paused, bool hasUpdate,
                             const StoreSubmissionRecord* submission) {
    // Without a package the other three arguments are ignored: the row shows the bare warning
    // symbol, or no tag while it syncs.
    if (!entry.package()) {
        if (entry.isSyncing) return std::nullopt;
        return Tag{"", "exclamationmark.triangle.fill", Tint::orange};
    }
    if (paused) return Tag{L10n::t("extensions.paused"), std::nullopt, Tint::orange};
    if (hasUpdate) return Tag{L10n::t("common.update"), "arrow.up.circle.fill", Tint::accent};
    if (!submission) return std::nullopt;
    switch (submission->status) {
    case StoreSubmissionRecord::ReviewStatus::pending:
        return Tag{L10n::t("extensions.submission.pending"), "clock", Tint::none};
    case StoreSubmissionRecord::ReviewStatus::published:
        return Tag{L10n::t("extensions.submission.published"), "checkmark.seal", Tint::green};
    // The short text is used even when the record carries a reason; `submissionTitle` is the one
    // that spells the reason out.
    case StoreSubmissionRecord::ReviewStatus::rejected:
        return Tag{L10n::t("extensions.submission.rejectedNoReason"), "xmark.octagon", Tint::orange};
    }
    return std::nullopt;
}

std::string submissionTitle(const StoreSubmissionRecord& record) {
    switch (record.status) {
    case StoreSubmissionRecord::ReviewStatus::pending:
        return L10n::t("extensions.submission.pending");
    case StoreSubmissionRecord::ReviewStatus::published:
        return L10n::t("extensions.submission.published");
    case StoreSubmissionRecord::ReviewStatus::rejected:
        if (record.reason) return L10n::f("extensions.submission.rejected", {*record.reason});
        return L10n::t("extensions.submission.rejectedNoReason");
    }
    // Reached only by a status value outside the three cases, which then has an empty title.
    return {};
}

// The words come from `submissionTitle`, so badge and tooltip agree; only symbol and tint are
// chosen here. A new status needs a case in both functions and in `statusTag`.
Tag submissionBadge(const StoreSubmissionRecord& record) {
    switch (record.status) {
    case StoreSubmissionRecord::ReviewStatus::pending:
        return {submissionTitle(record), "clock", Tint::none};
    case StoreSubmissionRecord::ReviewStatus::published:
        return {submissionTitle(record), "checkmark.seal", Tint::green};
    case StoreSubmissionRecord::ReviewStatus::rejected:
        return {submissionTitle(record), "xmark.octagon", Tint::orange};
    }
    return {};
}

std::string helpText(const std::string& title, const StoreSubmissionRecord* submission, bool hasUpdate) {
    std::vector<std::string> lines = {title};
    if (submission) lines.push_back(submissionTitle(*submission));
    if (hasUpdate) lines.push_back(L10n::t("common.update"));
    return Text::joined(lines, "\n");
}

std::set<std::string> updatableIdentifiers(const StoreModel& store) {
    std::set<std::string> identifiers;
    const auto& index = store.index.get();
    // Until the store has an index the set stays empty, and `rowState` given that set reports no
    // update.
    if (!index) return identifiers;
    const auto& statuses = store.statuses.get();
    for (const auto& entry : index->entries) {
        const auto status = statuses.find(entry.shortcode);
        if (status == statuses.end() || status->second != StoreStatus::updateAvailable) continue;
        // An entry that resolves to no installed identifier is skipped; two entries resolving to
        // the same one leave a single element.
        if (auto identifier =
                StoreStatuses::installedIdentifier(entry, store.installed.get(), store.records.get()))
            identifiers.insert(std::move(*identifier));
    }
    return identifiers;
}

StoreOrigin storeOrigin(const std::string& identifier, const StoreModel* store) {
    StoreOrigin result;
    const StoreEntry* match = nullptr;
    if (store && store->index.get()) {
        for (const auto& entry : store->index.get()->entries) {
            // The first entry that matches wins. An entry with no installed identifier compares
            // unequal here, since an empty optional never equals a string.
            if (entry.identifier == identifier ||
                StoreStatuses::installedIdentifier(entry, store->installed.get(), store->records.get()) ==
                    identifier) {
                match = &entry;
                break;
            }
        }
    }
    if (store) {
        const auto& records = store->records.get();
        if (const auto record = records.find(identifier); record != records.end()) {
            std::vector<std::string> pieces;
            std::string piece;
            for (const char c : record->second.fileID + "@") {
                if (c != '@') {
                    piece += c;
                } else if (!piece.empty()) {
                    pieces.push_back(std::move(piece));
                    // A moved-from string has unspecified contents, so it is cleared before the
                    // next piece is collected.
                    piece.clear();
                }
            }
            if (!pieces.empty()) result.version = pieces.back();
        }
    }
    // A store match takes precedence over the identifier's prefix. With a null store there is no
    // match, so the prefix can still supply an origin while the version stays empty.
    if (match) {
        result.origin =
            match->isDurAdor() ? L10n::t("store.duradorBadgeShort") : L10n::t("settings.tab.store");
    } else if (identifier.starts_with(MadeExtensionIdentifier::prefix)) {
        result.origin = "ChatGPT";
    }
    return result;
}

RowState rowState(const SettingsModel& model, const LoadedExtension& entry,
                  const std::set<std::string>& updatable) {
    RowState state;
    // Set before the package check, because a folder that failed to load can be selected too; the
    // states below need a package identifier.
    state.selected = model.listing.selected.get() == entry.directory;
    const auto* package = entry.package();
    if (!package) return state;
    state.paused = model.listing.paused->count(package->identifier) != 0;
    state.hasUpdate = updatable.count(package->identifier) != 0;
    if (const auto found = model.listing.submissions->find(package->identifier);
        found != model.listing.submissions->end())
        state.submission = found->second;
    return state;
}

bool moveSelection(SettingsModel& model, int delta) {
    const auto& entries = model.listing.extensions.get();
    const auto count = static_cast<std::ptrdiff_t>(entries.size());
    if (count == 0) return false;
    // The starting value serves a missing selection or one whose folder is no longer listed: with
    // three rows, -1 picks index 2 and +1 picks index 0.
    std::ptrdiff_t next = delta < 1 ? count - 1 : 0;
    const auto& selected = model.listing.selected.get();
    for (std::ptrdiff_t index = 0; selected && index < count; ++index) {
        if (entries[static_cast<std::size_t>(index)].directory == *selected) {
            // With three rows, +1 from index 2 stays at 2 and -1 from 0 stays at 0. The result is
            // still true then, as false is kept for the empty list.
            next = std::clamp<std::ptrdiff_t>(index + delta, 0, count - 1);
            break;
        }
    }
    model.listing.selected.set(entries[static_cast<std::size_t>(next)].directory);
    return true;
}

} // namespace velmo::ExtensionListing

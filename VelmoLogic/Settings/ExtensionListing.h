#pragma once

// What the installed extensions page shows of each extension folder, decided apart from any
// widget: the row's title, subtitle, kind and status tags and tooltip, the submission badge's
// text, the store version and origin of the detail pane, the set of extensions the store can
// update, and the arrow keys' move of the selection. The views only draw these.
//
// Thread contract: main thread only (the store model and the settings model live there).

#include "Extension/ExtensionPackage.h"
#include "Library/LoadedExtension.h"
#include "Maker/StoreSubmission.h"

#include <optional>
#include <set>
#include <string>

namespace velmo {

class SettingsModel;
class StoreModel;

namespace ExtensionListing {

// The colour of a tag or a line: the neutral colours, or one of the tints.
enum class Tint { none, orange, green, accent };

// A capsule tag: its words (shown unchanged, may be empty), an optional symbol before them, a tint.
struct Tag {
    std::string text;
    std::optional<std::string> symbol;
    Tint tint = Tint::none;
    friend bool operator==(const Tag&, const Tag&) = default;
};

// The extension's name, or the folder's name when it did not load.
std::string title(const LoadedExtension& entry);

// "JavaScript" for a package that uses it; else the display name of the highest-ranking kind among
// its actions (none that do nothing count); nothing without such an action.
std::optional<std::string> kindLabel(const ExtensionPackage& package);

// The row's one-line subtitle: the syncing note, the load error (orange) or the description on one
// line (a single blank when that is empty).
struct Subtitle {
    std::string text;
    Tint tint = Tint::none;
    friend bool operator==(const Subtitle&, const Subtitle&) = default;
};
Subtitle subtitle(const LoadedExtension& entry);

// The most important status of a row, by order: load failure, paused, update, submission.
std::optional<Tag> statusTag(const LoadedExtension& entry, bool paused, bool hasUpdate,
                             const StoreSubmissionRecord* submission);

// The submission's text (a rejection with its reason when there is one), symbol and colour.
std::string submissionTitle(const StoreSubmissionRecord& record);
Tag submissionBadge(const StoreSubmissionRecord& record);

// The row's tooltip: the title, the submission's text, the update line.
std::string helpText(const std::string& title, const StoreSubmissionRecord* submission, bool hasUpdate);

// The identifiers of the installed extensions whose store entry offers an update.
std::set<std::string> updatableIdentifiers(const StoreModel& store);

// The store version ("1.2" of "shortcode@1.2") and origin of an installed extension.
struct StoreOrigin {
    std::optional<std::string> version;
    std::optional<std::string> origin;
    friend bool operator==(const StoreOrigin&, const StoreOrigin&) = default;
};
StoreOrigin storeOrigin(const std::string& identifier, const StoreModel* store);

// What a row shows beyond its entry, as the page decides it; a folder that failed to load has no
// paused, update or submission state.
struct RowState {
    bool selected = false;
    bool paused = false;
    bool hasUpdate = false;
    std::optional<StoreSubmissionRecord> submission;
};
RowState rowState(const SettingsModel& model, const LoadedExtension& entry,
                  const std::set<std::string>& updatable);

// The arrow keys (delta -1 up, +1 down): moves `selectedExtension` along the list, clamped at
// both ends; without a listed selection up picks the last row and down the first. False (nothing
// changes) for an empty list.
bool moveSelection(SettingsModel& model, int delta);

} // namespace ExtensionListing

} // namespace velmo

/*
 * Each read goes through readFile, which tells a missing file from one that could not be read and
 * keeps the unreadable flag in step. Loading then decodes the bytes in two steps, JSON and then
 * record, and a failure in either sends the file to setAside or back to the caller as Failed.
 * Saving first consults the flags those paths left behind, so a read must have run for its
 * refusals to take effect. After a successful write it records a stamp that isOwnWrite later
 * compares with the file.
 */
#include "Settings/SettingsStore.h"

#include "Base/JSON.h"
#include "Locale/L10n.h"
#include "Settings/VelmoPaths.h"
#include "Sync/CloudFiles.h"

#include <cerrno>
#include <system_error>

namespace velmo {

namespace {

constexpr std::string_view corruptPrefix = "settings.corrupt-";

} // namespace

std::string SettingsStore::Failed::message() const {
    return L10n::f(key, args);
}

// Copying a store copies the two shared pointers, so a refusal or stamp set through one copy holds
// for the others. The three hooks are copied as plain members: replacing one on a copy leaves the
// rest unchanged.
SettingsStore::SettingsStore(std::filesystem::path url, const Time::Clock& clock)
    : pendingCheck(defaultPendingCheck),
      requestDownload([](const std::filesystem::path& file) { CloudFiles::requestDownload(file); }),
      setAsideFile(defaultSetAsideFile), url_(std::move(url)), clock_(&clock),
      flags_(std::make_shared<Flags>()), stamp_(std::make_shared<SaveStamp>()) {}

std::filesystem::path SettingsStore::defaultURL() {
    return VelmoPaths::settingsURL(VelmoPaths::defaultDataRoot());
}

bool SettingsStore::defaultPendingCheck(const std::filesystem::path& url) {
    // Linux has no dataless-file flag; the placeholder beside the file is the only sign.
    std::error_code error;
    // For "settings.json" this looks for ".settings.json.icloud" in the same folder.
    auto placeholder = url.parent_path() / ("." + url.filename().string() + ".icloud");
    // symlink_status does not follow links, so even a dangling link counts as a placeholder. If
    // the status cannot be read, the answer is false rather than an exception.
    return std::filesystem::exists(std::filesystem::symlink_status(placeholder, error));
}

std::string SettingsStore::encode(const VelmoSettings& settings) {
    return JSON::write(settings.toJSON(), {.pretty = true, .sortedKeys = true, .escapeSlashes = true});
}

Expected<std::optional<std::string>, FileError> SettingsStore::readFile() {
    auto bytes = Files::readAll(url_);
    if (bytes) {
        flags_->unreadable = false;
        return std::optional<std::string>(std::move(*bytes));
    }
    // Only a missing file means "no settings yet"; anything else may be the user's file that we
    // merely failed to read this time, and writing defaults over it would lose it.
    if (bytes.error().code == ENOENT) {
        // With no file there is nothing to lose, so an earlier read failure stops blocking saves
        // and the next save may create the file.
        flags_->unreadable = false;
        return std::optional<std::string>();
    }
    flags_->unreadable = true;
    return unexpected(bytes.error());
}

void SettingsStore::setAside() {
    const std::string stamp = Time::localStamp(clock_->now(), "yyyyMMdd-HHmmss");
    const auto folder = url_.parent_path();
    std::filesystem::path candidate = folder / (std::string(corruptPrefix) + stamp + ".json");
    std::error_code error;
    // A name already taken gets a counter: first the bare stamp, then "-1", "-2" and so on, so two
    // corrupt files within one second do not share a name. A dangling link also counts as taken.
    for (int counter = 1; std::filesystem::exists(std::filesystem::symlink_status(candidate, error));
         ++counter) {
        candidate = folder / (std::string(corruptPrefix) + stamp + "-" + std::to_string(counter) + ".json");
    }
    // Success does not clear a corrupt flag set by an earlier failure.
    if (setAsideFile(url_, candidate)) return;
    flags_->corrupt = true;
}

bool SettingsStore::defaultSetAsideFile(const std::filesystem::path& file,
                                        const std::filesystem::path& aside) {
    if (Files::moveItem(file, aside)) return true;
    std::error_code error;
    // After a copy the original stays in place, and a later save may replace it because its
    // content is kept under the new name. With copy_options::none an existing target is an error,
    // so the result is false instead of an overwrite.
    return std::filesystem::copy_file(file, aside, std::filesystem::copy_options::none, error);
}

VelmoSettings SettingsStore::load() {
    auto bytes = readFile();
    // The first test is a failed read, the second a missing file. Neither reaches setAside, which
    // is only for bytes that were read but do not decode.
    if (!bytes || !*bytes) return VelmoSettings();
    if (auto json = JSON::read(**bytes)) {
        if (auto settings = VelmoSettings::fromJSON(*json)) return std::move(*settings);
    }
    setAside();
    return VelmoSettings();
}

SettingsStore::LoadResult SettingsStore::loadRequestingDownload() {
    // The check comes before any read: a placeholder means the real file is absent here, and load
    // would take that for "no settings yet".
    if (pendingCheck(url_)) {
        requestDownload(url_);
        return {VelmoSettings(), true};
    }
    return {load(), false};
}

SettingsStore::ExternalLoad SettingsStore::loadExternal() {
    if (pendingCheck(url_)) {
        requestDownload(url_);
        return Pending{};
    }
    auto bytes = readFile();
    // Unlike load, a missing file is a failure here, so the caller does not take defaults for a
    // change made elsewhere. The readFile call still updates the unreadable flag and so affects
    // later saves.
    if (!bytes || !*bytes) return Failed{"error.settings.readFailed", {}};
    auto json = JSON::read(**bytes);
    if (!json) return Failed{"error.settings.parseFailed", {json.error().description}, true};
    auto settings = VelmoSettings::fromJSON(*json);
    if (!settings) return Failed{"error.settings.parseFailed", {settings.error().description}, true};
    return Loaded{std::move(*settings)};
}

void SettingsStore::setAsideUndecodable() {
    setAside();
}

Expected<void, SettingsSaveError> SettingsStore::save(const VelmoSettings& settings) {
    // The refusals come before the folder is made or anything is written, so a refused save leaves
    // the disk and the stamp as they were.
    if (flags_->corrupt) return unexpected(SettingsSaveError(SettingsStoreError::corruptOriginalPreserved));
    if (flags_->unreadable) return unexpected(SettingsSaveError(SettingsStoreError::unreadableOriginal));
    if (pendingCheck(url_)) return unexpected(SettingsSaveError(SettingsStoreError::pendingCloudDownload));
    if (auto made = VelmoPaths::ensureDirectory(url_.parent_path()); !made) {
        return unexpected(SettingsSaveError(made.error()));
    }
    std::string bytes = encode(settings);
    if (auto written = Files::writeAtomically(url_, bytes); !written) {
        return unexpected(SettingsSaveError(written.error()));
    }
    // The time can only be taken once the new file is in place. If it cannot be read, the date is
    // empty and isOwnWrite answers false until another save succeeds.
    auto modified = Files::modificationTime(url_);
    MutexLock guard(stamp_->lock);
    stamp_->date = modified ? std::optional<std::int64_t>(*modified) : std::nullopt;
    stamp_->bytes = std::move(bytes);
    return {};
}

bool SettingsStore::isOwnWrite() const {
    std::optional<std::int64_t> date;
    // Both parts are copied under one lock so they belong to the same save; the file is then
    // examined without holding it.
    std::optional<std::string> bytes;
    {
        MutexLock guard(stamp_->lock);
        date = stamp_->date;
        bytes = stamp_->bytes;
    }
    if (!date) return false;
    auto modified = Files::modificationTime(url_);
    if (modified && *modified == *date) return true;
    // A different time alone does not prove a foreign change, since a file can be touched or
    // replaced with the same content. The bytes decide, but a file still pending download is not
    // read.
    if (!bytes || pendingCheck(url_)) return false;
    auto current = Files::readAll(url_);
    return current && *current == *bytes;
}

std::optional<std::int64_t> SettingsStore::lastSavedModificationDate() const {
    MutexLock guard(stamp_->lock);
    return stamp_->date;
}

} // namespace velmo

// Clearing up after the installer: commits a process did not finish, extensions the user removes
// and staging folders nobody came back for.

#include "Base/Regex.h"
#include "Base/Text.h"
#include "Base/VelmoLog.h"
#include "Library/ExtensionLibrary.h"
#include "Library/PlatformError.h"
#include "Locale/Localizer.h"
#include "Settings/OptionResolver.h"
#include "Settings/SecretAccounts.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace velmo {

namespace fs = std::filesystem;

namespace {

// A commit or backup folder name taken apart.
struct Leftover {
    // Milliseconds and host are set together or not at all, because the pattern holds both in one
    // optional group; isStale depends on that pairing.
    std::optional<std::int64_t> epochMs;
    std::optional<std::string> host;
    std::string id; // upper case
    // The installed folder's name before it was moved aside, taken from behind "--". Set for
    // backups alone, and absent when the name carries no such part.
    std::optional<std::string> folder;
};

enum class LeftoverKind { backup, commit };

constexpr std::string_view uuidPattern =
    "[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}";

// Group 1 is the time, 2 the host, 3 the operation and 4, for backups alone, the earlier folder
// name. In ".zub-backup-1700000000000-HOST-OP--Foo.zozuvidozi" group 4 is "Foo.zozuvidozi". The
// time and host may be missing, which leaves the operation directly behind the prefix. The
// prefixes and the order must stay in step with the names that commit builds.
const Regex& leftoverRegex(LeftoverKind kind) {
    static const auto make = [](std::string_view prefix, std::string_view tail) {
        std::string pattern = "^\\." + std::string(prefix) + "-(?:(\\d{1,16})-(" + std::string(uuidPattern) +
                              ")-)?(" + std::string(uuidPattern) + ")" + std::string(tail) + "$";
        RegexOptions options;
        // A folder name may contain a line break; without this option "(.*)" would stop there and
        // the backup would count as unreadable.
        options.dotMatchesLineSeparators = true;
        return *Regex::make(pattern, options);
    };
    static const Regex backup = make("zub-backup", "(?:--(.*)|\\.zozuvidozi)?");
    static const Regex commit = make("zub-commit", "(?:\\.zozuvidozi)?");
    return kind == LeftoverKind::backup ? backup : commit;
}

std::optional<Leftover> parseLeftover(const std::string& name, LeftoverKind kind) {
    auto match = leftoverRegex(kind).firstMatch(name);
    if (!match || !match->texts[3]) return std::nullopt;
    Leftover leftover;
    // isStale looks this spelling up in the in-flight set, so the set has to hold identifiers in
    // the same letter case.
    leftover.id = Text::asciiUppercased(*match->texts[3]);
    // At most 16 digits match, so the largest value, 9999999999999999, fits in 64 bits and stoll
    // cannot throw.
    if (match->texts[1]) leftover.epochMs = std::stoll(*match->texts[1]);
    if (match->texts[2]) leftover.host = *match->texts[2];
    if (kind == LeftoverKind::backup && match->texts.size() > 4 && match->texts[4])
        leftover.folder = *match->texts[4];
    return leftover;
}

std::int64_t nanosecondsSince1970(Time::SystemTime time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

// Seconds as whole nanoseconds, clamped so that a huge age cannot overflow the comparison.
std::int64_t ageNanoseconds(double seconds) {
    // Written as a negation so that NaN gives 0 as well, like zero and negative ages.
    if (!(seconds > 0)) return 0;
    // 9.0e9 seconds are 9.0e18 nanoseconds, close to the 64-bit limit of about 9.22e18. Half the
    // limit still means hundreds of years and leaves room for the subtractions made with it.
    if (seconds >= 9.0e9) return std::numeric_limits<std::int64_t>::max() / 2;
    return static_cast<std::int64_t>(std::llround(seconds * 1e9));
}

} // namespace

// Works from one listing of the root in two passes: backups are deleted or moved back, then
// unfinished commit folders are deleted. The returned lines are messages about what was done or
// left alone; they are empty when the root is pending or cannot be listed.
std::vector<std::string> ExtensionLibrary::recoverLeftovers(double olderThanSeconds,
                                                            Time::SystemTime now) const {
    std::vector<std::string> lines;
    if (isRootPending(true)) return lines;
    auto listed = Files::contents(root_);
    if (!listed) return lines;

    const std::int64_t nowNs = nanosecondsSince1970(now);
    const std::int64_t ageNs = ageNanoseconds(olderThanSeconds);
    // This host's leftovers are stale as soon as their operation is not in flight, whatever their
    // age. Those of another host are judged by the time in the name: stamped 100 seconds ago with
    // a limit of 60, one is stale. Names without time and host fall back on the modification time,
    // and an unreadable one counts as stale.
    auto isStale = [&](const Leftover& leftover, const fs::path& item) {
        if (leftover.epochMs && leftover.host) {
            if (Text::asciiLowercased(*leftover.host) != Text::asciiLowercased(hostID_)) {
                // Whole milliseconds are far from the edges of 64-bit nanoseconds for real stamps;
                // a stamp beyond them is simply never stale.
                if (*leftover.epochMs > std::numeric_limits<std::int64_t>::max() / 1'000'000) return false;
                return nowNs - *leftover.epochMs * 1'000'000 >= ageNs;
            }
            return !inFlightSet().contains(leftover.id);
        }
        auto modified = Files::modificationTime(item);
        return !modified || nowNs - *modified >= ageNs;
    };

    // An installed folder that is unreadable because parts are still pending hides its identifier.
    // Any backup might belong to it, so this one flag holds back every stale backup in this run.
    bool installedPending = false;
    std::map<std::string, fs::path> installedIndex;
    for (const auto& [folder, package] : installedPackages()) {
        if (!package) {
            if (!pendingIn(folder).empty()) installedPending = true;
            continue;
        }
        installedIndex.emplace(package->identifier, folder);
    }
    const auto languages = Localizer::shared().extensionLanguages();

    for (const fs::path& item : *listed) {
        const std::string name = item.filename().string();
        if (!name.starts_with(".zub-backup-")) continue;
        auto leftover = parseLeftover(name, LeftoverKind::backup);
        if (!leftover) {
            lines.push_back("이름을 해석할 수 없는 잔여물은 건드리지 않습니다: " + name);
            continue;
        }
        if (!isStale(*leftover, item)) continue;
        auto pending = pendingIn(item);
        // Downloads are requested for the backup's own pending files; the backup stays under its
        // hidden name until a later run can read it.
        if (installedPending || cloudCheck(item) || !pending.empty()) {
            for (const fs::path& wanted : pending)
                requestDownload(wanted);
            lines.push_back("iCloud에서 아직 내려받지 못해 백업을 그대로 둡니다(다음 실행에 다시 시도): " +
                            name);
            continue;
        }
        // An unreadable backup may be the last copy of an extension, so it is kept rather than
        // deleted.
        auto package = readPackage(item, languages, false);
        if (!package) {
            lines.push_back("백업을 읽지 못해 그대로 둡니다(다음 실행에 다시 시도): " + name);
            continue;
        }
        // With the identifier installed the backup is superseded and can go. Otherwise the final
        // move did not happen, and the backup is what the user had.
        if (installedIndex.contains(package->identifier)) {
            std::error_code error;
            fs::remove_all(item, error);
            if (error) {
                lines.push_back("남은 백업을 지우지 못했습니다(" + name + "): " + error.message());
            } else {
                lines.push_back("설치가 끝난 뒤 남은 백업을 지웠습니다: " + package->identifier);
            }
            continue;
        }
        // "Foo.zozuvidozi" comes back as "Foo.zozuvidozi", or as "Foo-2.zozuvidozi" when that name
        // is taken. A missing, empty or dot-led name gives way to the package identifier, so the
        // restored folder is not hidden.
        std::string base = leftover->folder.value_or("");
        if (hasPackageExtension(base)) base.resize(base.size() - packageExtension.size());
        base = !base.empty() && !base.starts_with('.') ? folderName(base) : std::string();
        if (base.empty()) base = folderName(package->identifier);
        const fs::path destination = freeName(root_, base);
        if (auto restored = Files::moveItem(item, destination); restored) {
            lines.push_back("중단된 설치에서 기존 확장을 되살렸습니다: " + destination.filename().string());
        } else {
            lines.push_back("백업을 되살리지 못했습니다(" + name + "): " + restored.error().description);
        }
    }

    // A commit folder holds the new package alone, while the replaced ones sit in backups, so
    // deleting it loses no installed extension.
    for (const fs::path& item : *listed) {
        const std::string name = item.filename().string();
        if (!name.starts_with(".zub-commit-")) continue;
        auto leftover = parseLeftover(name, LeftoverKind::commit);
        if (!leftover) {
            lines.push_back("이름을 해석할 수 없는 잔여물은 건드리지 않습니다: " + name);
            continue;
        }
        if (!isStale(*leftover, item)) continue;
        std::error_code error;
        fs::remove_all(item, error);
        if (error) {
            lines.push_back("끝나지 않은 설치 임시 폴더를 지우지 못했습니다(" + name +
                            "): " + error.message());
        } else {
            lines.push_back("끝나지 않은 설치 임시 폴더를 지웠습니다");
        }
    }
    return lines;
}

// Deletes the folder but leaves the keychain untouched: the result names the secret accounts and
// their prefix for the caller.
Expected<RemovedExtension, ExtensionLoadError> ExtensionLibrary::remove(const fs::path& folder) const {
    const std::string name = folder.filename().string();
    // Compared without a trailing separator, which a root may be given with.
    auto standardized = [](const fs::path& path) {
        // "/a/b/" has no file name after normalizing and becomes "/a/b". The comparison is purely
        // lexical and does not resolve links.
        fs::path normal = path.lexically_normal();
        return normal.has_filename() ? normal : normal.parent_path();
    };
    // Guards the recursive delete below: the folder must be a direct child of the root and carry
    // the package extension.
    if (!hasPackageExtension(name) || standardized(folder.parent_path()) != standardized(root_))
        return unexpected(ExtensionLoadError::invalid("error.install.deleteOutside"));
    if (isRootPending(true) || !pendingIn(folder).empty()) {
        requestDownload(folder);
        return unexpected(ExtensionLoadError::invalid("sync.extensionStillDownloading"));
    }
    RemovedExtension removed;
    // Has to happen before the delete, since the option list is gone afterwards. A package that
    // cannot be read can still be removed; its folder name without the extension then stands in
    // for the identifier, and the account list stays empty.
    if (auto package = readPackage(folder, Localizer::shared().extensionLanguages(), false)) {
        removed.identifier = package->identifier;
        for (const ExtensionOption& option : package->options) {
            if (option.kind == ExtensionOption::Kind::secret)
                removed.secretKeychainAccounts.push_back(
                    OptionResolver::keychainAccount(removed.identifier, option.identifier));
        }
    } else {
        removed.identifier = name.substr(0, name.size() - packageExtension.size());
    }
    // The closing "/" keeps the prefix for "abc" from also matching accounts of "abcd".
    removed.secretAccountPrefix =
        std::string(SecretAccounts::prefix) + SecretAccounts::escape(removed.identifier) + "/";
    std::error_code error;
    fs::remove_all(folder, error);
    if (error) {
        log->write("확장 폴더를 지우지 못했습니다(" + name + "): " + error.message(), "Extensions");
        return unexpected(LibraryErrors::platform(error, folder));
    }
    return removed;
}

void ExtensionLibrary::cleanupStaleStaging(const fs::path& folder, double olderThanSeconds,
                                           Time::SystemTime now, VelmoLog* log) {
    auto listed = Files::contents(folder);
    if (!listed) return;
    const std::int64_t cutOff = nanosecondsSince1970(now) - ageNanoseconds(olderThanSeconds);
    for (const fs::path& item : *listed) {
        const std::string name = item.filename().string();
        if (!name.starts_with(".zub-install-") && !name.starts_with(".zub-store-")) continue;
        auto modified = Files::modificationTime(item);
        // An item exactly at the cut-off stays: with now at 1000 s and an age of 600 s, one
        // changed at 400 s is kept and one at 399 s goes. An unreadable time counts as old.
        if (modified && *modified >= cutOff) continue;
        std::error_code error;
        fs::remove_all(item, error);
        if (error) {
            (log ? *log : VelmoLog::shared())
                .write("오래된 설치 임시 폴더를 지우지 못했습니다(" + name + "): " + error.message(),
                       "Extensions");
        }
    }
}

} // namespace velmo

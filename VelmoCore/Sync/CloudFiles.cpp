#include "Sync/CloudFiles.h"

#include "Base/Mutex.h"
#include "Base/Regex.h"
#include "Base/Text.h"

#include <algorithm>
#include <set>

namespace velmo {

namespace CloudFiles {
namespace {

constexpr std::string_view placeholderSuffix = ".icloud";

// Linux has no client for the cloud drive: unless the application put a drive in place, every request is
// refused and the refusal logged.
class UnavailableCloudDrive : public Platform::CloudDrive {
public:
    std::optional<std::string> startDownloading(const std::filesystem::path&) override {
        return std::string("iCloud Drive is not available");
    }
};

// Conflict names already logged, for the life of the process; guarded by lock.
struct LoggedConflicts {
    Mutex lock;
    std::set<std::string, std::less<>> names GUARDED_BY(lock);
};

LoggedConflicts& loggedConflicts() {
    static LoggedConflicts set;
    return set;
}

const Regex& conflictPattern() {
    static const Regex pattern = *Regex::make(R"(\A(.+) \d+(\.[A-Za-z0-9]+)?\z)");
    return pattern;
}

} // namespace

std::optional<std::string> placeholderTarget(std::string_view name) {
    if (name.empty() || name.front() != '.') return std::nullopt;
    if (name.size() < placeholderSuffix.size() ||
        name.substr(name.size() - placeholderSuffix.size()) != placeholderSuffix)
        return std::nullopt;
    std::string_view rest = name.substr(1);
    std::string_view target = rest.size() < placeholderSuffix.size()
                                  ? std::string_view()
                                  : rest.substr(0, rest.size() - placeholderSuffix.size());
    if (target.empty() || target == ".") return std::nullopt;
    return std::string(target);
}

bool isDataless(const std::filesystem::path& item) {
    // Linux file systems have no dataless mark: only a test's own answer can say yes.
    auto test = datalessTest().get();
    return test ? test(item) : false;
}

ProcessWide<DatalessTest>& datalessTest() {
    static ProcessWide<DatalessTest> box;
    return box;
}

bool isPending(const std::filesystem::path& item) {
    return placeholderTarget(item.filename().string()).has_value() || isDataless(item);
}

std::vector<std::filesystem::path> pendingItems(const std::filesystem::path& folder,
                                                const DatalessTest& isDataless) {
    namespace fs = std::filesystem;
    if (isDataless(folder)) return {folder};
    std::vector<fs::path> pending;
    std::error_code error;
    // Folders that cannot be opened are passed over (skip_permission_denied); the walk goes on.
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
    if (error) return pending;
    for (auto end = fs::recursive_directory_iterator(); walk != end; walk.increment(error)) {
        if (error) break;
        const fs::path item = walk->path();
        if (placeholderTarget(item.filename().string())) {
            pending.push_back(item);
        } else if (isDataless(item)) {
            pending.push_back(item);
            walk.disable_recursion_pending();
        }
    }
    return pending;
}

std::optional<std::string> conflictOriginal(std::string_view name) {
    // ASCII names without line breaks, nearly all names, are matched by hand. The expression's
    // greedy "(.+)" takes the last blank after which the rest matches, and in ASCII "\\d" is 0-9
    // and "." anything but the line breaks 0x0A-0x0D; anything else goes to the expression.
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x80 && (byte < 0x0A || byte > 0x0D);
    });
    if (!plain) {
        auto match = conflictPattern().firstMatch(name);
        if (!match || !match->texts[1]) return std::nullopt;
        return *match->texts[1] + match->texts[2].value_or("");
    }
    for (std::size_t blank = name.rfind(' '); blank != std::string_view::npos && blank > 0;
         blank = name.rfind(' ', blank - 1)) {
        std::size_t at = blank + 1;
        while (at < name.size() && Text::isASCIIDigit(name[at]))
            ++at;
        if (at == blank + 1) continue;
        const std::string_view extension = name.substr(at);
        const bool extensionMatches =
            extension.empty() || (extension.size() > 1 && extension.front() == '.' &&
                                  std::all_of(extension.begin() + 1, extension.end(), [](char c) {
                                      return Text::isASCIILetter(c) || Text::isASCIIDigit(c);
                                  }));
        if (extensionMatches) return std::string(name.substr(0, blank)) + std::string(extension);
    }
    return std::nullopt;
}

void logConflictOnce(std::string_view name, VelmoLog& log) {
    bool inserted = false;
    {
        auto& logged = loggedConflicts();
        MutexLock guard(logged.lock);
        inserted = logged.names.emplace(name).second;
    }
    if (inserted) log.write("iCloud 충돌 사본을 무시합니다: " + std::string(name), "iCloud");
}

void requestDownload(const std::filesystem::path& item, Platform::CloudDrive& drive, VelmoLog& log) {
    std::filesystem::path wanted = item;
    if (auto target = placeholderTarget(item.filename().string())) wanted = item.parent_path() / *target;
    if (auto failure = drive.startDownloading(wanted)) {
        log.write("iCloud 다운로드 요청 실패: " + *failure, "iCloud");
    }
}

void requestDownload(const std::filesystem::path& item) {
    static UnavailableCloudDrive unavailable;
    auto drive = cloudDrive().get();
    requestDownload(item, drive ? *drive : unavailable);
}

ProcessWide<std::shared_ptr<Platform::CloudDrive>>& cloudDrive() {
    static ProcessWide<std::shared_ptr<Platform::CloudDrive>> box;
    return box;
}

} // namespace CloudFiles

} // namespace velmo

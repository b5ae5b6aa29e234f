// A package folder in any of its three forms: a static configuration file, a "Config.js" or
// "Config.ts" script with its header (and perhaps a static file beside it), or a one-file snippet.

#include "Base/Files.h"
#include "Base/Text.h"
#include "Extension/ConfigLoader.h"
#include "Extension/ConfigParser.h"
#include "Extension/ConfigReadings.h"
#include "Extension/JSHost.h"
#include "Extension/PackagePath.h"
#include "Extension/SnippetParser.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmo {

namespace ConfigLoader {

using namespace ConfigReadings;

namespace {

FileError fileError(int code, const std::filesystem::path& file, std::string description = {}) {
    return {code, description.empty() ? std::string(std::strerror(code)) : std::move(description), file};
}

// The names in a package folder, sorted.
struct FolderListing {
    std::vector<std::string> names;
    bool complete = false; // false when the folder could not be listed to its end
};

// The package folder, opened once for the whole load: the names in it are looked up and opened
// relative to the open folder, so the folder's own path is walked once instead of once per file.
class OpenFolder {
public:
    explicit OpenFolder(const std::filesystem::path& directory)
        : directory_(directory), descriptor_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~OpenFolder() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    const std::filesystem::path& path() const { return directory_; }

    // Something is there under the name, links followed (a link that leads nowhere is nothing).
    bool has(const std::string& name) const {
        struct ::stat status {};
        return isListed(name) && ::fstatat(descriptor_, name.c_str(), &status, 0) == 0;
    }

    // The names of the entries, hidden ones included, in ascending byte order (for UTF-8 names
    // code-point order); empty when the folder cannot be listed. Listed once per load: a folder is
    // asked for several names, and most of them are not there.
    const std::vector<std::string>& names() const {
        if (!listing_) list();
        return listing_->names;
    }

    // The file read as `read` reads it, or nothing when `has` would say nothing is there: opened
    // straight away, so a file that is there costs no separate look-up.
    std::optional<Expected<std::string, FileError>> readIfPresent(const std::string& name) const {
        if (!isListed(name)) return std::nullopt;
        int descriptor = ::openat(descriptor_, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
        if (descriptor < 0) {
            // Without link following, a missing name is plainly missing; any other failure (a link,
            // no permission) is judged as before.
            if (errno == ENOENT || !has(name)) return std::nullopt;
            return read(name);
        }
        auto bytes = readOpenFile(descriptor, name);
        ::close(descriptor);
        return bytes;
    }

    // Reads one configuration file of the package. The file must really lie inside the package (a
    // link leading out of it is refused, so a package cannot make us read the user's other files),
    // be a regular file (a pipe would block the reader) and stay below maxConfigFileBytes. Only a
    // file that is a link needs its resolved location checked: the folder itself is the package.
    Expected<std::string, FileError> read(const std::string& name) const {
        if (descriptor_ < 0) return unexpected(fileError(ENOENT, directory_ / name));
        int descriptor = ::openat(descriptor_, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
        if (descriptor < 0 && errno == ELOOP) {
            if (!PackagePath::staysInside(directory_ / name, directory_)) {
                return unexpected(
                    fileError(EACCES, directory_ / name, "The file lies outside the extension folder."));
            }
            descriptor = ::openat(descriptor_, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        }
        if (descriptor < 0) {
            const int code = errno;
            return unexpected(fileError(code, directory_ / name));
        }
        auto bytes = readOpenFile(descriptor, name);
        ::close(descriptor);
        return bytes;
    }

    // A file the reader takes whole as text: UTF-8 only.
    std::optional<std::string> readText(const std::string& name) const {
        auto bytes = read(name);
        if (!bytes || !Text::isValidUTF8(*bytes)) return std::nullopt;
        return std::move(*bytes);
    }

private:
    // A name the whole listing lacks is not there; without a whole listing only the file system
    // can say.
    bool isListed(const std::string& name) const {
        if (descriptor_ < 0) return false;
        const std::vector<std::string>& all = names();
        return !listing_->complete || std::binary_search(all.begin(), all.end(), name);
    }

    // Reads the entries straight from the open folder: nothing else reads its position, and the
    // directory stream functions would duplicate and rewind the descriptor first.
    void list() const {
        listing_.emplace();
        if (descriptor_ >= 0) listing_->complete = readEntries(listing_->names);
        std::sort(listing_->names.begin(), listing_->names.end());
    }

    bool readEntries(std::vector<std::string>& names) const {
        alignas(8) std::array<char, 8192> buffer;
        while (true) {
            ssize_t count = ::getdents64(descriptor_, buffer.data(), buffer.size());
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) return count == 0;
            for (std::size_t at = 0; at < static_cast<std::size_t>(count);) {
                unsigned short length = 0;
                std::memcpy(&length, buffer.data() + at + offsetof(struct ::dirent64, d_reclen),
                            sizeof length);
                std::string_view name(buffer.data() + at + offsetof(struct ::dirent64, d_name));
                if (name != "." && name != "..") names.emplace_back(name);
                if (length == 0) return false;
                at += length;
            }
        }
    }

    FileError failed(int code, const std::string& name) const { return fileError(code, directory_ / name); }

    // The path of a failure is made only when there is one: a load reads several files that
    // all read well.
    Expected<std::string, FileError> readOpenFile(int descriptor, const std::string& name) const {
        struct ::stat status {};
        if (::fstat(descriptor, &status) != 0) return unexpected(failed(errno, name));
        if (!S_ISREG(status.st_mode))
            return unexpected(failed(S_ISDIR(status.st_mode) ? EISDIR : EINVAL, name));
        if (static_cast<std::uintmax_t>(status.st_size) > maxConfigFileBytes) {
            return unexpected(failed(EFBIG, name));
        }
        // One byte of room beyond the size seen tells a file that grew while it was read, and lets
        // the first read of a file that did not end it.
        std::string bytes;
        bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
        std::size_t filled = 0;
        while (true) {
            if (filled == bytes.size()) bytes.resize(bytes.size() + bytes.size() / 2);
            ssize_t count = ::read(descriptor, bytes.data() + filled, bytes.size() - filled);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) return unexpected(failed(errno, name));
            if (count == 0) break;
            std::size_t asked = bytes.size() - filled;
            filled += static_cast<std::size_t>(count);
            if (filled > maxConfigFileBytes) return unexpected(failed(EFBIG, name));
            // A regular file gives less than asked only at its end: no second read to learn that.
            if (static_cast<std::size_t>(count) < asked) break;
        }
        bytes.resize(filled);
        return bytes;
    }

    const std::filesystem::path& directory_; // outlives the open folder, which lives for one call
    int descriptor_;
    mutable std::optional<FolderListing> listing_;
};

std::optional<std::filesystem::path> findConfigFileIn(const OpenFolder& folder) {
    const std::vector<std::string>& names = folder.names();
    for (auto entry = std::lower_bound(names.begin(), names.end(), "Config"); entry != names.end(); ++entry) {
        const std::string& name = *entry;
        if (name == "Config" || name.starts_with("Config.")) return folder.path() / name;
        if (!name.starts_with("Config")) break;
    }
    return std::nullopt;
}

std::string folderName(const std::filesystem::path& directory) {
    if (directory.filename().empty()) return directory.parent_path().stem().string();
    return directory.stem().string();
}

constexpr ConfigFormat staticFormats[] = {ConfigFormat::yaml, ConfigFormat::json, ConfigFormat::plist};

std::string staticFileName(ConfigFormat format) {
    return "Config." + std::string(rawValue(format));
}

Expected<ExtensionPackage, ExtensionLoadError>
loadSnippetForm(const OpenFolder& folder, const std::filesystem::path& file,
                const std::vector<std::string>& languages, bool evaluateModules, const JSRuntime* runtime) {
    const std::filesystem::path& directory = folder.path();
    std::string fileName = file.filename().string();
    auto text = folder.readText(fileName);
    if (!text) return unexpected(invalid("error.config.fileUnreadable", {fileName}));
    auto snippet = SnippetParser::parse(*text, true);
    if (!snippet) return unexpected(snippet.error());
    ConfigValue::Dict config;
    if (const ConfigValue::Dict* header = snippet->config.dictValue()) config = *header;
    switch (snippet->kind.which()) {
    case Snippet::Kind::Case::config:
        break;
    case Snippet::Kind::Case::shellScript:
        config.insert_or_assign("shellscriptfile", ConfigValue::string(fileName));
        break;
    case Snippet::Kind::Case::appleScript:
        config.insert_or_assign("applescriptfile", ConfigValue::string(fileName));
        break;
    case Snippet::Kind::Case::javaScript:
        return unexpected(invalid("error.config.jsSnippetName"));
    }
    std::string fallback = localizedOf(config, "name", {"en"}).value_or(folderName(directory));
    return build(ConfigValue::dict(std::move(config)), directory, fallback, languages, evaluateModules,
                 runtime);
}

Expected<std::optional<std::filesystem::path>, ExtensionLoadError>
moduleConfigFileIn(const OpenFolder& folder) {
    bool hasJS = folder.has("Config.js");
    bool hasTS = folder.has("Config.ts");
    if (hasJS && hasTS) return unexpected(invalid("error.config.bothJSAndTS"));
    if (hasJS) return std::optional<std::filesystem::path>(folder.path() / "Config.js");
    if (hasTS) return std::optional<std::filesystem::path>(folder.path() / "Config.ts");
    return std::optional<std::filesystem::path>();
}

Expected<ExtensionPackage, ExtensionLoadError>
loadScriptConfigIn(const OpenFolder& folder, const std::filesystem::path& script,
                   const ConfigValue::Dict* header, const std::string& fallbackIdentifier,
                   const std::vector<std::string>& preferredLanguages, bool evaluateModules,
                   const JSRuntime* runtime);

} // namespace

Expected<ExtensionPackage, ExtensionLoadError> load(const std::filesystem::path& directory,
                                                    const std::vector<std::string>& preferredLanguages,
                                                    bool evaluateModules, const JSRuntime* runtime) {
    std::string fallback = folderName(directory);
    OpenFolder folder(directory);
    auto moduleFile = moduleConfigFileIn(folder);
    if (!moduleFile) return unexpected(moduleFile.error());

    if (*moduleFile) {
        std::optional<ConfigValue::Dict> header;
        for (ConfigFormat format : staticFormats) {
            if (!folder.has(staticFileName(format))) continue;
            auto bytes = folder.read(staticFileName(format));
            if (!bytes)
                return unexpected(ExtensionLoadError::invalidText(staticFileName(format) + ": " +
                                                                  bytes.error().description));
            auto parsed = ConfigParser::parse(*bytes, format);
            if (!parsed) {
                return unexpected(ExtensionLoadError::invalidText(staticFileName(format) + ": " +
                                                                  parsed.error().description()));
            }
            if (const ConfigValue::Dict* dict = parsed->dictValue()) {
                header = *dict;
                break;
            }
        }
        if (!header || isHeaderOnlyConfig(*header)) {
            return loadScriptConfigIn(folder, **moduleFile, header ? &*header : nullptr, fallback,
                                      preferredLanguages, evaluateModules, runtime);
        }
    }

    for (ConfigFormat format : staticFormats) {
        auto bytes = folder.readIfPresent(staticFileName(format));
        if (!bytes) continue;
        if (!*bytes) return unexpected(invalid("error.config.readFailed", {bytes->error().description}));
        auto parsed = ConfigParser::parse(**bytes, format);
        if (!parsed) return unexpected(parsed.error());
        return build(*parsed, directory, fallback, preferredLanguages, evaluateModules, runtime);
    }

    auto snippetFile = findConfigFileIn(folder);
    if (!snippetFile) return unexpected(ExtensionLoadError::noConfig());
    return loadSnippetForm(folder, *snippetFile, preferredLanguages, evaluateModules, runtime);
}

Expected<std::optional<std::filesystem::path>, ExtensionLoadError>
moduleConfigFile(const std::filesystem::path& directory) {
    return moduleConfigFileIn(OpenFolder(directory));
}

std::optional<std::filesystem::path> findConfigFile(const std::filesystem::path& directory) {
    return findConfigFileIn(OpenFolder(directory));
}

bool isHeaderOnlyConfig(const ConfigValue::Dict& config) {
    if (has(config, "actions") || has(config, "action") || has(config, "submenu")) return false;
    for (const std::string& key : actionKindKeys()) {
        if (has(config, key)) return false;
    }
    return true;
}

Expected<ExtensionPackage, ExtensionLoadError>
loadScriptConfig(const std::filesystem::path& script, const ConfigValue::Dict* header,
                 const std::filesystem::path& directory, const std::string& fallbackIdentifier,
                 const std::vector<std::string>& preferredLanguages, bool evaluateModules,
                 const JSRuntime* runtime) {
    return loadScriptConfigIn(OpenFolder(directory), script, header, fallbackIdentifier, preferredLanguages,
                              evaluateModules, runtime);
}

namespace {

Expected<ExtensionPackage, ExtensionLoadError>
loadScriptConfigIn(const OpenFolder& folder, const std::filesystem::path& script,
                   const ConfigValue::Dict* header, const std::string& fallbackIdentifier,
                   const std::vector<std::string>& preferredLanguages, bool evaluateModules,
                   const JSRuntime* runtime) {
    const std::filesystem::path& directory = folder.path();
    std::string fileName = script.filename().string();
    auto text = folder.readText(fileName);
    if (!text) return unexpected(invalid("error.config.fileUnreadable", {fileName}));

    ConfigValue::Dict config;
    if (!header || SnippetParser::headerMarker(*text)) {
        auto snippet = SnippetParser::parse(*text, true);
        if (!snippet) return unexpected(snippet.error());
        switch (snippet->kind.which()) {
        case Snippet::Kind::Case::config:
        case Snippet::Kind::Case::appleScript:
            return unexpected(invalid("error.config.headerNotComment", {fileName}));
        case Snippet::Kind::Case::shellScript:
            return unexpected(invalid("error.config.interpreterNotForJS"));
        case Snippet::Kind::Case::javaScript:
            if (const ConfigValue::Dict* dict = snippet->config.dictValue()) config = *dict;
            break;
        }
    }

    std::optional<bool> isModule;
    if (const ConfigValue* flag = entry(config, "module")) {
        if (!flag->boolPayload()) return unexpected(invalid("error.config.moduleFlag", {fileName}));
        isModule = *flag->boolPayload();
        config.erase("module");
    }
    if (header) {
        for (const auto& [key, value] : *header)
            config.insert_or_assign(key, value);
    }
    if (!isModule) {
        // Whether the script is a module takes the runtime's tokenizer; without a runtime the
        // script cannot be judged, let alone run.
        if (!runtime) {
            return unexpected(invalid("error.module.loadFailed",
                                      {fileName, std::string("no JavaScript runtime is available")}));
        }
        std::string scriptText = std::move(*text);
        if (Text::lowercased(script.extension().string()) == ".ts") {
            auto stripped = runtime->stripTypeScript(scriptText);
            if (!stripped) return unexpected(stripped.error());
            scriptText = std::move(*stripped);
        }
        auto decided = runtime->isModule(scriptText);
        if (!decided) return unexpected(decided.error());
        isModule = *decided;
    }
    config.insert_or_assign(*isModule ? "module" : "javascriptfile", ConfigValue::string(fileName));
    return build(ConfigValue::dict(std::move(config)), directory, fallbackIdentifier, preferredLanguages,
                 evaluateModules, runtime);
}

} // namespace

} // namespace ConfigLoader

} // namespace velmo

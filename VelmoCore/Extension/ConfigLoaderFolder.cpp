// A package folder in any of its three forms: a static configuration file, a "Config.js" or
// "Config.ts" script with its header (and perhaps a static file beside it), or a one-file snippet.

#include "Base/Files.h"
#include "Base/Text.h"
#include "Extension/ConfigLoader.h"
#include "Extension/ConfigParser.h"
#include "Extension/ConfigReadings.h"
#include "Extension/PackagePath.h"
#include "JS/JSHost.h"
#include "Library/SnippetParser.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

namespace ConfigLoader {

using namespace ConfigReadings;

namespace {

FileError fileError(int code, const std::filesystem::path& file, std::string description = {}) {
    return {code, description.empty() ? std::string(std::strerror(code)) : std::move(description), file};
}

// Reads one configuration file of the package. The file must really lie inside the package (a
// link leading out of it is refused, so a package cannot make us read the user's other files),
// be a regular file (a pipe would block the reader) and stay below maxConfigFileBytes.
Expected<std::string, FileError> readPackageFile(const std::filesystem::path& file,
                                                 const std::filesystem::path& directory) {
    std::error_code ignored;
    if (std::filesystem::exists(file, ignored) && !PackagePath::staysInside(file, directory)) {
        return unexpected(fileError(EACCES, file, "The file lies outside the extension folder."));
    }
    int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return unexpected(fileError(errno, file));
    struct ::stat status {};
    if (::fstat(descriptor, &status) != 0) {
        int code = errno;
        ::close(descriptor);
        return unexpected(fileError(code, file));
    }
    if (S_ISDIR(status.st_mode) || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return unexpected(fileError(S_ISDIR(status.st_mode) ? EISDIR : EINVAL, file));
    }
    if (static_cast<std::uintmax_t>(status.st_size) > maxConfigFileBytes) {
        ::close(descriptor);
        return unexpected(fileError(EFBIG, file));
    }
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t filled = 0;
    while (true) {
        // One byte of room beyond the size seen tells a file that grew while it was read.
        if (filled == bytes.size()) bytes.resize(bytes.size() + 1);
        ssize_t count = ::read(descriptor, bytes.data() + filled, bytes.size() - filled);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            int code = errno;
            ::close(descriptor);
            return unexpected(fileError(code, file));
        }
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
        if (filled > maxConfigFileBytes) {
            ::close(descriptor);
            return unexpected(fileError(EFBIG, file));
        }
    }
    ::close(descriptor);
    bytes.resize(filled);
    return bytes;
}

// Text files the reader takes whole must be UTF-8.
std::optional<std::string> readText(const std::filesystem::path& file,
                                    const std::filesystem::path& directory) {
    auto bytes = readPackageFile(file, directory);
    if (!bytes || !Text::isValidUTF8(*bytes)) return std::nullopt;
    return std::move(*bytes);
}

bool existsInFolder(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

std::string folderName(const std::filesystem::path& directory) {
    std::filesystem::path last = directory.filename().empty() ? directory.parent_path() : directory;
    return last.stem().string();
}

constexpr ConfigFormat staticFormats[] = {ConfigFormat::yaml, ConfigFormat::json, ConfigFormat::plist};

std::string staticFileName(ConfigFormat format) {
    return "Config." + std::string(rawValue(format));
}

Expected<ExtensionPackage, ExtensionLoadError>
loadSnippetForm(const std::filesystem::path& file, const std::filesystem::path& directory,
                const std::vector<std::string>& languages, bool evaluateModules, const JSRuntime* runtime) {
    std::string fileName = file.filename().string();
    auto text = readText(file, directory);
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

} // namespace

Expected<ExtensionPackage, ExtensionLoadError> load(const std::filesystem::path& directory,
                                                    const std::vector<std::string>& preferredLanguages,
                                                    bool evaluateModules, const JSRuntime* runtime) {
    std::string fallback = folderName(directory);
    auto moduleFile = moduleConfigFile(directory);
    if (!moduleFile) return unexpected(moduleFile.error());

    if (*moduleFile) {
        std::optional<ConfigValue::Dict> header;
        for (ConfigFormat format : staticFormats) {
            std::filesystem::path file = directory / staticFileName(format);
            if (!existsInFolder(file)) continue;
            auto bytes = readPackageFile(file, directory);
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
            return loadScriptConfig(**moduleFile, header ? &*header : nullptr, directory, fallback,
                                    preferredLanguages, evaluateModules, runtime);
        }
    }

    for (ConfigFormat format : staticFormats) {
        std::filesystem::path file = directory / staticFileName(format);
        if (!existsInFolder(file)) continue;
        auto bytes = readPackageFile(file, directory);
        if (!bytes) return unexpected(invalid("error.config.readFailed", {bytes.error().description}));
        auto parsed = ConfigParser::parse(*bytes, format);
        if (!parsed) return unexpected(parsed.error());
        return build(*parsed, directory, fallback, preferredLanguages, evaluateModules, runtime);
    }

    auto snippetFile = findConfigFile(directory);
    if (!snippetFile) return unexpected(ExtensionLoadError::noConfig());
    return loadSnippetForm(*snippetFile, directory, preferredLanguages, evaluateModules, runtime);
}

Expected<std::optional<std::filesystem::path>, ExtensionLoadError>
moduleConfigFile(const std::filesystem::path& directory) {
    std::filesystem::path js = directory / "Config.js";
    std::filesystem::path ts = directory / "Config.ts";
    bool hasJS = existsInFolder(js);
    bool hasTS = existsInFolder(ts);
    if (hasJS && hasTS) return unexpected(invalid("error.config.bothJSAndTS"));
    if (hasJS) return std::optional<std::filesystem::path>(js);
    if (hasTS) return std::optional<std::filesystem::path>(ts);
    return std::optional<std::filesystem::path>();
}

std::optional<std::filesystem::path> findConfigFile(const std::filesystem::path& directory) {
    auto entries = Files::contents(directory);
    if (!entries) return std::nullopt;
    // The listing is sorted by name in byte order, which for UTF-8 names is code-point order.
    for (const std::filesystem::path& item : *entries) {
        std::string name = item.filename().string();
        if (name == "Config" || name.starts_with("Config.")) return item;
    }
    return std::nullopt;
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
    std::string fileName = script.filename().string();
    auto text = readText(script, directory);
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

} // namespace ConfigLoader

} // namespace velmo

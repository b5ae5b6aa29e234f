#include "JS/Transform/ModuleResolver.h"

#include "Base/Descriptor.h"
#include "Base/LZFSE.h"
#include "Base/Text.h"
#include "JS/Engine/ScriptSyntax.h"
#include "JS/Transform/JSLibraries.h"
#include "JS/Transform/ModuleTransform.h"
#include "JS/Transform/TSStripper.h"
#include "Locale/L10n.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace velmo {

namespace ModuleResolver {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view builtinPrefix = "lib:";
constexpr std::string_view compressedSuffix = ".lzfse";

velmo::FileError systemError(int code, const fs::path& path) {
    return velmo::FileError{code, std::generic_category().message(code), path};
}

// The file's bytes, refusing a file of more than `maxModuleBytes` before reading it and, should it
// grow meanwhile, while reading it.
Expected<std::string, Error> readBounded(const fs::path& file, const std::string& key) {
    // Not blocking on open: a named pipe put where a module was found must not hold the queue.
    const Descriptor descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!descriptor.valid()) return unexpected(Error(systemError(errno, file)));
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0) return unexpected(Error(systemError(errno, file)));
    if (!S_ISREG(status.st_mode) || status.st_size < 0 ||
        static_cast<std::uint64_t>(status.st_size) > maxModuleBytes)
        return unexpected(Error(FileError{"error.module.fileTooLarge", key}));
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > maxModuleBytes)
                return unexpected(Error(FileError{"error.module.fileTooLarge", key}));
            bytes.resize(bytes.size() + 65536);
        }
        const ssize_t got = ::read(descriptor.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return unexpected(Error(systemError(errno, file)));
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    if (bytes.size() > maxModuleBytes) return unexpected(Error(FileError{"error.module.fileTooLarge", key}));
    return bytes;
}

std::optional<Resolution> builtin(std::string_view name) {
    auto source = JSLibraries::source(name);
    if (!source) return std::nullopt;
    return Resolution{std::string(builtinPrefix) + std::string(name), false, std::string(*source)};
}

// The module kind a candidate's name gives ("js", "ts" or "json"), in any letter case and also
// behind ".lzfse"; nothing for every other name.
std::optional<std::string> kindOf(std::string_view candidate) {
    std::string name = Text::asciiLowercased(fs::path(std::string(candidate)).filename().string());
    if (name.ends_with(compressedSuffix)) name.erase(name.size() - compressedSuffix.size());
    std::string extension = fs::path(name).extension().string();
    if (extension.empty()) return std::nullopt;
    extension.erase(0, 1);
    if (extension == "js" || extension == "ts" || extension == "json") return extension;
    return std::nullopt;
}

// `path` lies strictly inside the folder `root`, which ends with "/".
bool isInside(const std::string& path, const std::string& root) {
    return path.size() > root.size() && path.starts_with(root);
}

std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

enum class Mode { relative, bare };

Expected<std::optional<Resolution>, Error> searchPackage(std::string_view spec, const fs::path& base,
                                                         const fs::path& root, Mode mode) {
    const std::string rootText = withSlash(root.lexically_normal().string());
    const std::string name(spec);
    const std::array<std::string, 4> names = {name, name + ".js", name + ".ts", name + ".json"};
    for (const std::string& stem : names) {
        for (const std::string& candidate : {stem, stem + std::string(compressedSuffix)}) {
            const fs::path path = (base / candidate).lexically_normal();
            const std::string pathText = path.string();
            if (!isInside(pathText, rootText)) return std::optional<Resolution>();
            std::error_code failed;
            if (!fs::is_regular_file(path, failed)) continue;
            auto kind = kindOf(candidate);
            if (!kind) continue;
            const fs::path resolved = fs::canonical(path, failed);
            if (failed) return std::optional<Resolution>();
            const fs::path resolvedRoot = fs::canonical(root, failed);
            if (failed || !isInside(resolved.string(), withSlash(resolvedRoot.string())))
                return std::optional<Resolution>();
            auto loaded = loadFile(path, pathText.substr(rootText.size()), *kind);
            if (!loaded) return unexpected(std::move(loaded.error()));
            return std::optional<Resolution>(std::move(*loaded));
        }
    }
    if (mode == Mode::bare) return builtin(spec);
    return std::optional<Resolution>();
}

} // namespace

std::string FileError::description() const {
    return L10n::f(key, {moduleKey});
}

std::string message(const Error& error, std::string_view spec) {
    if (const auto* own = std::get_if<FileError>(&error)) return own->description();
    const std::string prefix = std::string(spec) + ": ";
    if (const auto* system = std::get_if<velmo::FileError>(&error)) return prefix + system->description;
    return prefix + std::get<ExtensionLoadError>(error).description();
}

Expected<std::optional<Resolution>, Error> resolve(std::string_view spec, std::string_view from,
                                                   const fs::path& root) {
    // A NUL would end the name where the file system reads it, behind the extension checked here.
    if (spec.empty() || spec.front() == '/' || spec.find('\0') != std::string_view::npos)
        return std::optional<Resolution>();
    const bool fromBuiltin = from.starts_with(builtinPrefix);
    if (spec.starts_with("./") || spec.starts_with("../")) {
        if (fromBuiltin) return std::optional<Resolution>();
        const fs::path base = from.empty() ? root : (root / std::string(from)).parent_path();
        return searchPackage(spec, base, root, Mode::relative);
    }
    if (fromBuiltin) return builtin(spec);
    return searchPackage(spec, root, root, Mode::bare);
}

Expected<Resolution, Error> loadFile(const fs::path& file, const std::string& key, std::string_view kind) {
    auto bytes = readBounded(file, key);
    if (!bytes) return unexpected(std::move(bytes.error()));
    std::string text = std::move(*bytes);
    if (Text::asciiLowercased(file.extension().string()) == compressedSuffix) {
        auto decompressed = decompress(text, maxModuleBytes, key);
        if (!decompressed) return unexpected(Error(std::move(decompressed.error())));
        text = std::move(*decompressed);
    }
    if (!Text::isValidUTF8(text)) return unexpected(Error(FileError{"error.module.notUTF8", key}));
    if (kind == "json") return Resolution{key, true, std::move(text)};
    if (kind == "ts") {
        auto stripped = TSStripper::strip(text);
        if (!stripped) return unexpected(Error(std::move(stripped.error())));
        text = std::move(*stripped);
    }
    auto rewritten = ModuleTransform::toCommonJS(text);
    if (!rewritten) return unexpected(Error(std::move(rewritten.error())));
    // Stripping works on tokens, not on a syntax tree: a result the engine cannot parse is refused
    // here with its line rather than loaded as a broken module.
    if (kind == "ts") {
        if (const auto line = ScriptSyntax::errorLine(*rewritten, ScriptSyntax::Goal::moduleBody))
            return unexpected(Error(ExtensionLoadError::invalid("error.ts.resultUnparseable", {*line})));
    }
    return Resolution{key, false, std::move(*rewritten)};
}

Expected<std::string, FileError> decompress(std::string_view data, std::size_t limit,
                                            const std::string& key) {
    if (data.empty()) return unexpected(FileError{"error.module.corruptArchive", key});
    auto decoded = LZFSE::decode(data, limit);
    if (decoded) return std::move(*decoded);
    if (decoded.error().kind == LZFSEError::Kind::outputLimit)
        return unexpected(FileError{"error.module.decompressTooLarge", key});
    return unexpected(FileError{"error.module.corruptArchive", key});
}

} // namespace ModuleResolver

} // namespace velmo

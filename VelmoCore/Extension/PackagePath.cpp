#include "Extension/PackagePath.h"

#include "Base/Text.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

namespace velmo {

namespace PackagePath {

std::optional<std::filesystem::path> resolve(std::string_view path, const std::filesystem::path& directory) {
    std::string trimmedPath = Text::trimmed(path, Text::Whitespace::spacesAndTabs);
    if (trimmedPath.empty() || trimmedPath.front() == '/' || trimmedPath.front() == '~') return std::nullopt;
    std::string_view rest = trimmedPath;
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        std::string_view piece = rest.substr(0, slash);
        if (piece == "..") return std::nullopt;
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return directory / trimmedPath;
}

namespace {

std::optional<std::string> realPath(const std::filesystem::path& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

} // namespace

bool staysInside(const std::filesystem::path& location, const std::filesystem::path& directory) {
    auto root = realPath(directory);
    auto target = realPath(location);
    if (!root || !target) return false;
    if (*target == *root) return true;
    if (root->back() != '/') root->push_back('/');
    return target->compare(0, root->size(), *root) == 0;
}

} // namespace PackagePath

} // namespace velmo

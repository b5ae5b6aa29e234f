#include "JS/Transform/JSLibraries.h"

#include "Base/Files.h"
#include "Base/Resources.h"

#include <map>

namespace velmo {

namespace {

const std::map<std::string, std::string, std::less<>>& table() {
    static const auto sources = [] {
        std::map<std::string, std::string, std::less<>> made;
        for (const auto& name : JSLibraries::names()) {
            auto file = Resources::coreFile(std::filesystem::path("JSLibraries") / (name + ".js"));
            if (!file) continue;
            auto text = Files::readAll(*file);
            if (text) made.emplace(name, std::move(*text));
        }
        return made;
    }();
    return sources;
}

} // namespace

const std::vector<std::string>& JSLibraries::names() {
    static const std::vector<std::string> all = {"axios", "entities", "oauth-1.0a", "rot13-cipher",
                                                 "valibot"};
    return all;
}

std::optional<std::string_view> JSLibraries::source(std::string_view name) {
    const auto& sources = table();
    auto found = sources.find(name);
    if (found == sources.end()) return std::nullopt;
    return std::string_view(found->second);
}

} // namespace velmo

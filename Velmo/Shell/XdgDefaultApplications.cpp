#include "Velmo/Shell/XdgDefaultApplications.h"

#include "Base/Environment.h"
#include "Base/Text.h"
#include "Platform/Linux/LinuxApplicationFinder.h"
#include "Run/ProcessRunner.h"

#include <filesystem>

namespace velmo {

namespace {

std::string findTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        auto end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
        std::error_code error;
        if (!candidate.parent_path().empty() && std::filesystem::is_regular_file(candidate, error))
            return candidate.string();
        start = end + 1;
    }
    return "/usr/bin/" + name;
}

std::map<std::string, std::string> processEnvironment() {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string text = *entry;
        auto equals = text.find('=');
        if (equals != std::string::npos) variables.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return variables;
}

} // namespace

XdgDefaultApplications::XdgDefaultApplications(std::optional<std::string> tool,
                                               std::optional<std::map<std::string, std::string>> environment)
    : tool_(tool ? *tool : findTool("xdg-mime")), environment_(std::move(environment)) {}

std::optional<std::string> XdgDefaultApplications::defaultFor(const std::string& type) {
    ProcessSpec spec{tool_, {"query", "default", type}, environment_, std::nullopt, std::nullopt};
    auto result = ProcessRunner::execute(spec, timeout);
    if (result.exitCode != 0) return std::nullopt;
    auto entry = Text::trimmed(result.stdout, Text::Whitespace::whiteSpaceAndNewlines);
    if (entry.empty()) return std::nullopt;
    return entry;
}

std::optional<std::string> XdgDefaultApplications::setDefault(const std::string& desktopEntry,
                                                              const std::string& type) {
    ProcessSpec spec{tool_, {"default", desktopEntry, type}, environment_, std::nullopt, std::nullopt};
    auto result = ProcessRunner::execute(spec, timeout);
    if (result.exitCode == 0 && !result.timedOut) return std::nullopt;
    auto message = Text::trimmed(result.stderr, Text::Whitespace::whiteSpaceAndNewlines);
    return message.empty() ? "xdg-mime " + std::to_string(result.exitCode) : message;
}

std::string XdgDefaultApplications::displayName(const std::string& desktopEntry) {
    std::string identifier = desktopEntry;
    if (Text::hasSuffix(identifier, ".desktop")) identifier.resize(identifier.size() - 8);
    auto variables = environment_ ? *environment_ : processEnvironment();
    Platform::LinuxApplicationFinder finder(Platform::LinuxApplicationFinder::applicationFolders(variables));
    if (auto application = finder.application(identifier); application && !application->name.empty())
        return application->name;
    return identifier;
}

} // namespace velmo

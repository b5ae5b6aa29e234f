/*
 * Reads and sets default applications by running xdg-mime, and can install the program's own
 * desktop entry and MIME types in the user's data folder. The constructor may be given the tool
 * and an environment; without the latter, folders are worked out from the process's own variables.
 * Failures come back as text and an empty optional means success, except in defaultFor, where it
 * means that no default was found. installEntry writes both files before it runs the updaters,
 * which build their databases from them.
 */
#include "Velmo/Shell/XdgDefaultApplications.h"

#include "Base/Environment.h"
#include "Base/Files.h"
#include "Base/Text.h"
#include "Locale/L10n.h"
#include "Platform/Linux/LinuxApplicationFinder.h"
#include "Run/ProcessRunner.h"

#include <filesystem>

namespace velmo {

namespace {

// The first folder of PATH that holds a regular file of this name wins, and empty parts of PATH
// are skipped. If none does, a path under /usr/bin is returned unchecked, so a missing tool shows
// only when it is run.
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
        // After the last part this steps past the end and stops the loop: for "/a:/b", of size 5,
        // start takes the values 0, 3 and then 6.
        start = end + 1;
    }
    return "/usr/bin/" + name;
}

std::map<std::string, std::string> processEnvironment() {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string text = *entry;
        // Split at the first equals sign, since a value may hold more of them: A=b=c gives the
        // name A and the value b=c.
        auto equals = text.find('=');
        if (equals != std::string::npos) variables.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return variables;
}

} // namespace

XdgDefaultApplications::XdgDefaultApplications(std::optional<std::string> tool,
                                               std::optional<std::map<std::string, std::string>> environment,
                                               std::optional<EntryFiles> files)
    : tool_(tool ? *tool : findTool("xdg-mime")), environment_(std::move(environment)),
      files_(std::move(files)) {}

std::map<std::string, std::string> XdgDefaultApplications::variables() const {
    // A given environment stands alone; nothing of the process's own is merged into it.
    return environment_ ? *environment_ : processEnvironment();
}

std::string XdgDefaultApplications::execArgument(const std::string& program) {
    // Reserved characters make a quoted argument, inside which these four take a backslash.
    if (program.find_first_of(" \t\n\"'\\><~|&;$*?#()`") == std::string::npos) return program;
    // For example /opt/my app/velmo is put in quotes because of the blank, while /usr/bin/velmo
    // was returned above as it is.
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::optional<std::string> XdgDefaultApplications::refresh(const std::string& tool,
                                                           const std::filesystem::path& folder) const {
    ProcessSpec spec{findTool(tool), {folder.string()}, environment_, std::nullopt, std::nullopt};
    auto result = ProcessRunner::execute(spec, timeout);
    // A run that timed out counts as failed whatever its exit code.
    if (result.exitCode == 0 && !result.timedOut) return std::nullopt;
    auto message = Text::trimmed(result.stderr, Text::Whitespace::whiteSpaceAndNewlines);
    // A tool that failed silently is reported by name and exit code, such as "update-mime-database
    // 1".
    return message.empty() ? tool + " " + std::to_string(result.exitCode) : message;
}

std::optional<std::string> XdgDefaultApplications::installEntry(const std::string& desktopEntry) {
    if (!files_) return L10n::f("settings.general.defaultApp.noEntry", {desktopEntry});
    const auto environment = variables();
    std::filesystem::path data;
    // A relative XDG_DATA_HOME is ignored, as the base directory specification asks. With
    // HOME=/home/me the entry then goes to /home/me/.local/share/applications.
    if (auto found = environment.find("XDG_DATA_HOME");
        found != environment.end() && std::filesystem::path(found->second).is_absolute()) {
        data = found->second;
    } else {
        auto home = environment.find("HOME");
        data = std::filesystem::path(home != environment.end() ? home->second : "/") / ".local" / "share";
    }
    const auto applications = data / "applications";
    const auto mime = data / "mime";
    std::error_code error;
    std::filesystem::create_directories(applications, error);
    if (!error) std::filesystem::create_directories(mime / "packages", error);
    if (error) return error.message();
    // Puts this program's path in place of the bare name, so the entry works where the program is
    // not on the search path: Exec=velmo %U becomes Exec=/opt/velmo %U. The line break in the
    // pattern keeps keys such as TryExec out, and the blank keeps longer program names out.
    const std::string entry = Text::replacingAll(files_->desktopEntry, "\nExec=velmo ",
                                                 "\nExec=" + execArgument(files_->program.string()) + " ");
    // The first failing step ends the install with its message; files written before it stay in
    // place.
    if (auto written = Files::writeAtomically(applications / desktopEntry, entry); !written)
        return written.error().description;
    if (auto written = Files::writeAtomically(mime / "packages" / "velmo.xml", files_->mimeTypes); !written)
        return written.error().description;
    if (auto failed = refresh("update-mime-database", mime)) return failed;
    return refresh("update-desktop-database", applications);
}

std::optional<std::string> XdgDefaultApplications::defaultFor(const std::string& type) {
    ProcessSpec spec{tool_, {"query", "default", type}, environment_, std::nullopt, std::nullopt};
    auto result = ProcessRunner::execute(spec, timeout);
    if (result.exitCode != 0) return std::nullopt;
    auto entry = Text::trimmed(result.stdout, Text::Whitespace::whiteSpaceAndNewlines);
    // Exit code 0 with no output is also read as no default.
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
    // The suffix has 8 characters: velmo.desktop becomes velmo, the form the finder is asked for.
    if (Text::hasSuffix(identifier, ".desktop")) identifier.resize(identifier.size() - 8);
    // Made anew for each call, from the same variables installEntry uses, so both look at the same
    // environment.
    Platform::LinuxApplicationFinder finder(
        Platform::LinuxApplicationFinder::applicationFolders(variables()));
    // An application that is not found, or has an empty name, is shown by its identifier.
    if (auto application = finder.application(identifier); application && !application->name.empty())
        return application->name;
    return identifier;
}

} // namespace velmo

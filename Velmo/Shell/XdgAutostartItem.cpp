/*
 * Keeps the login item as one desktop entry on disk, with no state cached in memory: status reads
 * it back, registerItem writes it whole and unregisterItem removes it. The two changing calls
 * return nothing on success and a message on failure. Registering over an entry marked Hidden
 * enables it again, since the new text has no such key.
 */
#include "Velmo/Shell/XdgAutostartItem.h"

#include "Base/Environment.h"
#include "Base/Files.h"
#include "Base/Text.h"

#include <sstream>
#include <system_error>

namespace velmo {

XdgAutostartItem::XdgAutostartItem(std::filesystem::path folder, std::filesystem::path program)
    : entry_(std::move(folder) / "velmo.desktop"), program_(std::move(program)) {}

XdgAutostartItem XdgAutostartItem::forThisProgram() {
    std::error_code error;
    // The link names the running executable by its absolute path. If it cannot be read, the bare
    // name is used and left to the desktop's search path.
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return XdgAutostartItem(Environment::xdgFolder("XDG_CONFIG_HOME", ".config") / "autostart",
                            error ? std::filesystem::path("velmo") : program);
}

LoginItemService::Status XdgAutostartItem::status() {
    auto text = Files::readAll(entry_);
    if (!text) return Status::notRegistered;
    // `Hidden` of the main group; any value but "true" reads as false, as desktops read it.
    std::istringstream lines(*text);
    std::string line;
    // Keys count only below the main group's heading, so Hidden=true in another group leaves the
    // item enabled. Blanks around the key and the value are ignored.
    bool mainGroup = false;
    while (std::getline(lines, line)) {
        line = Text::trimmed(line, Text::Whitespace::whiteSpaceAndNewlines);
        if (!line.empty() && line.front() == '[') {
            mainGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!mainGroup || equals == std::string::npos) continue;
        if (Text::trimmed(line.substr(0, equals), Text::Whitespace::blanksAndTabs) == "Hidden" &&
            Text::trimmed(line.substr(equals + 1), Text::Whitespace::blanksAndTabs) == "true")
            return Status::notRegistered;
    }
    return Status::enabled;
}

std::string XdgAutostartItem::entryText(const std::filesystem::path& program) {
    // The program as one quoted argument: inside the quotes `"`, `` ` ``, `$` and `\` take a
    // backslash, and `%` is doubled so that it is no field code. Then the escapes of the key file
    // itself: each backslash doubled, line breaks and tabs written as escapes.
    std::string quoted = "\"";
    for (char c : program.string()) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // The path /opt/a$b is "/opt/a\$b" after the first pass and "/opt/a\\$b" after this one. A
    // reader undoes the key file's escapes first and the quoting second, so the two passes must
    // keep their order.
    std::string exec;
    for (char c : quoted) {
        switch (c) {
        case '\\':
            exec += "\\\\";
            break;
        case '\n':
            exec += "\\n";
            break;
        case '\t':
            exec += "\\t";
            break;
        case '\r':
            exec += "\\r";
            break;
        default:
            exec += c;
        }
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Velmo\n"
           "Comment=Actions beside the text you select\n"
           "Exec=" +
           exec +
           "\n"
           "Icon=velmo\n"
           "Terminal=false\n";
}

std::optional<std::string> XdgAutostartItem::registerItem() {
    std::error_code error;
    // A folder that is already there is no error.
    std::filesystem::create_directories(entry_.parent_path(), error);
    if (error) return error.message();
    auto written = Files::writeAtomically(entry_, entryText(program_));
    if (!written) return written.error().description;
    return std::nullopt;
}

std::optional<std::string> XdgAutostartItem::unregisterItem() {
    std::error_code error;
    // Removing a file that does not exist is no error either, so unregistering twice succeeds.
    std::filesystem::remove(entry_, error);
    if (error) return error.message();
    return std::nullopt;
}

} // namespace velmo

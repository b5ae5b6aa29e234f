/*
 * Asks a known browser for its front page by way of a small AppleScript. run chains the steps:
 * script picks the wording for the browser family, spec wraps it in a child process, and page
 * splits the output. Each step that cannot go on yields an empty Page.
 */
#include "Run/BrowserPageScript.h"

#include "Run/OsaInvocation.h"

#include <array>
#include <string_view>

namespace velmo {

namespace BrowserPageScript {

namespace {

constexpr std::array<std::string_view, 2> safariBrowserIDs = {"com.apple.Safari",
                                                              "com.apple.SafariTechnologyPreview"};
constexpr std::array<std::string_view, 7> chromiumBrowserIDs = {
    "com.google.Chrome",          "com.google.Chrome.canary", "com.brave.Browser",    "com.microsoft.edgemac",
    "company.thebrowser.Browser", "com.vivaldi.Vivaldi",      "org.chromium.Chromium"};

template <std::size_t N> bool among(const std::array<std::string_view, N>& set, const std::string& id) {
    for (auto member : set) {
        if (member == id) return true;
    }
    return false;
}

} // namespace

// The identifier goes into the quoted script text without escaping, which holds only because it
// must first equal an entry of the two lists.
std::optional<std::string> script(const std::string& bundleID) {
    std::string target, titleProperty;
    if (among(safariBrowserIDs, bundleID)) {
        target = "front document";
        titleProperty = "name";
    } else if (among(chromiumBrowserIDs, bundleID)) {
        target = "active tab of front window";
        titleProperty = "title";
    } else {
        return std::nullopt;
    }
    // The address comes first because page splits at the first line feed, and a title may hold
    // line feeds of its own.
    return "tell application id \"" + bundleID + "\" to return (URL of " + target + ") & linefeed & (" +
           titleProperty + " of " + target + ")";
}

ProcessSpec spec(const std::string& script) {
    ProcessSpec spec;
    spec.executable = std::string(OsaInvocation::program);
    spec.arguments = {"-e", script};
    return spec;
}

Page page(const ProcessResult& result) {
    // A failed run leaves both fields absent, while a good exit with no output gives two present
    // but empty texts.
    if (result.exitCode != 0) return {};
    std::string output = OsaInvocation::output(result.stdout);
    auto lineFeed = output.find('\n');
    if (lineFeed == std::string::npos) return {output, std::string()};
    // "u\nA\nB" gives the address "u" and the title "A\nB".
    return {output.substr(0, lineFeed), output.substr(lineFeed + 1)};
}

Page run(const std::optional<std::string>& bundleID) {
    if (!bundleID) return {};
    auto text = script(*bundleID);
    if (!text) return {};
    return page(ProcessRunner::execute(spec(*text), timeout));
}

} // namespace BrowserPageScript

} // namespace velmo

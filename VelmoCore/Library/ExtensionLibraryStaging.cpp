// Staging: an offered package folder or snippet becomes a checked, readable package folder inside
// a new private staging folder; nothing in the library root changes.

#include "Base/Text.h"
#include "Base/UUID.h"
#include "Extension/ConfigLoader.h"
#include "Extension/SnippetParser.h"
#include "Library/ExtensionLibrary.h"
#include "Library/PlatformError.h"
#include "Locale/Localizer.h"
#include "Sync/CloudFiles.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unistd.h>

namespace velmo {

namespace fs = std::filesystem;

namespace {

using LibraryErrors::fromErrno;
using LibraryErrors::platform;

// "Foo.YAML" gives "yaml". A name such as ".txt" has no extension by the library's rules and gives
// an empty string.
std::string lowercasedExtension(const fs::path& item) {
    std::string extension = item.extension().string();
    if (!extension.empty()) extension.erase(extension.begin());
    return Text::asciiLowercased(extension);
}

// Letters, digits and marks of every script: what a folder name may keep as it is.
bool isAlphanumeric(char32_t scalar) {
    switch (u_charType(static_cast<UChar32>(scalar))) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
        return true;
    default:
        return false;
    }
}

// The staging parent must be this user's own folder, closed to everyone else, so that no other
// local user can read or swap a package while it is being installed.
Expected<void, ExtensionLoadError> ensurePrivateFolder(const fs::path& folder) {
    std::error_code error;
    // Missing ancestors are created with ordinary permissions; the last folder alone goes through
    // privateFolder.
    if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), error);
    if (error) return unexpected(platform(error, folder.parent_path()));
    if (auto made = Files::privateFolder(folder); !made) return unexpected(platform(made.error()));
    return {};
}

} // namespace

// Turns any text into a single visible path component: "../My Tool!" becomes "..-My-Tool-" and,
// once trimmed, "My-Tool". Separators turn into "-", and the trimming at both ends removes a
// leading dot that would hide the folder. Text with nothing left, the empty string included, gives
// "Extension".
std::string ExtensionLibrary::folderName(std::string_view text) {
    std::string replaced;
    for (char32_t scalar : Text::codePoints(text)) {
        if (scalar == '.' || scalar == '-' || isAlphanumeric(scalar)) {
            replaced += Text::fromCodePoint(scalar);
        } else {
            replaced += '-';
        }
    }
    std::size_t first = replaced.find_first_not_of(".-");
    if (first == std::string::npos) return "Extension";
    std::size_t last = replaced.find_last_not_of(".-");
    return replaced.substr(first, last - first + 1);
}

// Run before staging and again before a commit. Both find the packages to replace by reading the
// installed ones, so a package not yet downloaded would be missed and end up installed twice.
// Pending files are requested and the call still fails; the user has to try again once they have
// arrived.
Expected<void, ExtensionLoadError> ExtensionLibrary::checkCloudState() const {
    if (isRootPending(true))
        return unexpected(ExtensionLoadError::invalid("sync.extensionsStillDownloading"));
    std::vector<fs::path> pending;
    for (const fs::path& folder : extensionFolders()) {
        auto inside = pendingIn(folder);
        pending.insert(pending.end(), inside.begin(), inside.end());
    }
    auto listed = Files::contents(root_);
    // A root that cannot be listed adds nothing here, which lets a first install go on before
    // commit creates the root.
    if (listed) {
        for (const fs::path& child : *listed) {
            // A package may be present only as a placeholder file whose name stands for the
            // folder, so those names are looked at too.
            auto target = CloudFiles::placeholderTarget(child.filename().string());
            if (target && hasPackageExtension(*target)) pending.push_back(child);
        }
    }
    if (pending.empty()) return {};
    for (const fs::path& item : pending)
        requestDownload(item);
    return unexpected(ExtensionLoadError::invalid("sync.extensionsStillDownloading"));
}

Expected<fs::path, ExtensionLoadError> ExtensionLibrary::makeStagingFolder() const {
    if (auto parent = ensurePrivateFolder(stagingParent_); !parent) return unexpected(parent.error());
    // The prefix is one that cleanupStaleStaging looks for, so a folder abandoned by an
    // interrupted install is found later.
    fs::path staging = stagingParent_ / (".zub-install-" + LibraryUUID::make());
    // mkdir refuses a name that already exists, so the folder is new and private from its
    // creation.
    if (::mkdir(staging.c_str(), 0700) != 0) return unexpected(fromErrno(errno, staging));
    return staging;
}

// For a staged install that is not wanted any more. A successful commit removes the staging folder
// itself, while a failed one leaves it for this call or the stale cleanup.
void ExtensionLibrary::discard(const StagedInstall& install) const {
    std::error_code ignored;
    fs::remove_all(install.stagingRoot_, ignored);
}

// Owns the staging folder until staging succeeds: on failure it is removed here, on success the
// returned install carries its path and the caller must commit or discard it.
Expected<StagedInstall, ExtensionLoadError> ExtensionLibrary::stage(const fs::path& item) const {
    if (auto cloud = checkCloudState(); !cloud) return unexpected(cloud.error());
    std::error_code error;
    std::vector<fs::path> pending;
    // A folder is searched for files still to be downloaded, anything else is tested as a single
    // file. An item that cannot be examined counts as a file and fails later, when it is read.
    if (fs::is_directory(item, error)) {
        pending = pendingIn(item);
    } else if (cloudCheck(item)) {
        pending.push_back(item);
    }
    if (!pending.empty()) {
        for (const fs::path& wanted : pending)
            requestDownload(wanted);
        return unexpected(ExtensionLoadError::invalid("sync.downloadingFile", {item.filename().string()}));
    }
    auto staging = makeStagingFolder();
    if (!staging) return unexpected(staging.error());
    auto staged = stageInto(item, *staging);
    if (!staged) fs::remove_all(*staging, error);
    return staged;
}

// Chooses the route by extension, in any letter case: a package folder is copied, an archive
// unpacked, a text file parsed as a snippet. Failures may leave partial content in staging, which
// the caller clears.
Expected<StagedInstall, ExtensionLoadError> ExtensionLibrary::stageInto(const fs::path& item,
                                                                        const fs::path& staging) const {
    const std::string extension = lowercasedExtension(item);
    if (extension == "zozuvidozi") {
        std::error_code error;
        // Copying a link with copy_symlinks would stage just the link, leaving the real package
        // outside the private folder and open to change.
        if (fs::is_symlink(fs::symlink_status(item, error)))
            return unexpected(
                ExtensionLoadError::invalid("error.install.symlink", {item.filename().string()}));
        const fs::path copy = staging / item.filename();
        // Everything from here on works with the copy, so later changes to the offered folder
        // cannot alter what has been examined. Inner links stay links for checkUnpacked.
        fs::copy(item, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
        if (error) return unexpected(platform(error, item));
        if (auto checked = ZipArchive::checkUnpacked(copy); !checked) return unexpected(checked.error());
        return stagePackageFolder(copy, staging);
    }
    if (extension == "vizivaruzov") {
        const fs::path unzipped = staging / "unzipped";
        // The cheap tests come first: the archive's own size, then its listing and the totals it
        // declares, all before anything is unpacked. Declared totals can differ from reality, so
        // the result is measured again on disk before a package is looked for.
        if (auto r = ZipArchive::checkArchiveSize(item, zipLimits.maxArchiveBytes); !r)
            return unexpected(r.error());
        if (auto r = ZipArchive::listArchive(item); !r) return unexpected(r.error());
        if (auto r = ZipArchive::archiveUncompressedSize(item, zipLimits.maxUncompressedBytes,
                                                         zipLimits.maxEntries);
            !r)
            return unexpected(r.error());
        if (auto r = ZipArchive::unpackArchive(item, unzipped, zipLimits); !r) return unexpected(r.error());
        if (auto r =
                ZipArchive::measureUnpacked(unzipped, zipLimits.maxUncompressedBytes, zipLimits.maxEntries);
            !r)
            return unexpected(r.error());
        if (auto r = ZipArchive::checkUnpacked(unzipped); !r) return unexpected(r.error());
        auto package = findPackageFolder(unzipped, item.stem().string(), staging);
        if (!package) return unexpected(package.error());
        return stagePackageFolder(*package, staging);
    }
    if (extension == "yaml" || extension == "yml" || extension == "zoravevodu" ||
        extension == "applescript" || extension == "txt" || extension == "ts" || extension == "js") {
        auto text = Files::readAll(item);
        if (!text) return unexpected(platform(text.error()));
        // Other encodings are refused instead of converted; EILSEQ gives the platform's message
        // for an illegal byte sequence.
        if (!Text::isValidUTF8(*text)) return unexpected(fromErrno(EILSEQ, item));
        // Just "js" turns the TypeScript default off; for every other extension in this list it
        // stays on.
        return stageSnippetFile(*text, staging, extension != "js");
    }
    return unexpected(
        ExtensionLoadError::invalid("error.install.unsupportedFile", {item.filename().string()}));
}

Expected<StagedInstall, ExtensionLoadError> ExtensionLibrary::stageSnippet(std::string_view text) const {
    if (auto cloud = checkCloudState(); !cloud) return unexpected(cloud.error());
    auto staging = makeStagingFolder();
    if (!staging) return unexpected(staging.error());
    auto staged = stageSnippetFile(text, *staging, true);
    if (!staged) {
        std::error_code ignored;
        fs::remove_all(*staging, ignored);
    }
    return staged;
}

// Builds a package folder with one configuration file from the snippet, then reads it back from
// disk, so a snippet that parses but makes no valid package fails here and not after the install.
Expected<StagedInstall, ExtensionLoadError>
ExtensionLibrary::stageSnippetFile(std::string_view text, const fs::path& staging,
                                   bool typeScriptByDefault) const {
    auto snippet = SnippetParser::parse(text, typeScriptByDefault);
    if (!snippet) return unexpected(snippet.error());
    std::string name = "Snippet";
    // The identifier wins, then the English name, then "Snippet". With no identifier and the name
    // "Word Count" the folder is "Word-Count.zozuvidozi".
    if (const ConfigValue* identifier = snippet->config["identifier"];
        identifier && identifier->stringValue()) {
        name = *identifier->stringValue();
    } else if (const ConfigValue* title = snippet->config["name"]; title && title->localized({"en"})) {
        name = *title->localized({"en"});
    }
    const fs::path package = staging / (folderName(name) + ".zozuvidozi");
    std::error_code error;
    fs::create_directories(package, error);
    if (error) return unexpected(platform(error, package));
    const fs::path file = package / snippet->fileName();
    // Shell scripts are started as programs and need the executable bits; the other kinds pass no
    // mode.
    const bool isShell = snippet->kind.which() == Snippet::Kind::Case::shellScript;
    auto written =
        Files::writeAtomically(file, snippet->text, isShell ? std::optional<mode_t>(0755) : std::nullopt);
    if (!written) return unexpected(platform(written.error()));
    auto read = readPackage(package, Localizer::shared().extensionLanguages(), false);
    if (!read) return unexpected(read.error());
    return makeStagedInstall(std::move(*read), staging);
}

// Looks at the top level first, then one level down, and last takes the unpacked folder itself as
// the package if it holds a configuration file. With several packages on one level the directory
// order decides, and the rest are ignored.
Expected<fs::path, ExtensionLoadError> ExtensionLibrary::findPackageFolder(const fs::path& unzipped,
                                                                           const std::string& baseName,
                                                                           const fs::path& staging) const {
    auto listed = [](const fs::path& folder) {
        std::vector<fs::path> items;
        std::error_code error;
        // An entry that is not a directory, or cannot be opened, gives an empty list, so the inner
        // search can call this on plain files.
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            items.push_back(it->path());
        return items;
    };
    const auto top = listed(unzipped);
    for (const fs::path& child : top)
        if (lowercasedExtension(child) == "zozuvidozi") return child;
    for (const fs::path& child : top) {
        // macOS archives keep metadata here under the same names as the real items, which could be
        // mistaken for the package.
        if (child.filename() == "__MACOSX") continue;
        for (const fs::path& inner : listed(child))
            if (lowercasedExtension(inner) == "zozuvidozi") return inner;
    }
    // Case matters here: "Config.yaml" is accepted, "config.yaml" is not.
    const bool hasConfig = std::any_of(top.begin(), top.end(), [](const fs::path& child) {
        return child.filename().string().starts_with("Config");
    });
    if (!hasConfig) return unexpected(ExtensionLoadError::invalid("error.zip.noZozuvidozi"));
    // The folder is renamed after the archive because commit derives the installed name from the
    // staged folder; otherwise the extension would be installed as "unzipped".
    const fs::path package = staging / (folderName(baseName) + ".zozuvidozi");
    if (auto moved = Files::moveItem(unzipped, package); !moved) return unexpected(platform(moved.error()));
    return package;
}

Expected<StagedInstall, ExtensionLoadError>
ExtensionLibrary::stagePackageFolder(const fs::path& package, const fs::path& staging) const {
    // A script-form configuration with a snippet header is stored the way a snippet install would
    // store it: "\n" line ends, and executable when it is a shell script.
    if (auto config = ConfigLoader::findConfigFile(package)) {
        if (auto text = Files::readAll(*config); text && Text::isValidUTF8(*text)) {
            auto snippet = SnippetParser::parse(*text, true);
            // A configuration that does not parse as a snippet is treated as a plain one and left
            // as it is; readPackage below decides whether the package is valid.
            const auto kind = snippet ? snippet->kind.which() : Snippet::Kind::Case::config;
            if (kind == Snippet::Kind::Case::shellScript || kind == Snippet::Kind::Case::appleScript) {
                if (snippet->text != *text)
                    (void)Files::writeAtomically(*config, snippet->text); // best effort
                std::error_code ignored;
                if (kind == Snippet::Kind::Case::shellScript)
                    fs::permissions(*config, static_cast<fs::perms>(0755), fs::perm_options::replace,
                                    ignored);
            }
        }
    }
    auto read = readPackage(package, Localizer::shared().extensionLanguages(), false);
    if (!read) return unexpected(read.error());
    return makeStagedInstall(std::move(*read), staging);
}

// Tells the user what an install would replace. With "network" installed and "Network" and "files"
// offered, addedEntitlements holds just "files", since letter case is ignored. If nothing is
// replaced, the list stays empty even when the package has entitlements.
StagedInstall ExtensionLibrary::makeStagedInstall(ExtensionPackage package, const fs::path& staging) const {
    StagedInstall install(std::move(package), staging);
    std::set<std::string> replacedEntitlements;
    bool replacesAny = false;
    for (const auto& [folder, installed] : installedPackages()) {
        if (!installed || installed->identifier != install.package.identifier) continue;
        replacesAny = true;
        install.replaces.push_back(installed->name);
        // Entitlements of all replaced packages are pooled, so one that any of them had does not
        // count as added.
        for (const std::string& entitlement : installed->entitlements)
            replacedEntitlements.insert(Text::lowercased(entitlement));
    }
    if (replacesAny) {
        std::set<std::string> added;
        for (const std::string& entitlement : install.package.entitlements) {
            std::string lower = Text::lowercased(entitlement);
            if (!replacedEntitlements.contains(lower)) added.insert(lower);
        }
        install.addedEntitlements.assign(added.begin(), added.end());
        // The set has already dropped duplicates but orders by bytes; this puts the list in the
        // order of Text::compare.
        std::sort(install.addedEntitlements.begin(), install.addedEntitlements.end(),
                  [](const std::string& a, const std::string& b) { return Text::compare(a, b) < 0; });
    }
    return install;
}

} // namespace velmo

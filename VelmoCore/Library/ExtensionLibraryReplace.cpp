/*
 * Swaps the configuration of an installed extension for a new snippet in place, and puts the whole
 * folder back if anything goes wrong. The snippet and the current package are read first, then the
 * folder is copied to a private temporary backup, and after that the folder is changed. The
 * rewritten package is loaded again and must keep its identifier. Success drops the backup;
 * failure restores from it, and a failed restore leaves it on disk.
 */
#include "Base/Text.h"
#include "Base/UUID.h"
#include "Base/VelmoLog.h"
#include "Extension/ConfigLoader.h"
#include "Extension/JSHost.h"
#include "Extension/SnippetParser.h"
#include "Library/ExtensionLibrary.h"
#include "Locale/L10n.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <system_error>

namespace velmo {

namespace {

namespace fs = std::filesystem;

ExtensionLoadError fileError(const std::error_code& error, const fs::path& path) {
    return ExtensionLoadError::invalidText(path.string() + ": " + error.message());
}

ExtensionLoadError fileError(const FileError& error) {
    return ExtensionLoadError::invalidText(error.path.string() + ": " + error.description);
}

// "Config" or "Config.<anything>" in any letter case: names differ only in case on this system,
// and a stale "config.yaml" beside the new file would be read in its place.
bool isConfigName(const std::string& name) {
    std::string lower;
    for (const char c : name)
        lower += Text::asciiLowercased(c);
    // "Config", "config.yaml" and "CONFIG.js" match; "Configuration.txt" does not, as no dot
    // follows "config".
    return lower == "config" || lower.starts_with("config.");
}

// Links are copied as links, so neither saving nor restoring pulls in what they point to.
void copyTree(const fs::path& from, const fs::path& to, std::error_code& error) {
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
}

} // namespace

Expected<void, ExtensionLoadError> ExtensionLibrary::replaceContents(const fs::path& folder,
                                                                     std::string_view snippet,
                                                                     bool failForTesting) const {
    auto parsed = SnippetParser::parse(snippet, true);
    if (!parsed) return unexpected(parsed.error());
    const auto languages = L10n::extensionLanguages();
    auto current = ConfigLoader::load(folder, languages, false, runtime_.get());
    if (!current) return unexpected(current.error());
    const std::string kept = current->identifier;
    // Only the identifier is needed: a script host made for the reading is let go at once.
    if (current->jsHost) current->jsHost->retire();

    const fs::path backup = Files::systemTemporaryFolder() / (".velmo-modify-" + LibraryUUID::make());
    // mkdir fails on an existing name and sets the private mode at creation, so the copy is not
    // open to other users at any moment.
    if (::mkdir(backup.c_str(), 0700) != 0) {
        // Saved at once, because later calls may overwrite errno.
        const int code = errno;
        return unexpected(fileError(std::error_code(code, std::generic_category()), backup));
    }
    std::error_code error;
    const fs::path saved = backup / folder.filename();
    // The folder is still unchanged here, so a failed copy only needs the partial backup removed.
    copyTree(folder, saved, error);
    if (error) {
        std::error_code ignored;
        fs::remove_all(backup, ignored);
        return unexpected(fileError(error, folder));
    }

    const auto rewrite = [&]() -> Expected<void, ExtensionLoadError> {
        auto names = Files::names(folder);
        if (!names) return unexpected(fileError(names.error()));
        for (const auto& name : *names) {
            if (!isConfigName(name)) continue;
            std::error_code removeError;
            fs::remove_all(folder / name, removeError);
            if (removeError) return unexpected(fileError(removeError, folder / name));
        }
        const bool isShell = parsed->kind.which() == Snippet::Kind::Case::shellScript;
        if (auto written = Files::writeAtomically(folder / parsed->fileName(), parsed->text,
                                                  isShell ? std::optional<mode_t>(0755) : std::nullopt);
            !written)
            return unexpected(fileError(written.error()));
        // Placed after the write, so a test exercises the restore on a folder that has really
        // changed.
        if (failForTesting) return unexpected(ExtensionLoadError::invalidText("test"));
        auto reread = ConfigLoader::load(folder, languages, false, runtime_.get());
        if (!reread) return unexpected(reread.error());
        if (reread->jsHost) reread->jsHost->retire();
        // Installs find the package they replace by identifier, and keychain accounts are built
        // from it; a changed one would cut the extension off from both.
        if (reread->identifier != kept)
            return unexpected(ExtensionLoadError::invalidText(L10n::t("make.problem.identifierChanged")));
        return {};
    };
    auto outcome = rewrite();
    if (outcome) {
        std::error_code ignored;
        fs::remove_all(backup, ignored);
        return {};
    }

    std::error_code ignored;
    // Cleared completely first: files the rewrite added must vanish, and copying onto existing
    // files would fail without an overwrite option.
    fs::remove_all(folder, ignored);
    std::error_code restoreError;
    copyTree(saved, folder, restoreError);
    if (!restoreError) {
        fs::remove_all(backup, ignored);
        // The caller gets the error that stopped the rewrite, not a word about the restore.
        return outcome;
    }
    // The backup is now the only copy of the extension: it stays where the log says.
    if (log)
        log->write("확장을 원래대로 되돌리지 못했습니다. 백업: " + saved.string(),
                   folder.filename().string());
    return unexpected(
        ExtensionLoadError::invalidText(L10n::f("make.restoreFailed", {restoreError.message()})));
}

} // namespace velmo

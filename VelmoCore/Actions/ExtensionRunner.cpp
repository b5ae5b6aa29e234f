/*
 * Carries out the extension actions that take no script run of their own, and prepares the input
 * of those that do. A caller asks whether an action mentions the browser page, has the page filled
 * into the input if so, and then starts the URL, service, Shortcut or key action. The same script
 * reader serves that question and callers that want the text itself. Nothing is remembered between
 * calls: apart from the handed-in environment, what a run needs comes in as arguments, and a
 * Shortcut run adds a folder that it deletes again.
 */
#include "Actions/ExtensionRunner.h"

#include "Actions/URLTemplate.h"
#include "Base/Files.h"
#include "Base/Text.h"
#include "Base/URL.h"
#include "Base/UUID.h"
#include "Locale/L10n.h"
#include "Run/ProcessRunner.h"
#include "Run/TemporaryItems.h"
#include "Sync/CloudFiles.h"

#include <algorithm>

namespace velmo {

namespace {

// A plain, case-sensitive substring search: a longer word such as `browserUrlText`, or a mention
// in a comment, counts too. Missing text counts as no mention.
bool mentionsBrowserInJavaScript(const std::optional<std::string>& text) {
    return text &&
           (text->find("browserUrl") != std::string::npos || text->find("browserTitle") != std::string::npos);
}

// Puts one space between parts but none before the first text: {"", "a"} gives "a", while {"a",
// "", "b"} gives "a" and "b" with two spaces between them.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += ' ';
        text += part;
    }
    return text;
}

// The whole identifier must match, letter case included; an application without one is not a known
// browser.
bool isKnownBrowser(const std::optional<std::string>& identifier) {
    return identifier && std::ranges::find(ExtensionRunner::knownBrowsers, *identifier) !=
                             ExtensionRunner::knownBrowsers.end();
}

} // namespace

// Searches the texts an action would use for browser variables. A script that cannot be read yet
// counts as empty, so the answer can be false now and true once the file is there; asking may also
// start that file's download.
bool ExtensionRunner::needsBrowserContext(const ExtensionActionKind& kind,
                                          const ExtensionPackage& package) const {
    if (const auto* url = kind.get<ExtensionActionKind::Url>())
        return ScriptVariables::referencesBrowser(url->urlTemplate);
    if (const auto* script = kind.get<ExtensionActionKind::AppleScript>()) {
        // Parameters and script are searched as one text; the space keeps the last word of one
        // from merging with the first word of the other.
        return ScriptVariables::referencesBrowser(joined(script->parameters) + " " +
                                                  readScriptText(script->script, package).value_or(""));
    }
    if (const auto* shell = kind.get<ExtensionActionKind::ShellScript>()) {
        return ScriptVariables::referencesBrowser(shell->stdin.value_or("") + " " +
                                                  readScriptText(shell->script, package).value_or(""));
    }
    if (const auto* javaScript = kind.get<ExtensionActionKind::JavaScript>())
        return mentionsBrowserInJavaScript(readScriptText(javaScript->script, package));
    if (kind.is<ExtensionActionKind::ModuleAction>()) {
        // Without a module file there is no text to search.
        if (!package.module) return false;
        // The module path is wrapped as a file source, so it passes the same download and UTF-8
        // checks as a script file.
        return mentionsBrowserInJavaScript(readScriptText(ScriptSource::file(*package.module), package));
    }
    return false;
}

// Works on its own copy of the input. When no page comes back, both browser fields stay as they
// came in.
ScriptInput ExtensionRunner::addingBrowserContext(ScriptInput input, bool needed) const {
    // The reader may be an empty function, and calling an empty std::function throws, so it is
    // tested first.
    if (!needed || !environment_.browserPage) return input;
    if (std::optional<BrowserPage> page = environment_.browserPage(input.appBundleID)) {
        input.browserURL = page->url;
        input.browserTitle = page->title;
    }
    return input;
}

std::optional<std::string> ExtensionRunner::readScriptText(const ScriptSource& source,
                                                           const ExtensionPackage& package) const {
    // Inline text is returned as it stands; the checks below concern files only.
    if (source.kind == ScriptSource::Kind::inlineScript) return source.text;
    const std::filesystem::path file = package.directory / source.text;
    // Asked before reading, as the content is not on the disk yet. The call does not wait for the
    // download: this attempt yields nothing, and a later one can find the file.
    if (CloudFiles::isPending(file)) {
        CloudFiles::requestDownload(file);
        return std::nullopt;
    }
    auto text = Files::readAll(file);
    // Bytes that are not valid UTF-8 are treated like an unreadable file; callers get the same
    // empty result for both.
    if (!text || !Text::isValidUTF8(*text)) return std::nullopt;
    return std::move(*text);
}

namespace {

ActionOutcome openedOutcome(const Platform::OpenResult& opened) {
    if (opened) return ActionOutcome::success();
    return ActionOutcome::failure(opened.error().reason);
}

} // namespace

// Expands the template, then chooses who opens the result. Both modifier bits are read
// independently: flags of 0xA0000 hold 0x80000 and 0x20000, so the query goes in verbatim and the
// application stays in the background.
ActionOutcome ExtensionRunner::openURLAction(std::string_view urlTemplate, const ScriptInput& input,
                                             bool cleanQuery, bool spacesAsPlus) {
    const bool verbatim = (input.modifierFlags & optionFlag) != 0;
    std::optional<std::string> url =
        URLTemplate::expand(urlTemplate, input, cleanQuery, spacesAsPlus, verbatim);
    // The message shows the template as written, since there is no expanded URL to show; nothing
    // has been opened at this point.
    if (!url) return ActionOutcome::failure(L10n::f("run.urlFailed", {FormatArg(std::string(urlTemplate))}));
    const bool activates = (input.modifierFlags & shiftFlag) == 0;

    // A web link chosen in a browser opens in that same browser.
    if (URLText::isWebLink(*url) && isKnownBrowser(input.appBundleID)) {
        // The identifier holds a value here, because isKnownBrowser is false without one. If that
        // browser cannot be found, control falls through to the general open below.
        if (auto browser = environment_.applications.application(*input.appBundleID))
            return openedOutcome(environment_.opener.open(*url, *browser, activates));
    }
    // Takes links that are not web links, links chosen outside a known browser, and the case where
    // the browser was not found.
    return openedOutcome(environment_.opener.open(*url, activates));
}

bool ExtensionRunner::performService(const std::string& name, const std::string& text,
                                     const std::optional<std::string>& html) {
    if (!environment_.performService) return false;
    // Text and HTML become two representations of one pasteboard item, not two items; the HTML
    // entry is left out when there is none.
    Platform::PasteboardItemData item = {{Platform::PasteboardType::plainText, text}};
    if (html) item.emplace_back("public.html", *html);
    return environment_.performService(name, item);
}

// Passes the selected text in and the result out through two files in a folder made for this run.
// Blocks until the child ends or the timeout passes.
ActionOutcome ExtensionRunner::runShortcut(const std::string& name, const ScriptInput& input) const {
    // A new UUID in the name gives each run its own folder, so runs at the same time do not mix
    // their files.
    const std::filesystem::path folder =
        environment_.temporaryDirectory /
        (std::string(TemporaryItems::shortcutFolderPrefix) + LibraryUUID::make());
    const std::filesystem::path inputFile = folder / "input.txt";
    const std::filesystem::path outputFile = folder / "output.txt";

    // The folder is the user's own and fresh: a link or another user's item in its place is refused
    // and left alone, as it is not this run's to delete.
    auto made = Files::privateFolder(folder);
    if (!made)
        return ActionOutcome::failure(
            L10n::f("run.shortcutInputFailed", {FormatArg(made.error().description)}));
    // Mode 0600 lets only the owner read or write the selected text. From here on the folder
    // belongs to this run, so a failed write removes it before returning.
    if (auto written = Files::writeAtomically(inputFile, input.match.text(), 0600); !written) {
        TemporaryItems::remove(folder);
        return ActionOutcome::failure(
            L10n::f("run.shortcutInputFailed", {FormatArg(written.error().description)}));
    }

    ProcessSpec spec;
    spec.executable = environment_.shortcutsProgram;
    // Each argument is its own element, so a Shortcut name with spaces stays one argument.
    spec.arguments = {"run",
                      name,
                      "-i",
                      inputFile.string(),
                      "-o",
                      outputFile.string(),
                      "--output-type",
                      "public.plain-text"};
    ProcessResult result = ProcessRunner::execute(spec, environment_.shortcutTimeout);

    // Stays as it is when the child succeeds but leaves no output file, or one that is not UTF-8:
    // the run then counts as a success without text.
    ActionOutcome outcome = ActionOutcome::success();
    // Tested before the exit code, so that a run cut off by the timeout is reported as such
    // whatever code it ended with.
    if (result.timedOut) {
        outcome = ActionOutcome::failure(L10n::f("run.shortcutTimeout", {FormatArg(name)}));
    } else if (result.exitCode != 0) {
        std::string errors = Text::trimmed(result.stderr, Text::Whitespace::whiteSpaceAndNewlines);
        outcome = ActionOutcome::failure(L10n::f("run.shortcutFailed", {FormatArg(name), FormatArg(errors)}));
    } else if (auto output = Files::readAll(outputFile); output && Text::isValidUTF8(*output)) {
        outcome = ActionOutcome::success(std::move(*output));
    }
    // Must come after the output file is read; success, failure and timeout all pass through here,
    // so the selected text does not stay behind.
    TemporaryItems::remove(folder);
    return outcome;
}

// Turns the sender's yes or no into an outcome. A missing application, a guard that stopped the
// keys and a refused press all arrive as false and give the same message. Without waits among the
// steps, `done` is called before this returns.
void ExtensionRunner::pressKeys(const ExtensionActionKind::KeyStrokes& keys, KeySender::Guard guard,
                                std::function<void(ActionOutcome)> done) {
    environment_.keySender.sendKeySteps(
        keys.steps, keys.target, std::move(guard), [done = std::move(done)](bool sent) {
            done(sent ? ActionOutcome::success() : ActionOutcome::failure(L10n::t("run.keyTargetMissing")));
        });
}

} // namespace velmo

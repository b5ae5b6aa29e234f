/*
 * Loads whole fixture folders from disk and compares each result, package or error, with one
 * expected text. A case names a folder; its test joins that to the fixture root, calls
 * ConfigLoader::load, and outcome turns the result into the text to compare. Folders under
 * Packages are read without evaluating modules, those under Errors with evaluation and with the
 * interface switched to English. That switch changes a setting shared by the process, so a guard
 * object restores it when the test ends. The fixture root depends on the environment variable
 * VELMO_TEST_DATA.
 */
#include "Extension/ConfigLoader.h"
#include "Locale/Localizer.h"
#include "Support/ExtensionPackageDump.h"
#include "Support/FakeJSRuntime.h"
#include "Support/TemporaryFolder.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace velmo {
namespace {

// An unset variable gives an empty text in place of a null pointer, which a path cannot be built
// from. The fixtures are then looked for relative to the working directory.
std::filesystem::path fixtures() {
    const char* data = std::getenv("VELMO_TEST_DATA");
    return std::filesystem::path(data ? data : "") / "Extensions";
}

// The error as "key [argument, ...]", or the finished text of an error without key.
std::string errorText(const ExtensionLoadError& error) {
    // This kind is told apart by its kind alone, so it returns before key and arguments are looked
    // at.
    if (error.kind == ExtensionLoadError::Kind::noConfig) return "noConfig";
    // Some errors carry a finished message and no key. Writing "text" for them gives results such
    // as "text [Config.yaml: Is a directory]", which cannot be mistaken for an error that has a
    // key.
    std::string out = error.key.empty() ? "text" : error.key;
    out += " [";
    for (std::size_t i = 0; i < error.args.size(); ++i) {
        // get_if gives null when the argument holds another type than a string. That argument is
        // written as "?", so it still counts in the list and the separators stay right.
        const std::string* text = std::get_if<std::string>(&error.args[i]);
        out += (i ? ", " : "") + (text ? *text : std::string("?"));
    }
    return out + "]";
}

// Success and failure share one text form, so a suite can mix them. The Script Header case relies
// on this: it stands among the packages but expects an error.
std::string outcome(const Expected<ExtensionPackage, ExtensionLoadError>& result) {
    return result ? ExtensionPackageDump::package(*result) : errorText(result.error());
}

// German comes first, so a package with a German name is expected as, for example, "Websuche
// (localized)", and others fall back to their remaining texts. These are the languages for reading
// package texts, separate from the interface language set below.
const std::vector<std::string> languages = {"de", "en"};

// Messages composed while reading are made in the interface language of that moment.
class EnglishInterface {
public:
    // The initialiser runs before the body, so the old choice is saved before English replaces it.
    EnglishInterface() : previous_(Localizer::shared().choice()) {
        Localizer::shared().setChoice(AppLanguage::en);
    }
    // Restoring in the destructor covers every way out of a test, including an assertion that
    // returns early. Without it, later tests in the same process would run with English messages.
    ~EnglishInterface() { Localizer::shared().setChoice(previous_); }
    // A copy would restore the language a second time when it is destroyed, possibly after someone
    // else has changed it, so copying is ruled out.
    EnglishInterface(const EnglishInterface&) = delete;
    EnglishInterface& operator=(const EnglishInterface&) = delete;

private:
    AppLanguage previous_;
};

// The folder is relative to Packages and may contain spaces or dots, since the test name is
// derived from it separately. The expected text is the full dump, or an error line.
struct FolderCase {
    const char* folder;
    const char* expected;
};

class PackageFolders : public testing::TestWithParam<FolderCase> {};

TEST_P(PackageFolders, ReadIntoTheWholePackage) {
    const FolderCase& c = GetParam();
    // With false as the last argument, modules are not evaluated. The Module package therefore
    // lists its module file and its static action, but nothing the script itself might add.
    auto result = ConfigLoader::load(fixtures() / "Packages" / c.folder, languages, false);
    EXPECT_EQ(outcome(result), c.expected);
}

// Where a configuration gives no identifier, the folder's name is expected, as with Key Strokes;
// Word Count and Snippet Search show snippets that bring their own. Old Shell declares version
// 4034 and may run data.txt without an interpreter, while Shell Tools declares 4035 and its
// data.txt action has an interpreter entry. In Menus the top-level url and icon belong to the
// outer action alone: the submenu entry "Inherits nothing" stays at none. In Scripts the path
// ./lib//main.JS is kept as written, neither tidied nor changed in case.
INSTANTIATE_TEST_SUITE_P(
    ConfigLoader, PackageFolders,
    testing::Values(FolderCase{"Web Search.zozuvidozi", R"(identifier: com.example.websearch
name: Websuche (localized)
icon: magnifyingglass
description: Searches the web.
duradorVersion: 4100
senseCategory: search
option engine (multiple): Suchmaschine
  default: "fast"
  values: [fast, deep]
  valueLabels: [Fast, Deep]
  allowNone
option token (secret): token
  description: Your API token
option verbose (boolean): verbose
  default: true
option count (string): count
  default: "3"
  multiline
option login (password): Log in
option  (heading): 
option  (heading): Advanced
actions:
- Websuche: url https://example.com/?q={text} cleanQuery spacesAsPlus
  icon: magnifyingglass
  requirements: [text, !paste, option(engine=fast)]
  regex: ^\w+$
  requiredApps: [com.example.editor]
  excludedApps: [com.example.terminal]
  before: copy
  after: paste-result
  stayVisible
  captureHtml
  restorePasteboard
  app: Browser link https://example.com/browser checkInstalled [com.example.browser.beta, com.example.browser]
  app: Other []
)"},
                    FolderCase{"Key Strokes", R"(identifier: Key Strokes
name: Key Strokes
icon: keyboard
actions:
- Undo twice: keyPress hid [6/0x100000, wait 200, 6/0x100000]
  icon: keyboard
- Key code: keyPress session [36/0x0]
  icon: keyboard
- Inherited: keyPress session [8/0x100000]
  icon: keyboard
- Nothing pressed: keyPress session []
  icon: keyboard
)"},
                    FolderCase{"Services", R"(identifier: Services
name: Services
actions:
- Make note: service Make New Note
- Run shortcut: shortcut Summarise
  requirements: []
)"},
                    FolderCase{"Shell Tools", R"(identifier: Shell Tools
name: Shell Tools
duradorVersion: 4035
actions:
- Sorted: shellScript file tool.sh mode login
- Counted: shellScript inline wc -w interpreter /bin/sh stdin input mode nonlogin
- Self-running: shellScript file run mode login
- With interpreter: shellScript file data.txt interpreter  mode none
)"},
                    FolderCase{"Old Shell", R"(identifier: Old Shell
name: Old Shell
duradorVersion: 4034
actions:
- Old Shell: shellScript file data.txt mode login
)"},
                    FolderCase{"AppleScript Calls", R"(identifier: AppleScript Calls
name: AppleScript Calls
actions:
- Call handler: appleScript file lib.applescript handler run_it parameters [one, 2]
- Call in file: appleScript file other.scpt handler go parameters [single]
- Inline: appleScript inline display dialog "hi"
- Own file: appleScript file other.scpt
)"},
                    FolderCase{"Menus", R"(identifier: Menus
name: Menus
icon: folder
actions:
- Menus: url https://example.com/{text}
  icon: folder
  submenu:
    - First: url https://example.com/first
    - Not a separator: none
    - Deeper: none
      submenu:
        - Deepest: service Look Up
    - Inherits nothing: none
)"},
                    FolderCase{"Scripts", R"(identifier: Scripts
name: Scripts
usesJavaScript
actions:
- From file: javaScript file ./lib//main.JS
- Inline: javaScript inline return text.toUpperCase()
)"},
                    FolderCase{"Only Options", R"(identifier: Only Options
name: Only Options
option mode (string): mode
)"},
                    FolderCase{"Linked Inside", R"(identifier: Linked Inside
name: Linked Inside
usesJavaScript
actions:
- Linked Inside: javaScript file alias.js
)"},
                    FolderCase{"Script Beside Actions", R"(identifier: Script Beside Actions
name: YAML wins
actions:
- Open: url https://example.com
)"},
                    FolderCase{"Shell Snippet", R"(identifier: Word Count
name: Wortzahl (localized)
actions:
- Wortzahl: shellScript file Config mode login
)"},
                    FolderCase{"Two Snippets", R"(identifier: Say It
name: Say It
actions:
- Say It: appleScript file Config.applescript
)"},
                    FolderCase{"URL Snippet", R"(identifier: Snippet Search
name: Snippet Search
actions:
- Snippet Search: url https://example.com/?q={text}
)"},
                    FolderCase{"Single Shell", R"(identifier: Single Shell
name: Single Shell
icon: textformat
actions:
- Single Shell: shellScript inline tr a-z A-Z interpreter /bin/zsh mode login
  icon: textformat
)"},
                    FolderCase{"Module", R"(identifier: com.example.module
name: Module
entitlements: [Dynamic]
usesJavaScript
module: main.js
actions:
- Static: none
  labelOnly
)"},
                    FolderCase{"TS Module", R"(identifier: TS Module
name: TS Module
usesJavaScript
module: Config.ts
)"},
                    // Whether a script is a module takes the JavaScript tokenizer, which only a runtime has.
                    FolderCase{"Script Header",
                               "error.module.loadFailed [Config.js, no JavaScript runtime is available]"}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "Web Search.zozuvidozi"
        // becomes "Web_Search_zozuvidozi". Two folders that differ only in replaced characters
        // would get the same name, which GoogleTest does not accept.
        std::string name;
        // The pointer is wrapped in a string because a range loop needs something with a beginning
        // and an end. The cast below keeps bytes above 127 from reaching isalnum as negative
        // values, which it is not defined for.
        for (char c : std::string(info.param.folder))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// The folder is relative to Errors and also serves as the test name without any replacement, so it
// must be made of letters, digits and underscores.
struct ErrorCase {
    const char* folder;
    const char* expected; // the error's key and arguments
};

class ErrorFolders : public testing::TestWithParam<ErrorCase> {};

// Each folder holds one fault; evaluation is asked for, so module faults show too.
TEST_P(ErrorFolders, FailWithTheExactError) {
    const ErrorCase& c = GetParam();
    // The guard has to exist before the load, because some arguments are texts composed while
    // reading, such as "no JavaScript runtime is available". Switching the language only for the
    // comparison would come too late. It lives until the end of the test.
    EnglishInterface english;
    // With true, a module is evaluated during the load. No runtime is set up here, so
    // moduleNoRuntime is expected to fail with exactly that reason.
    auto result = ConfigLoader::load(fixtures() / "Errors" / c.folder, languages, true);
    EXPECT_EQ(outcome(result), c.expected);
}

// Arguments must match to the character: "main.js " keeps its trailing blank, and a faulty key
// combo appears as the dictionary it was. Similar faults can have different keys: a configuration
// linked from outside is a readFailed, while a script linked from outside is a pathOutsidePackage.
// A list given as the shell script ends in the same error as a missing interpreter, and an option
// without a type reports unknownOptionType with no argument. The parse errors include the parser's
// own wording and position, so a change in the parser's messages shows up here too.
INSTANTIATE_TEST_SUITE_P(
    ConfigLoader, ErrorFolders,
    testing::Values(
        ErrorCase{"actionsItemNotDict", "error.config.actionsItemNotDict []"},
        ErrorCase{"badKeyCombo", "error.config.badKeyCombo [cmd nonsense]"},
        ErrorCase{"badKeyComboValue", "error.config.badKeyCombo [{keycode: [1, 2]}]"},
        ErrorCase{"badRegex", "error.config.badRegex [(unbalanced]"},
        ErrorCase{"bothJSAndTS", "error.config.bothJSAndTS []"},
        ErrorCase{"dynamicWithNetworkScript", "error.config.dynamicWithNetworkScript []"},
        ErrorCase{"fileMissing", "error.config.fileMissing [missing.scpt]"},
        ErrorCase{"fileUnreadable", "error.config.fileUnreadable [Config]"},
        ErrorCase{"fileUnreadableFolder", "error.config.fileUnreadable [Config]"},
        ErrorCase{"headerNotComment", "error.config.headerNotComment [Config.js]"},
        ErrorCase{"headerNotCommentDash", "error.config.headerNotComment [Config.js]"},
        ErrorCase{"interpreterNeededFor", "error.config.interpreterNeededFor [data.txt]"},
        ErrorCase{"interpreterNeededForUnversioned", "error.config.interpreterNeededFor [plain]"},
        ErrorCase{"interpreterNotForJS", "error.config.interpreterNotForJS []"},
        ErrorCase{"jsSnippetName", "error.config.jsSnippetName []"},
        ErrorCase{"jsonParse", "error.config.jsonParse [parse error at line 1, column 10: syntax error while "
                               "parsing value - unexpected '}'; expected '[', '{', or a literal]"},
        ErrorCase{"linkedConfigOutside",
                  "error.config.readFailed [The file lies outside the extension folder.]"},
        ErrorCase{"linkedScriptOutside", "error.config.pathOutsidePackage [lib.js]"},
        ErrorCase{"macOSRequired", "error.config.macOSRequired [99]"},
        ErrorCase{"moduleFlag", "error.config.moduleFlag [Config.ts]"},
        ErrorCase{"moduleMissing", "error.config.fileMissing [missing.js]"},
        ErrorCase{"moduleNoRuntime", "error.module.loadFailed [main.js, no JavaScript runtime is available]"},
        ErrorCase{"multipleNoValues", "error.config.multipleNoValues [pick]"},
        ErrorCase{"noAppleScriptSource", "error.config.noAppleScriptSource []"},
        ErrorCase{"noConfig", "noConfig"}, ErrorCase{"noHandler", "error.config.noHandler []"},
        ErrorCase{"noMarker", "error.snippet.noMarker []"},
        ErrorCase{"notScriptFile", "error.config.notScriptFile [main.js ]"},
        ErrorCase{"notScriptFileMjs", "error.config.notScriptFile [main.mjs]"},
        ErrorCase{"optionNoIdentifier", "error.config.optionNoIdentifier []"},
        ErrorCase{"optionTypeMissing", "error.config.unknownOptionType []"},
        ErrorCase{"optionsItemNotDict", "error.config.optionsItemNotDict []"},
        ErrorCase{"pathAbsolute", "error.config.pathOutsidePackage [/etc/passwd.js]"},
        ErrorCase{"pathOutsidePackage", "error.config.pathOutsidePackage [lib/../../secret.js]"},
        ErrorCase{"plistParse",
                  "error.config.plistParse [the data is not a readable XML or binary property list]"},
        ErrorCase{"readFailed", "error.config.readFailed [Is a directory]"},
        ErrorCase{"shellNeedsInterpreter", "error.config.shellNeedsInterpreter []"},
        ErrorCase{"shellScriptList", "error.config.shellNeedsInterpreter []"},
        ErrorCase{"staticBesideScriptFolder", "text [Config.yaml: Is a directory]"},
        ErrorCase{"staticBesideScriptMalformed",
                  "text [Config.yaml: The YAML configuration cannot be read: while parsing a flow sequence "
                  "at line 1, column 7: did not find expected ',' or ']' at line 2, column 1]"},
        ErrorCase{"submenuItemNotDict", "error.config.submenuItemNotDict []"},
        ErrorCase{"submenuWithActions", "error.config.submenuWithActions []"},
        ErrorCase{"topNotDict", "error.config.topNotDict []"},
        ErrorCase{"unknownAfter", "error.config.unknownAfter [nowhere]"},
        ErrorCase{"unknownBefore", "error.config.unknownBefore [paste_plain]"},
        ErrorCase{"unknownKeyComboTarget", "error.config.unknownKeyComboTarget [7]"},
        ErrorCase{"unknownOptionType", "error.config.unknownOptionType [Slider]"},
        ErrorCase{"unknownRequirement", "error.config.unknownRequirement [Sometimes]"},
        ErrorCase{"unknownShellMode", "error.config.unknownShellMode [Interactive]"},
        ErrorCase{"yamlFirstEvenIfBroken", "error.config.yamlParse [while parsing a flow sequence at line 1, "
                                           "column 7: did not find expected ',' or ']' at line 2, column 1]"},
        ErrorCase{"yamlNotUTF8", "error.config.yamlNotUTF8 []"},
        ErrorCase{"yamlParse", "error.config.yamlParse [while parsing a flow sequence at line 1, column 7: "
                               "did not find expected ',' or ']' at line 2, column 1]"}),
    [](const auto& info) { return std::string(info.param.folder); });

} // namespace
} // namespace velmo

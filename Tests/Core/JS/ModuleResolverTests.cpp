/*
 * Checks how the text given to require, together with the key of the module asking, becomes a
 * package file, a built-in library, nothing or an error. ResolverPackage lays out files whose
 * names compete and links that lead out of the package, and outcome turns each result into one
 * string so that tables of cases can be compared. The other tests look at the source that comes
 * back: unpacked, stripped of types, rewritten to CommonJS and held to a size limit. Links and
 * permissions are made on the real file system, so the results depend on how it treats them.
 */
#include "Base/LZFSE.h"
#include "JS/Transform/JSLibraries.h"
#include "JS/Transform/ModuleResolver.h"
#include "JS/Transform/ModuleTransform.h"
#include "JS/Transform/TSStripper.h"
#include "Locale/L10n.h"
#include "Support/ModulePackage.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace velmo {

namespace {

namespace fs = std::filesystem;

// What a resolution gave, in one line: the key and kind, nothing, or the message require shows.
std::string outcome(const Expected<std::optional<ModuleResolver::Resolution>, ModuleResolver::Error>& found,
                    std::string_view spec) {
    // The order of the checks matters: a failed result holds no optional to look into, and an
    // empty optional holds no resolution. Only the last line may read the key, giving for example
    // "data.json (json)".
    if (!found) return "error: " + ModuleResolver::message(found.error(), spec);
    if (!*found) return "<none>";
    return (*found)->key + ((*found)->json ? " (json)" : "");
}

// The package every resolution case looks into.
struct ResolverPackage : ModulePackage {
    // Several files exist only to compete or to be refused: util.js beside util.ts, a folder with
    // a module's extension, a file without any extension, and a package file with the name of a
    // built-in module.
    ResolverPackage() {
        write("util.js", "module.exports = 'js';");
        write("util.ts", "module.exports = 'ts';");
        write("typed.ts", "export const answer: number = 42;");
        write("packed.js.lzfse", LZFSE::encode("module.exports = 'packed';"));
        write("Main.JS", "");
        write("notes.txt", "not a module");
        write("data.json", "{\"a\": 1}");
        write("lib/a.js", "");
        write("lib/b.js", "");
        write("c.js", "");
        write("d.js", "");
        write("rot13-cipher.js", "module.exports = 'shadowed';");
        write("folder.js/inner.js", "");
        write("noext", "");
        // This file lies one level above the root. It has to exist, since otherwise the cases that
        // try to leave the package would give nothing merely because there was no file to find.
        write("../outside.js", "module.exports = 'outside';");
        // A relative link target counts from the folder that holds the link, so escape.js points
        // at the file just above the root, while alias.js points at c.js beside it.
        fs::create_symlink("../outside.js", root() / "escape.js");
        fs::create_symlink("c.js", root() / "alias.js");
        fs::create_directory_symlink("..", root() / "up");
    }
};

// from is the key of the requiring module: empty means the package root, a path means a package
// file, and the prefix "lib:" means a built-in module. Relative names start at that file's folder,
// so "./b" from "lib/a.js" becomes "lib/b.js".
struct ResolveCase {
    std::string spec;
    std::string from;
    std::string expected;
};

TEST(ModuleResolverTest, NamesResolveInsideThePackageInTheirOrder) {
    ResolverPackage package;
    // The case with a null character passes its length, 15, because a string made from the literal
    // alone would end after "./notes.txt" and repeat an earlier case. With the full length, the
    // text ends in ".js" although a C string call would see only the ".txt" name.
    const std::vector<ResolveCase> cases = {
        {"./util", "", "util.js"}, // ".js" before ".ts"
        {"./util.ts", "", "util.ts"},
        {"./packed", "", "packed.js.lzfse"},
        {"./Main.JS", "", "Main.JS"}, // extensions in any letter case
        {"./notes.txt", "", "<none>"},
        {"./notes", "", "<none>"},
        {"./noext", "", "<none>"},
        {"./data", "", "data.json (json)"},
        {"./folder", "", "<none>"}, // a folder named like a module is no module
        {"./b", "lib/a.js", "lib/b.js"},
        {"../c", "lib/a.js", "c.js"},
        {"./lib/../c", "", "c.js"},
        {"d", "lib/a.js", "d.js"},                       // bare names look at the package root
        {"rot13-cipher", "lib/a.js", "rot13-cipher.js"}, // a package file before a built-in
        {"../../x", "", "<none>"},
        {"../c", "", "<none>"},         // leaves the package: nothing, not even a built-in
        {"c/../../c", "", "<none>"},    // a bare name that leaves the package
        {"./escape", "", "<none>"},     // a link pointing outside
        {"./up/outside", "", "<none>"}, // through a folder link pointing outside
        {"./alias", "", "alias.js"},    // a link inside keeps its own name
        {"/etc/passwd", "", "<none>"},
        {"", "", "<none>"},
        {std::string("./notes.txt\0.js", 15), "", "<none>"},
        {"./c", "lib:entities", "<none>"}, // built-in modules reach no package file
        {"../c", "lib:entities", "<none>"},
        {"c", "lib:entities", "<none>"},
        {"missing", "", "<none>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome(ModuleResolver::resolve(c.spec, c.from, package.root()), c.spec), c.expected)
            << c.spec << " from " << c.from;
}

TEST(ModuleResolverTest, SourcesArriveDecompressedAndTransformed) {
    ResolverPackage package;
    auto packed = ModuleResolver::resolve("./packed", "", package.root());
    // Both layers are checked before the reads below: the outer one says that no error occurred,
    // the inner one that something was found.
    ASSERT_TRUE(packed.has_value() && packed->has_value());
    EXPECT_EQ((*packed)->source, "module.exports = 'packed';");

    auto typed = ModuleResolver::resolve("./typed", "", package.root());
    ASSERT_TRUE(typed.has_value() && typed->has_value());
    // The source has passed through two steps: the type annotation is gone, and the export has
    // become an assignment to exports.answer.
    EXPECT_EQ((*typed)->source.find(": number"), std::string::npos);
    EXPECT_NE((*typed)->source.find("exports.answer"), std::string::npos);

    auto json = ModuleResolver::resolve("./data.json", "", package.root());
    ASSERT_TRUE(json.has_value() && json->has_value());
    EXPECT_EQ((*json)->source, "{\"a\": 1}"); // JSON is handed on as written
}

TEST(ModuleResolverTest, BareNamesFallBackToBuiltInModules) {
    // A plain ModulePackage is needed here, because ResolverPackage has a file called
    // rot13-cipher.js that would be found first.
    ModulePackage package;
    // The same built-in module must be found from the root, from a package file and from another
    // built-in module.
    for (const std::string from : {"", "main.js", "lib:entities"}) {
        auto found = ModuleResolver::resolve("rot13-cipher", from, package.root());
        ASSERT_TRUE(found.has_value() && found->has_value()) << from;
        EXPECT_EQ((*found)->key, "lib:rot13-cipher");
        EXPECT_FALSE((*found)->json);
        EXPECT_EQ((*found)->source, *JSLibraries::source("rot13-cipher"));
    }
}

TEST(ModuleResolverTest, ARootReachedThroughALinkStillResolves) {
    ResolverPackage package;
    // The root is passed in as a link, while the files below it resolve to the real folder. A
    // check that a file lies inside the package fails here unless both paths are brought to the
    // same form first.
    fs::create_directory_symlink(package.root(), package.folder.path() / "linked");
    EXPECT_EQ(outcome(ModuleResolver::resolve("./c", "", package.folder.path() / "linked"), "./c"), "c.js");
}

TEST(ModuleResolverTest, UnreadableModulesFailWithTheirKey) {
    ModulePackage package;
    // The two quotes around the text make up the missing two bytes, so exact.json has exactly
    // maxModuleBytes bytes and over.json has one more.
    const std::string limit(ModuleResolver::maxModuleBytes - 2, 'a');
    package.write("exact.json", "\"" + limit + "\"");
    package.write("over.json", "\"" + limit + "a\"");
    package.write("latin1.js", "var s = '\xE9';");
    package.write("damaged.js.lzfse", "bvx2 certainly not a stream");
    package.write("empty.ts.lzfse", "");
    package.write("enum.ts", "enum Color { Red }");
    package.write("import.js", "import from;");
    // Accepted by the stripper, but no JavaScript once stripped; a ".js" file is left to the engine.
    package.write("broken.ts", "export const a = 1;\nconst b: number = ;");
    package.write("broken.js", "const b = ;");

    auto exact = ModuleResolver::resolve("./exact", "", package.root());
    ASSERT_TRUE(exact.has_value() && exact->has_value());
    // The limit is inclusive: a file of exactly this size is still accepted whole.
    EXPECT_EQ((*exact)->source.size(), ModuleResolver::maxModuleBytes);

    // Failures of the file itself are named by its key, including the ".lzfse" ending, while the
    // later rows start with the text given to require. Expected texts are built through the same
    // message functions, so a change of wording or language doesn't break them. The 2 for
    // broken.ts is the line of its bad statement.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"./over", L10n::f("error.module.fileTooLarge", {std::string("over.json")})},
        {"./latin1", L10n::f("error.module.notUTF8", {std::string("latin1.js")})},
        {"./damaged", L10n::f("error.module.corruptArchive", {std::string("damaged.js.lzfse")})},
        {"./empty", L10n::f("error.module.corruptArchive", {std::string("empty.ts.lzfse")})},
        // Errors of the transforms and of the file system name what was required.
        {"./enum", "./enum: " + TSStripper::strip("enum Color { Red }").error().description()},
        {"./import", "./import: " + ModuleTransform::toCommonJS("import from;").error().description()},
        {"./broken.ts",
         "./broken.ts: " +
             ExtensionLoadError::invalid("error.ts.resultUnparseable", {std::int64_t(2)}).description()},
    };
    for (const auto& [spec, message] : cases)
        EXPECT_EQ(outcome(ModuleResolver::resolve(spec, "", package.root()), spec), "error: " + message);
    EXPECT_EQ(outcome(ModuleResolver::resolve("./broken.js", "", package.root()), "./broken.js"),
              "broken.js");

    package.write("locked.js", "");
    // The file is created first and loses its permissions afterwards; it can still be found, but
    // no longer read.
    fs::permissions(package.root() / "locked.js", fs::perms::none);
    // The superuser may read a file whatever its permission bits say, so the check holds only for
    // other users.
    if (::geteuid() != 0) {
        EXPECT_EQ(outcome(ModuleResolver::resolve("./locked", "", package.root()), "./locked"),
                  "error: ./locked: " + std::generic_category().message(EACCES));
    }
}

TEST(ModuleResolverTest, DecompressionStopsAtItsLimit) {
    // The limit counts unpacked bytes: 1000 are allowed at 1000 and refused at 999, however small
    // the packed form is.
    const std::string packed = LZFSE::encode(std::string(1000, 'x'));
    EXPECT_EQ(ModuleResolver::decompress(packed, 1000, "k").value(), std::string(1000, 'x'));
    EXPECT_EQ(ModuleResolver::decompress(packed, 999, "k").error(),
              (ModuleResolver::FileError{"error.module.decompressTooLarge", "k"}));
    // Without its last four bytes the stream has no proper end. That must be an error, not a text
    // that is silently too short.
    EXPECT_EQ(ModuleResolver::decompress(packed.substr(0, packed.size() - 4), 1000, "k").error(),
              (ModuleResolver::FileError{"error.module.corruptArchive", "k"}));
}

} // namespace

} // namespace velmo

/*
 * Checks icon lookup by set and name, from compressed collection files and from the indexes beside
 * them. Small fixtures pin the rendering rules, the caching in a store and the choice between
 * index and file. The decoder and the shipped indexes are compared with a separate reference that
 * reads the whole document, over generated and real data. Tests that change files work in a
 * temporary folder, so the fixtures stay as they are.
 */
#include "Base/Files.h"
#include "Base/LZFSE.h"
#include "Base/Resources.h"
#include "Extension/IconifyIndex.h"
#include "Extension/IconifyLocal.h"
#include "Support/IconifyCollectionsReference.h"
#include "Support/TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace velmo;

namespace {

// When the variable is unset this gives the relative path "Iconify"; building a path from the null
// pointer would be undefined behaviour.
std::filesystem::path fixtures() {
    const char* data = std::getenv("VELMO_TEST_DATA");
    return std::filesystem::path(data ? data : "") / "Iconify";
}

// Builds the exact text a rendered icon must have. `size` is the finished pair of width and height
// attributes with their quotes, and the results are compared as whole strings, so attribute order
// and number format count too.
std::string svg(const std::string& size, const std::string& viewBox, const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + size + " viewBox=\"" + viewBox + "\">" + body +
           "</svg>";
}

// Each compressed fixture holds exactly the JSON of its source beside it.
TEST(IconifyLocal, FixturesMatchTheirSources) {
    for (const auto& entry : std::filesystem::directory_iterator(fixtures() / "source")) {
        SCOPED_TRACE(entry.path().filename().string());
        // The stem drops only the last extension: "fix.json" gives "fix", which leads to
        // "iconify-fix.json.lzfse".
        const std::string key = entry.path().stem().string();
        auto compressed = Files::readAll(fixtures() / ("iconify-" + key + ".json.lzfse"));
        ASSERT_TRUE(compressed.has_value());
        auto expanded = LZFSE::decode(*compressed);
        ASSERT_TRUE(expanded.has_value());
        EXPECT_EQ(*expanded, Files::readAll(entry.path()).value());
    }
}

TEST(IconifyLocal, RenderingFromTheFixtureFolder) {
    IconifyLocal::Store store(fixtures());
    const std::string plainBody = "<path d=\"M0 0h4\"/>";
    // Numbers are written in their short form: 24 without decimals, but 0.5 and 32.25 with theirs.
    // An empty optional stands for every kind of miss alike, whether the name is malformed, the
    // file unreadable, or the icon one that is not rendered.
    const std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> cases = {
        {"fix", "plain", svg("width=\"24\" height=\"20\"", "0 0 24 20", plainBody)},
        {"fix", "half", svg("width=\"24\" height=\"20\"", "0.5 -2 24 20", "<circle r=\"1\"/>")},
        {"fix", "early", std::nullopt},  // its collection was replaced by a later one of the same prefix
        {"fix", "nobody", std::nullopt}, // an icon without body; the alias of that name is not asked
        {"fix", "turned", std::nullopt},
        {"fix", "unturned", svg("width=\"24\" height=\"20\"", "0 0 24 20", "<b/>")},
        {"fix", "upside", std::nullopt},
        {"fix", "unmirrored", svg("width=\"24\" height=\"20\"", "0 0 24 20", "<d/>")},
        {"fix", "wide", svg("width=\"32.25\" height=\"20\"", "0 0 32.25 20", plainBody)},
        {"fix", "mirrored", std::nullopt}, // an alias that sets a flip, even to false
        {"fix", "quarter", std::nullopt},  // or a rotation, even to 0
        {"fix", "chained", std::nullopt},
        {"fix", "orphan", std::nullopt},
        {"fix", "lost", std::nullopt},
        {"fix", "fromstore", svg("width=\"16\" height=\"16\"", "0 0 16 16", "<e/>")},
        {"bare", "dot", svg("width=\"16\" height=\"16\"", "0 0 16 16", "<circle/>")},
        {"absent", "only", svg("width=\"16\" height=\"16\"", "0 0 16 16", "<f/>")},
        {"fix", "missing", std::nullopt},
        {"noprefix", "a", std::nullopt},
        {"notlzfse", "a", std::nullopt},
        {"wrongtype", "a", std::nullopt}, // one bad value makes the whole file unreadable
        {"Caps", "a", std::nullopt},      // its file exists, but the name is no set name
        {"fix", "Plain", std::nullopt},
        {"fi_x", "plain", std::nullopt},
        {"fix", "pl.ain", std::nullopt},
        {"", "plain", std::nullopt},
    };
    for (const auto& [set, name, expected] : cases) {
        SCOPED_TRACE(set + ":" + name);
        EXPECT_EQ(store.svg(set, name), expected);
    }
}

TEST(IconifyLocal, AFileIsReadOncePerStore) {
    TemporaryFolder folder;
    std::filesystem::copy_file(fixtures() / "iconify-store.json.lzfse",
                               folder.path() / "iconify-store.json.lzfse");
    IconifyLocal::Store store(folder.path());
    // Both lookups must come before the folder changes. The first makes the store remember that
    // there is no file for "fix"; the second makes it load iconify-store, which also holds icons
    // of that prefix.
    EXPECT_EQ(store.svg("fix", "plain"), std::nullopt);
    EXPECT_TRUE(store.svg("fix", "fromstore").has_value());

    // A file that appears later, or changes, is not read again.
    std::filesystem::copy_file(fixtures() / "iconify-fix.json.lzfse",
                               folder.path() / "iconify-fix.json.lzfse");
    // With the file gone, the last lookup below can succeed only from what the store already holds
    // in memory.
    std::filesystem::remove(folder.path() / "iconify-store.json.lzfse");
    EXPECT_EQ(store.svg("fix", "plain"), std::nullopt);
    EXPECT_TRUE(store.svg("fix", "fromstore").has_value());
}

// The store reads an index beside a collection file only when it was made from that very file;
// here the index holds other collections than the file, so each answer shows which was read.
TEST(IconifyLocal, AnIndexIsReadOnlyWhenItWasMadeFromTheFileBesideIt) {
    const auto other = IconifyLocal::readCollectionFile(fixtures() / "iconify-store.json.lzfse");
    ASSERT_TRUE(other.has_value());
    using Source = IconifyIndex::Source;
    // Each case holds a function instead of finished bytes, because the size and modification time
    // that go into the index are known only once the file has been copied into that case's own
    // folder.
    const std::vector<std::tuple<std::string, std::function<std::string(const Source&)>, bool, bool>> cases =
        {
            // name, index bytes from the file's own source, whether the file is there, index read
            {"made from this file", [&](const Source& source) { return IconifyIndex::write(*other, source); },
             true, true},
            {"made from a file of another size",
             [&](const Source& source) {
                 // Only the size is off, by one, while the time matches. The next case does the
                 // reverse, so each of the two values must be able to rule out the index by
                 // itself.
                 return IconifyIndex::write(*other, {source.size + 1, source.modified});
             },
             true, false},
            {"made before the file changed",
             [&](const Source& source) {
                 return IconifyIndex::write(*other, {source.size, source.modified - 1});
             },
             true, false},
            {"cut short",
             [&](const Source& source) {
                 // Header and source are still right here; the loss of a single byte at the end
                 // must be enough to fall back to the collection file.
                 std::string bytes = IconifyIndex::write(*other, source);
                 bytes.pop_back();
                 return bytes;
             },
             true, false},
            {"not an index", [](const Source&) { return std::string("velmoix2"); }, true, false},
            {"without its collection file",
             [&](const Source& source) { return IconifyIndex::write(*other, source); }, false, false},
        };
    for (const auto& [name, bytes, fileThere, indexRead] : cases) {
        SCOPED_TRACE(name);
        TemporaryFolder folder;
        const auto file = folder.path() / "iconify-fix.json.lzfse";
        std::filesystem::copy_file(fixtures() / "iconify-fix.json.lzfse", file);
        // Taken after the copy and before the possible removal below, since the case without a
        // collection file still needs an index that names a real source.
        const auto source = IconifyIndex::sourceOf(file);
        ASSERT_TRUE(source.has_value());
        ASSERT_TRUE(Files::writeAtomically(folder.path() / "iconify-fix.index", bytes(*source)).has_value());
        if (!fileThere) std::filesystem::remove(file);
        IconifyLocal::Store store(folder.path());
        // "fromstore" can come only from the index and "plain" only from the file. For the index
        // with a wrong size, the first is missing and the second renders. Without the collection
        // file both are missing, so an index alone is never used.
        EXPECT_EQ(store.svg("fix", "fromstore").has_value(), indexRead);
        EXPECT_EQ(store.svg("fix", "plain").has_value(), fileThere && !indexRead);
    }
}

// Whatever an index holds, reading it stays within its bytes: a cut one is refused, and a changed
// byte gives a refusal or an index whose lookups stay within it (the sanitizers watch).
TEST(IconifyLocal, DamagedIndexesAreRefusedOrReadSafely) {
    const auto collections = IconifyLocal::readCollectionFile(fixtures() / "iconify-fix.json.lzfse");
    ASSERT_TRUE(collections.has_value());
    // The source values 1 and 2 are arbitrary: reading from bytes has no file to compare them
    // with.
    const std::string bytes = IconifyIndex::write(*collections, {1, 2});
    ASSERT_TRUE(IconifyIndex::read(bytes).has_value());
    // Tries every proper prefix, starting with the empty string.
    for (std::size_t size = 0; size < bytes.size(); ++size)
        ASSERT_FALSE(IconifyIndex::read(bytes.substr(0, size)).has_value()) << size;
    std::size_t refused = 0;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        // The masks flip the lowest bit, the highest bit and all eight bits. XOR with a nonzero
        // mask always changes the byte, so no round tests the intact index by accident.
        for (const unsigned char mask : {0x01, 0x80, 0xff}) {
            std::string damaged = bytes;
            damaged[at] = static_cast<char>(static_cast<unsigned char>(damaged[at]) ^ mask);
            const auto index = IconifyIndex::read(damaged);
            if (!index) {
                ++refused;
                continue;
            }
            // The answers are dropped because a changed byte may rightly change them; only the
            // memory accesses matter. In the intact fixture the first three names render and the
            // last three do not, so both outcomes of a lookup are exercised.
            for (const std::string name : {"plain", "half", "wide", "chained", "orphan", "missing"})
                (void)index->svg("fix", name);
        }
    }
    // Guards against a reader that accepts everything, which the loop above would not notice.
    EXPECT_GT(refused, 0u);
}

// Every shipped collection file has the index the build wrote beside it, made from it; and that
// index answers exactly as the collections read whole through a document tree, for every icon and
// alias of every collection, and for names and prefixes that none of them holds.
TEST(IconifyLocal, ShippedIndexesAnswerAsTheWholeCollections) {
    const auto bundle = Resources::coreBundle();
    ASSERT_TRUE(bundle.has_value());
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(*bundle)) {
        const std::string fileName = entry.path().filename().string();
        if (!fileName.starts_with("iconify-") || !fileName.ends_with(".json.lzfse")) continue;
        ++files;
        SCOPED_TRACE(fileName);
        const auto expanded = LZFSE::decode(Files::readAll(entry.path()).value());
        ASSERT_TRUE(expanded.has_value());
        const auto whole = IconifyCollectionsReference::decode(*expanded);
        ASSERT_TRUE(whole.has_value());
        // 8 is the length of "iconify-" and 11 that of ".json.lzfse". For
        // "iconify-mdi.json.lzfse", 22 characters long, this leaves the 3 characters "mdi".
        const std::string key = fileName.substr(8, fileName.size() - 8 - 11);
        const auto index = IconifyIndex::open(*bundle / ("iconify-" + key + ".index"));
        ASSERT_TRUE(index.has_value());
        // If the recorded source differed from the file as it is now, a store would pass over the
        // index and read the collection file.
        EXPECT_EQ(index->source(), IconifyIndex::sourceOf(entry.path()).value());

        std::vector<std::string> differing;
        std::size_t rendered = 0;
        for (const auto& [prefix, collection] : *whole) {
            // In byte order the empty name sorts before every other name, and "~" after names made
            // of lower-case letters, digits and hyphens, so lookups beyond both ends are tried.
            std::vector<std::string> names = {"", "no-such-icon", "~"};
            for (const auto& [name, icon] : collection.icons)
                names.push_back(name);
            if (collection.aliases)
                for (const auto& [name, alias] : *collection.aliases) {
                    names.push_back(name);
                    // A near miss that differs from a real name only after its end. Should such a
                    // name exist after all, the test still holds, because the expected answer is
                    // rendered from the collection.
                    names.push_back(name + "-");
                }
            for (const std::string& name : names) {
                const auto expected = IconifyLocal::render(collection, name);
                rendered += expected.has_value();
                // Differences are collected instead of checked one by one, so that a broken index
                // does not print a failure for every icon.
                if (index->svg(prefix, name) != expected) differing.push_back(prefix + ":" + name);
            }
            // The first icon is used below, which an empty map does not have. Its name is real, so
            // only the lengthened prefix can cause the miss.
            if (!collection.icons.empty()) {
                EXPECT_EQ(index->svg(prefix + "-", collection.icons.begin()->first), std::nullopt);
            }
        }
        // The minimum keeps this from ever growing the list; a plain resize to 20 would fill it
        // with empty strings and fail the check below.
        differing.resize(std::min<std::size_t>(differing.size(), 20)); // the first few tell enough
        EXPECT_THAT(differing, testing::IsEmpty());
        // Two sides that both find nothing would agree as well, so each file must really render a
        // good number of icons.
        EXPECT_GT(rendered, 100u);
    }
    // Without this the test would pass on a bundle in which no file name matched.
    EXPECT_GE(files, 7u);
}

TEST(IconifyLocal, WithoutAFolderNothingIsFound) {
    IconifyLocal::Store store(std::nullopt);
    EXPECT_EQ(store.svg("fix", "plain"), std::nullopt);
}

TEST(IconifyLocal, DecodingRefusesWrongTypes) {
    // The top level must be an array, and "prefix" and "icons" are required. Null counts as absent
    // for "aliases" and "width" but is refused for "icons". A rotation of 2.0 passes as a whole
    // number while 1.5 does not, and unknown members are ignored.
    const std::vector<std::pair<std::string, bool>> cases = {
        {R"([])", true},
        {R"([{"prefix":"a","icons":{},"aliases":null,"width":null}])", true},
        {R"([{"prefix":"a","icons":{"x":{"rotate":2.0,"unknown":"y"}}}])", true},
        {R"({"prefix":"a","icons":{}})", false},
        {R"([{"icons":{}}])", false},
        {R"([{"prefix":"a"}])", false},
        {R"([{"prefix":"a","icons":null}])", false},
        {R"([{"prefix":1,"icons":{}}])", false},
        {R"([{"prefix":"a","icons":{},"width":"24"}])", false},
        {R"([{"prefix":"a","icons":{"x":{"body":1}}}])", false},
        {R"([{"prefix":"a","icons":{"x":{"rotate":1.5}}}])", false},
        {R"([{"prefix":"a","icons":{"x":{"vFlip":1}}}])", false},
        {R"([{"prefix":"a","icons":{},"aliases":[]}])", false},
        {R"([{"prefix":"a","icons":{"x":"body"}}])", false},
        {R"(not json)", false},
    };
    for (const auto& [json, readable] : cases) {
        SCOPED_TRACE(json);
        EXPECT_EQ(IconifyLocal::decodeCollections(json).has_value(), readable);
    }
}

// Documents shaped like collection files with every kind of fault a file can hold: members of each
// type, null, named twice, unknown members holding containers, aliases of each shape. Whatever the
// document, the product's reader and a reading through a whole document tree agree.
TEST(IconifyLocal, DecodingAgreesWithAReadingOfTheWholeDocument) {
    // The fixed seed makes a failing document come up again on the next run with the same standard
    // library.
    std::mt19937 random(20261218);
    // Gives an index from 0 to count - 1. The count must be at least 1, as 0 would wrap around to
    // a huge upper bound.
    const auto pick = [&](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    // A std::function, because the lambda calls itself by name. Beyond depth 2 only the first
    // seven cases can be picked, all scalars, which ends the recursion: a start at 3 gives a
    // scalar, at 2 at most one level of containers, at 1 at most two.
    const std::function<std::string(int)> anyValue = [&](int depth) -> std::string {
        switch (pick(depth > 2 ? 7 : 9)) {
        case 0:
            return "null";
        case 1:
            return pick(2) ? "true" : "false";
        case 2:
            return std::to_string(static_cast<int>(pick(400)) - 200);
        case 3:
            return pick(2) ? "2.0" : "1.5";
        case 4:
            return "1e300";
        case 5:
            return "\"<path d='M0'/>\"";
        case 6:
            return "9223372036854775807";
        case 7:
            return "[" + anyValue(depth + 1) + "," + anyValue(depth + 1) + "]";
        default:
            return "{\"k\":" + anyValue(depth + 1) + "}";
        }
    };
    // An object with the `required` members and up to `most` others, each named from `names`.
    const auto members = [&](std::vector<std::string> required, const std::vector<std::string>& names,
                             std::size_t most,
                             const std::function<std::string(const std::string&)>& valueOf) {
        std::vector<std::string> chosen = std::move(required);
        // Inserting at a random place, the end included, puts required members in any order. The
        // extra names are drawn from the full list, so a required name or an earlier extra can
        // occur twice.
        for (std::size_t count = pick(most + 1), index = 0; index < count; ++index)
            chosen.insert(chosen.begin() + static_cast<std::ptrdiff_t>(pick(chosen.size() + 1)),
                          names[pick(names.size())]);
        std::string text;
        for (const std::string& name : chosen)
            text += (text.empty() ? "\"" : ",\"") + name + "\":" + valueOf(name);
        return "{" + text + "}";
    };
    const std::vector<std::string> iconNames = {"body", "parent", "width", "height", "left",
                                                "top",  "hFlip",  "vFlip", "rotate", "other"};
    const auto icon = [&](int) {
        return members({"body"}, iconNames, 3, [&](const std::string& name) {
            // One member in eight gets a scalar of any type whatever its name; the others get a
            // fitting value, so that many documents stay readable.
            if (pick(8) == 0) return anyValue(3);
            if (name == "body" || name == "parent") return std::string("\"b\"");
            if (name == "hFlip" || name == "vFlip") return std::string("false");
            return std::string("24");
        });
    };
    const auto iconMap = [&] {
        return members({}, {"a", "b", "c"}, 3,
                       [&](const std::string&) { return pick(10) ? icon(0) : anyValue(3); });
    };
    const std::vector<std::string> collectionNames = {"prefix", "icons", "aliases", "width",
                                                      "height", "left",  "top",     "info"};
    const auto collection = [&] {
        return members({"prefix", "icons"}, collectionNames, 3, [&](const std::string& name) {
            if (pick(8) == 0) return anyValue(2);
            // With only two prefixes, two collections in one document often share one, which tests
            // that both readers settle the clash alike.
            if (name == "prefix") return std::string(pick(2) ? "\"p\"" : "\"q\"");
            if (name == "icons" || name == "aliases") return iconMap();
            return std::string("16");
        });
    };
    std::size_t readable = 0;
    for (int document = 0; document < 3000; ++document) {
        std::string json = "[";
        // One or two elements; about one in twelve is an arbitrary value instead of a collection.
        for (std::size_t count = 1 + pick(2), index = 0; index < count; ++index)
            json += (index ? "," : "") + (pick(12) ? collection() : anyValue(1));
        json += "]";
        // Now and then the enclosing array is left out, which must make the document unreadable
        // however good the collection is.
        if (pick(40) == 0) json = collection();
        SCOPED_TRACE(json);
        const auto product = IconifyLocal::decodeCollections(json);
        // Compares the optionals themselves: both readers must refuse, or both must accept with
        // equal collections.
        ASSERT_EQ(product, IconifyCollectionsReference::decode(json));
        readable += product.has_value();
    }
    // Both outcomes are well represented.
    EXPECT_GT(readable, 300u);
    // Together the bounds ask for more than 10 and less than 90 percent of the 3000 documents to
    // be readable.
    EXPECT_LT(readable, 2700u);
    // Nesting beyond the bound is refused as a document read refuses it.
    const std::string deep =
        "[{\"prefix\":\"p\",\"icons\":{},\"info\":" + std::string(600, '[') + std::string(600, ']') + "}]";
    // The brackets are balanced and sit in the unknown member "info", so the 600 levels alone
    // cause the refusal: depth counts even in content that is otherwise ignored.
    EXPECT_EQ(IconifyLocal::decodeCollections(deep), std::nullopt);
    EXPECT_EQ(IconifyCollectionsReference::decode(deep), std::nullopt);
}

// The shipped collections: each file decodes, and a known icon of every set renders.
TEST(IconifyLocal, ShippedCollections) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"mdi", "home", "width=\"24\" height=\"24\" viewBox=\"0 0 24 24\""},
        {"mdi", "123", "width=\"24\" height=\"24\" viewBox=\"0 0 24 24\""}, // an alias
        {"lucide", "house", "width=\"24\" height=\"24\" viewBox=\"0 0 24 24\""},
        {"tabler", "home", "width=\"24\" height=\"24\" viewBox=\"0 0 24 24\""},
        {"ph", "house", "width=\"256\" height=\"256\" viewBox=\"0 0 256 256\""},
        {"simple-icons", "github", "width=\"24\" height=\"24\" viewBox=\"0 0 24 24\""},
        {"material-symbols", "home", "width=\"24\" height=\"24\" viewBox=\"0 0 24 24\""},
        {"heroicons", "home", "width=\"24\" height=\"24\" viewBox=\"0 0 24 24\""},
        {"octicon", "home-16", "width=\"16\" height=\"16\" viewBox=\"0 0 16 16\""},
        {"ri", "home-line", "width=\"24\" height=\"24\" viewBox=\"0 0 24 24\""},
        {"carbon", "home", "width=\"32\" height=\"32\" viewBox=\"0 0 32 32\""},
    };
    for (const auto& [set, name, size] : cases) {
        SCOPED_TRACE(set + ":" + name);
        auto result = IconifyLocal::svg(set, name);
        ASSERT_TRUE(result.has_value());
        // A reverse search limited to position 0 is a test for the start of the string. The "><"
        // after the size means that the tag ends right after viewBox and an element follows at
        // once.
        EXPECT_EQ(result->rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" " + size + "><", 0), 0u)
            << *result;
        EXPECT_NE(result->find("<path"), std::string::npos);
        EXPECT_TRUE(result->ends_with("</svg>"));
    }
    // The set itself is shipped, as the cases above show, so this miss comes from the icon name.
    EXPECT_EQ(IconifyLocal::svg("mdi", "no-such-icon-anywhere"), std::nullopt);
}

} // namespace

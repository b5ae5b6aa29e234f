#include "Base/Files.h"
#include "Base/LZFSE.h"
#include "Extension/IconifyLocal.h"
#include "Support/IconifyCollectionsReference.h"
#include "Support/TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace velmo;

namespace {

std::filesystem::path fixtures() {
    const char* data = std::getenv("VELMO_TEST_DATA");
    return std::filesystem::path(data ? data : "") / "Iconify";
}

std::string svg(const std::string& size, const std::string& viewBox, const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + size + " viewBox=\"" + viewBox + "\">" + body +
           "</svg>";
}

// Each compressed fixture holds exactly the JSON of its source beside it.
TEST(IconifyLocal, FixturesMatchTheirSources) {
    for (const auto& entry : std::filesystem::directory_iterator(fixtures() / "source")) {
        SCOPED_TRACE(entry.path().filename().string());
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
    EXPECT_EQ(store.svg("fix", "plain"), std::nullopt);
    EXPECT_TRUE(store.svg("fix", "fromstore").has_value());

    // A file that appears later, or changes, is not read again.
    std::filesystem::copy_file(fixtures() / "iconify-fix.json.lzfse",
                               folder.path() / "iconify-fix.json.lzfse");
    std::filesystem::remove(folder.path() / "iconify-store.json.lzfse");
    EXPECT_EQ(store.svg("fix", "plain"), std::nullopt);
    EXPECT_TRUE(store.svg("fix", "fromstore").has_value());
}

TEST(IconifyLocal, WithoutAFolderNothingIsFound) {
    IconifyLocal::Store store(std::nullopt);
    EXPECT_EQ(store.svg("fix", "plain"), std::nullopt);
}

TEST(IconifyLocal, DecodingRefusesWrongTypes) {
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
    std::mt19937 random(20261218);
    const auto pick = [&](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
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
            if (name == "prefix") return std::string(pick(2) ? "\"p\"" : "\"q\"");
            if (name == "icons" || name == "aliases") return iconMap();
            return std::string("16");
        });
    };
    std::size_t readable = 0;
    for (int document = 0; document < 3000; ++document) {
        std::string json = "[";
        for (std::size_t count = 1 + pick(2), index = 0; index < count; ++index)
            json += (index ? "," : "") + (pick(12) ? collection() : anyValue(1));
        json += "]";
        if (pick(40) == 0) json = collection();
        SCOPED_TRACE(json);
        const auto product = IconifyLocal::decodeCollections(json);
        ASSERT_EQ(product, IconifyCollectionsReference::decode(json));
        readable += product.has_value();
    }
    // Both outcomes are well represented.
    EXPECT_GT(readable, 300u);
    EXPECT_LT(readable, 2700u);
    // Nesting beyond the bound is refused as a document read refuses it.
    const std::string deep =
        "[{\"prefix\":\"p\",\"icons\":{},\"info\":" + std::string(600, '[') + std::string(600, ']') + "}]";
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
        EXPECT_EQ(result->rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" " + size + "><", 0), 0u)
            << *result;
        EXPECT_NE(result->find("<path"), std::string::npos);
        EXPECT_TRUE(result->ends_with("</svg>"));
    }
    EXPECT_EQ(IconifyLocal::svg("mdi", "no-such-icon-anywhere"), std::nullopt);
}

} // namespace

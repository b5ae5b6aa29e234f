#include "Base/DigestEngine.h"

#include <gtest/gtest.h>
#include <string>

namespace velmo {
namespace {

std::string hex(const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
    return out;
}

// The module the program ships is found by the path the program takes; it knows each algorithm
// by its name, an empty key is a key, and a name it does not know gives nothing.
TEST(DigestEngineTests, SharedModuleMakesDigestsAndHMACs) {
    const auto& engine = DigestEngine::shared();
    ASSERT_TRUE(engine) << engine.error().message;
    struct Case {
        const char* algorithm;
        std::optional<std::string> key;
        std::optional<std::string> digest;
    };
    const std::vector<Case> cases = {
        {"SHA224", std::nullopt, "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
        {"MD5", std::nullopt, "900150983cd24fb0d6963f7d28e17f72"},
        {"SHA256", std::string(), "fd7adb152c05ef80dccf50a1fa4c05d5a3ec6da95575fc312ae7c5d091836351"},
        {"SHA512", std::string("key"),
         "3926a207c8c42b0c41792cbd3e1a1aaaf5f7a25704f62dfc939c4987dd7ce060009c5bb1c2447355b3216f10b537e9af"
         "a7b64a4e5391b0d631172d07939e087a"},
        {"WHIRLPOOL-OF-NOTHING", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.algorithm);
        const auto digest = engine->digest("abc", c.algorithm, c.key);
        ASSERT_EQ(digest.has_value(), c.digest.has_value());
        if (!digest) continue;
        EXPECT_EQ(hex(*digest), *c.digest);
    }
}

// A module that is missing and a library that is not the module are errors naming the file, never
// the end of the program.
TEST(DigestEngineTests, UnloadableModuleIsAnError) {
    const auto missing = DigestEngine::load("/nonexistent/velmo-digest.so");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find("/nonexistent/velmo-digest.so"), std::string::npos);

    const auto other = DigestEngine::load("libm.so.6");
    ASSERT_FALSE(other);
    EXPECT_NE(other.error().message.find(DigestModule::entryName), std::string::npos);
}

} // namespace
} // namespace velmo

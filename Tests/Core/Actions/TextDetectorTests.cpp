/*
 * Runs the detector on a text that is one whole link and on blank text, with the domain list read
 * from the test data folder.
 */
#include "Actions/TextDetector.h"
#include "Actions/TopLevelDomains.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace velmo {
namespace {

const TopLevelDomains& fixtureDomains() {
    // The static is initialised once, so the list is read a single time and the returned reference
    // stays valid for later tests.
    static const TopLevelDomains domains = [] {
        const char* data = std::getenv("VELMO_TEST_DATA");
        auto read = TopLevelDomains::read(std::filesystem::path(data ? data : "") / "PublicSuffix" /
                                          "public_suffix_list.dat");
        // Without the list no result would mean anything, so the run stops here.
        if (!read) std::abort();
        return *read;
    }();
    return domains;
}

TEST(TextDetectorTest, WholeTextLink) {
    const DetectedContent content = TextDetector::detect("https://example.com/a", fixtureDomains());
    EXPECT_EQ(content.urls, std::vector<std::string>{"https://example.com/a"});
    EXPECT_EQ(content.webURLs, std::vector<std::string>{"https://example.com/a"});
    EXPECT_TRUE(content.isURL);
    EXPECT_EQ(TextDetector::detect(" \n\t", fixtureDomains()), DetectedContent{});
}

} // namespace
} // namespace velmo

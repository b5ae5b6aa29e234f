/*
 * Pins the stored names of the search engines and their order, and checks that reading accepts
 * only exact names, from plain text and from JSON alike.
 */
#include "Base/JSON.h"
#include "Settings/SearchEngine.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

TEST(SearchEngineTest, RawValuesInOrderAndExactReading) {
    const char* names[] = {"google",  "naver",  "daum",   "duckduckgo", "duckai",
                           "chatgpt", "claude", "gemini", "grok",       "perplexity"};
    // Has to stop the test on a mismatch, since the loop uses one index for both arrays.
    ASSERT_EQ(std::size(names), allSearchEngines.size());
    for (std::size_t index = 0; index < allSearchEngines.size(); ++index) {
        EXPECT_EQ(rawValue(allSearchEngines[index]), names[index]);
        EXPECT_EQ(searchEngineFromRaw(names[index]), allSearchEngines[index]);
        EXPECT_EQ(searchEngineFromJSON(JSONValue(names[index])), allSearchEngines[index]);
    }
    for (const char* text : {"Google", "bing", ""})
        EXPECT_EQ(searchEngineFromRaw(text), std::nullopt) << text;
    // Valid JSON of other shapes gives no engine; even an array holding a valid name is not
    // unwrapped.
    for (const char* json : {"0", "false", "null", "[\"google\"]", "{}"}) {
        EXPECT_EQ(searchEngineFromJSON(*JSON::read(json)), std::nullopt) << json;
    }
}

} // namespace

} // namespace velmo

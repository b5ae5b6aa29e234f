/*
 * Loads the shipped rules, hypotheses and locales, builds one engine from them and runs each
 * corpus text through fact analysis and then judgement. The detections found in the first step
 * feed the second, together with the same region.
 */
#include "Base/Files.h"
#include "Base/JSON.h"
#include "Base/Resources.h"
#include "Base/Text.h"
#include "Sense/Facts/SenseEvidenceEngine.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace velmo {
namespace {

// The shipped rule and locale files against a corpus of texts whose reading is clear: each text,
// judged in its region, must make the named hypothesis certain (or none, for null).
TEST(SenseCorpus, ShippedRulesReadTheCorpus) {
    const std::optional<std::filesystem::path> bundle = Resources::coreBundle();
    ASSERT_TRUE(bundle);
    const SenseEvidenceEngine::LoadedResources loaded = SenseEvidenceEngine::loadResources(*bundle);
    ASSERT_FALSE(loaded.rules.empty());
    const SenseEvidenceEngine engine(loaded.rules, loaded.hypotheses, loaded.locales);
    // Checked before the corpus is read, so a missing hypothesis is reported by its id and not
    // only as a wrong reading.
    for (const std::string id :
         {"phone", "account", "math", "date", "tracking", "card", "rrn", "bizno", "postal", "idnum"}) {
        EXPECT_TRUE(std::any_of(loaded.hypotheses.begin(), loaded.hypotheses.end(),
                                [&](const SenseHypothesisInfo& info) { return info.id == id; }))
            << id;
    }
    for (const std::string id : {"card.fmt.shape", "card.check.luhnFail", "rrn.check.pass"}) {
        EXPECT_TRUE(std::any_of(loaded.rules.begin(), loaded.rules.end(), [&](const SenseRule& rule) {
            return rule.id == id;
        })) << id;
    }

    // `getenv` returns null when the variable is unset, and a path must not be built from that.
    const char* data = std::getenv("VELMO_TEST_DATA");
    ASSERT_TRUE(data);
    auto text = Files::readAll(std::filesystem::path(data) / "Sense" / "corpus.json");
    ASSERT_TRUE(text);
    auto corpus = JSON::read(*text);
    ASSERT_TRUE(corpus && corpus->arrayPayload());
    for (const JSONValue& entry : *corpus->arrayPayload()) {
        // Members are dereferenced unchecked: every corpus entry needs a text and a region, both
        // strings, and a `certain` member, even if that is null.
        const std::string& sample = *entry.member("text")->stringPayload();
        const std::string& region = *entry.member("region")->stringPayload();
        const SenseFacts facts = SenseFacts::analyze(sample, Time::SystemTime{}, {nullptr, region});
        // Counts code points other than whitespace, not bytes: "010 1234" gives 7.
        std::size_t total = 0;
        for (char32_t c : Text::codePoints(sample))
            total += Text::isWhitespace(c, Text::Whitespace::whiteSpaceAndNewlines) ? 0 : 1;
        const std::vector<SenseVerdict> verdicts =
            engine.judge(sample, {}, {}, facts.detections, total, region);
        // Only the first verdict is asked for a certain hypothesis, and having no verdicts counts
        // as having none.
        const SenseHypothesisScore* certain = verdicts.empty() ? nullptr : verdicts.front().certain();
        const JSONValue* expected = entry.member("certain");
        std::string lines;
        for (const SenseVerdict& verdict : verdicts)
            for (const std::string& line : verdict.debugLines())
                lines += line + "\n";
        if (expected->isNull()) {
            EXPECT_FALSE(certain) << sample << "\n" << lines;
        } else {
            // Stops the whole test, because the lines below dereference the pointer; the other
            // checks in this loop let the remaining texts run.
            ASSERT_TRUE(certain) << sample << "\n" << lines;
            EXPECT_EQ(certain->id, *expected->stringPayload()) << sample << "\n" << lines;
            EXPECT_GE(certain->score, SenseEvidenceEngine::certainScore);
        }
    }
}

} // namespace
} // namespace velmo

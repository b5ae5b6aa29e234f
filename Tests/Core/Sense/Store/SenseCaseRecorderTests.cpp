/*
 * Checks how one case record turns into JSON, into a row and into an entry of the live file. The
 * first tests build a SenseCaseRecord by hand and read back its JSON, looking at clipping,
 * rounding, optional parts and the masking of sensitive text. The later ones pass records through
 * SenseCaseRecorder: record() takes the case with a debug flag, flush() is called before the disk
 * is looked at, and readLive() turns the file's text back into cases.
 */
#include "Base/Files.h"
#include "Base/JSON.h"
#include "Base/Text.h"
#include "Sense/Facts/SenseEvidenceEngine.h"
#include "Sense/Store/SenseCaseRecorder.h"
#include "Support/TemporaryFolder.h"

#include <cmath>
#include <gtest/gtest.h>

namespace velmo {

namespace {

// A fixed instant keeps the expected "ts" constant: these seconds since the epoch come out as
// 2026-03-10T12:00:00Z.
const Time::SystemTime noon = Time::SystemTime(std::chrono::seconds(1773144000));

SenseCaseRecord plainCase(std::string text = "see https://x.test/a") {
    SenseCaseRecord record;
    record.date = noon;
    record.app = "Editor/Work";
    record.text = std::move(text);
    record.decision = "quiet";
    record.reason = "Quiet";
    record.ms = 12;
    record.signature = "sig";
    return record;
}

// The chunk sits in the verdict and in both pieces of evidence, so masking has to reach all three
// places. Each verdict made here also accounts for two evidence rows.
SenseVerdict verdict(std::string chunk, TextRange range) {
    SenseVerdict verdict;
    verdict.chunk = chunk;
    verdict.range = range;
    verdict.coverage = 1;
    verdict.hypotheses = {
        {"card", "카드", 1, true, {{"card", "card.luhn", chunk, 0.5}, {"card", "card.len", chunk, -0.2}}}};
    return verdict;
}

// The key must be present, as the pointer from member() is dereferenced without a test. Results
// taken from a temporary, as in at(record.json(), ...), are read within the same expression.
const JSONValue& at(const JSONValue& object, const std::string& key) {
    return *object.member(key);
}

std::string liveText(const std::filesystem::path& folder) {
    return Files::readAll(folder / SenseCaseRecorder::liveFile).value_or("");
}

std::vector<JSONValue> liveCases(const std::filesystem::path& folder) {
    return SenseCaseRecorder::readLive(liveText(folder));
}

} // namespace

TEST(SenseCaseRecordTest, TheJSONObjectHasElevenKeysAndClipsByCharacters) {
    // The limit is 600 characters as a reader sees them, not bytes: 599 letters plus é make 600.
    // The family emoji, one character of three emoji and two joiners (3 × 4 + 2 × 3 = 18 bytes),
    // drops out whole instead of being cut in the middle.
    SenseCaseRecord record = plainCase(std::string(599, 'a') + "é👩‍👩‍👧");
    // Signal text has its own limit of 200 characters, and coverage is rounded to three decimals,
    // so 0.0005 becomes 0.001. The two entries differ in validated because unset must come out as
    // null and stay distinct from false.
    record.signals = {{"url", std::string(201, 's'), {0, 3}, 0.0005, std::nullopt, std::nullopt, false},
                      {"phone", "p", {3, 1}, 1.0 / 3, false, std::nullopt, false}};
    record.intents = {{SenseIntent::protect, SenseCertainty::needsMeaning, 0.5, "증거"}};
    const JSONValue json = record.json();
    EXPECT_EQ(json.objectPayload()->size(), 11u);
    EXPECT_EQ(*at(json, "text").stringPayload(), std::string(599, 'a') + "é");
    EXPECT_EQ(record.text.size(), 599 + 2 + 18u); // the record keeps it whole
    EXPECT_EQ(*at(json, "ts").stringPayload(), "2026-03-10T12:00:00Z");
    const auto& signals = *at(json, "signals").arrayPayload();
    EXPECT_EQ(at(signals[0], "text").stringPayload()->size(), 200u);
    EXPECT_EQ(*at(signals[0], "coverage").numberPayload(), 0.001);
    EXPECT_TRUE(at(signals[0], "validated").isNull());
    EXPECT_EQ(*at(signals[1], "validated").boolPayload(), false);
    EXPECT_EQ(*at(signals[1], "coverage").numberPayload(), 0.333);
    EXPECT_EQ(JSON::write(at(json, "intents")),
              R"([{"certainty":"needsMeaning","evidence":"증거","intent":"protect"}])");

    // The dot follows from decision each time json() runs, so changing that one field on the same
    // record is enough.
    for (const auto& [decision, dot] : {std::pair{"certainNoAction", true},
                                        {"chatgptMissing", true},
                                        {"suggest", false},
                                        {"guard", false},
                                        {"quiet", false}}) {
        record.decision = decision;
        EXPECT_EQ(*at(record.json(), "finderDot").boolPayload(), dot) << decision;
    }
}

TEST(SenseCaseRecordTest, SubRecordsAppearOnlyWhenPresent) {
    SenseCaseRecord record = plainCase();
    // Confidence is rounded to two decimals with the half going up (0.125 to 0.13). The
    // 301-character why loses one character, while a summary of 700 passes uncut.
    record.chatgpt =
        SenseChatGPTInfo{true, "define", 0.125, 300, std::string(301, 'w'), std::string(700, 's')};
    SenseActionPick pick;
    pick.intent = "define";
    pick.via = SenseActionPick::Via::fallback;
    pick.storeCandidates = {"x.y"};
    record.actionPick = SenseActionPickInfo::from(pick, std::nullopt);
    record.circles = SenseCirclesInfo{3, "orbit", {"a", "b", "c"}};
    const JSONValue json = record.json();
    // The eleven basic keys plus chatgpt, actionPick and circles.
    EXPECT_EQ(json.objectPayload()->size(), 14u);
    const auto& chatgpt = at(json, "chatgpt");
    EXPECT_EQ(*at(chatgpt, "confidence").numberPayload(), 0.13);
    EXPECT_EQ(at(chatgpt, "why").stringPayload()->size(), 300u);
    EXPECT_EQ(at(chatgpt, "summary").stringPayload()->size(), 700u);
    // Unset fields are left out here, unlike the pick's chosen, which is written as null.
    const SenseChatGPTInfo unsent{false, {}, {}, {}, {}, {}};
    EXPECT_EQ(JSON::write(unsent.json()), R"({"sent":false})");
    EXPECT_EQ(JSON::write(at(json, "actionPick"), {.sortedKeys = true}),
              R"({"chosen":null,"intent":"define","storeCandidates":["x.y"],"via":"fallback"})");
    EXPECT_EQ(record.circles->line(), "intentCircles: 3 (orbit)");
    // An explicitly passed choice wins over actionID, which serves only when nothing is passed.
    pick.actionID = "builtin.dictionary";
    EXPECT_EQ(SenseActionPickInfo::from(pick, "chosen.one").chosen, "chosen.one");
    EXPECT_EQ(SenseActionPickInfo::from(pick, std::nullopt).chosen, "builtin.dictionary");
}

TEST(SenseCaseRecordTest, LinesAreCompactSortedUnescapedAndRefuseNonFiniteNumbers) {
    EXPECT_EQ(SenseCaseRecord::line(JSONValue::Object{{"b", "a/b"}, {"a", 1}}), R"({"a":1,"b":"a/b"})");
    // JSON has no form for NaN, so the whole line is refused even when the bad number is nested,
    // here in an array and below in a signal's coverage.
    EXPECT_FALSE(SenseCaseRecord::line(JSONValue::Object{{"x", JSONValue::Array{std::nan("")}}}));
    SenseCaseRecord record = plainCase();
    record.ms = 1;
    record.signals = {{"url", "u", {}, std::nan(""), std::nullopt, std::nullopt, false}};
    EXPECT_FALSE(SenseCaseRecord::line(record.json()));
}

TEST(SenseCaseRecordTest, SensitiveTextIsWrittenOnlyMasked) {
    SenseCaseRecord record = plainCase("pay 4111 1111 1111 1111 now");
    // Ranges are start and length: "pay " fills 0 to 3, the card number 4 to 22, and "now" starts
    // at 24. The signal and verdict on the card share the sensitive range and get masked; those on
    // "now" lie outside it and stay readable.
    record.sensitive = {{SenseFacts::SensitiveKind::card, {4, 19}}};
    record.signals = {{"card", "4111 1111 1111 1111", {4, 19}, 0.7, true, std::nullopt, false},
                      {"word", "now", {24, 3}, 0.1, std::nullopt, std::nullopt, false}};
    record.verdicts = {verdict("4111 1111 1111 1111", {4, 19}), verdict("now", {24, 3})};
    const std::string line = *SenseCaseRecord::line(record.json());
    EXPECT_EQ(line.find("4111"), std::string::npos) << line;
    EXPECT_NE(line.find("pay •••• •••• •••• 1111 now"), std::string::npos);
    EXPECT_NE(line.find(R"("text":"now")"), std::string::npos);

    const SenseCaseRow debugRow = SenseCaseRecorder::row(record, true);
    EXPECT_EQ(debugRow.text, "pay •••• •••• •••• 1111 now");
    EXPECT_EQ(debugRow.hypothesesJSON.find("4111"), std::string::npos);
    // Evidence follows verdict order: rows 0 and 1 belong to the card, 2 and 3 to "now". Evidence
    // text on a sensitive chunk is emptied, not masked as the row's text is.
    ASSERT_EQ(debugRow.evidence.size(), 4u);
    EXPECT_EQ(debugRow.evidence[0].text, "");
    EXPECT_EQ(debugRow.evidence[2].text, "now");
}

TEST(SenseCaseRecorderTest, OutsideDebugModeTheRowHasNoTextAndNoFileIsWritten) {
    TemporaryFolder folder;
    SenseCaseRecord record = plainCase();
    record.verdicts = {verdict("see", {0, 3})};
    record.session = "S";
    const SenseCaseRow row = SenseCaseRecorder::row(record, false);
    EXPECT_FALSE(row.text);
    EXPECT_EQ(row.hypothesesJSON.find("see"), std::string::npos);
    EXPECT_EQ(row.evidence.size(), 2u);
    EXPECT_EQ(row.session, "S");
    EXPECT_EQ(SenseCaseRecorder::row(record, true).text, "see https://x.test/a");

    // Declared before the recorder because the lambda holds it by reference; locals are destroyed
    // in reverse order, so the counter outlives the recorder.
    int rulesAsked = 0;
    SenseCaseRecorder recorder(folder.path() / "debug", nullptr,
                               [&rulesAsked]() -> std::shared_ptr<SenseRuleEngine> {
                                   ++rulesAsked;
                                   return nullptr;
                               });
    recorder.record(record, false);
    recorder.flush();
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "debug"));
    EXPECT_EQ(rulesAsked, 0) << "the rules are loaded only for a live file";
}

TEST(SenseCaseRecorderTest, TheLiveFileKeepsTheLast200DebugCasesInOrder) {
    TemporaryFolder folder;
    JSONValue::Array earlier;
    for (int i = 0; i < 200; ++i)
        earlier.push_back(JSONValue::Object{{"n", i}});
    const std::string old =
        "window.SENSE_LIVE = " + JSON::write(JSONValue::Object{{"cases", earlier}}) + ";\n\n\n";
    ASSERT_TRUE(Files::writeAtomically(folder.path() / SenseCaseRecorder::liveFile, old));
    SenseRule rule;
    rule.id = "r";
    rule.weight = 0.12345;
    rule.hits = 1.005;
    auto engine = std::make_shared<SenseEvidenceEngine>(
        std::vector<SenseRule>{rule}, std::vector<SenseHypothesisInfo>{}, std::vector<SenseLocaleData>{});
    SenseCaseRecorder recorder(folder.path(), nullptr,
                               [engine]() -> std::shared_ptr<SenseRuleEngine> { return engine; });
    // The 200 old cases and two new ones make 202, so n = 0 and n = 1 drop off the front. That
    // leaves n = 199 at index 197 and the new cases at 198 and 199.
    recorder.record(plainCase("first"), true);
    recorder.record(plainCase("second"), true);
    recorder.flush();
    const std::string text = liveText(folder.path());
    EXPECT_TRUE(text.starts_with("window.SENSE_LIVE = {\"cases\":[{\"n\":2}")) << text.substr(0, 60);
    EXPECT_TRUE(text.ends_with("Z\"};\n"));
    EXPECT_NE(text.find("\"Editor/Work\""), std::string::npos);
    const auto cases = liveCases(folder.path());
    ASSERT_EQ(cases.size(), 200u);
    EXPECT_EQ(*at(cases[197], "n").numberPayload(), 199);
    EXPECT_EQ(*at(cases[198], "text").stringPayload(), "first");
    EXPECT_EQ(*at(cases[199], "text").stringPayload(), "second");
    // Cuts the script down to its JSON: the prefix "window.SENSE_LIVE = " is 20 characters long
    // and the closing semicolon and newline take 2 more, hence size minus 22.
    const auto top = JSON::read(text.substr(20, text.size() - 22));
    ASSERT_TRUE(top);
    const auto& rules = *at(*top, "rules").arrayPayload();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(*at(rules[0], "weight").numberPayload(), 0.123);
    EXPECT_EQ(rules[0].objectPayload()->size(), 10u);
}

TEST(SenseCaseRecorderTest, LiveFilesAreReadInEitherFormAndDamagedOnesStartAfresh) {
    // Both a bare array and an object with a "cases" array are accepted. One element that is not
    // an object voids the whole list, and text without an equals sign, broken JSON or a "cases"
    // that is no array gives zero cases.
    const std::pair<std::string, std::size_t> cases[] = {
        {R"(window.SENSE_LIVE = [{"a":1},{"b":2}];)", 2},
        {"window.SENSE_LIVE = {\"cases\":[{\"a\":1}]};\n\n  \n", 1},
        {R"(window.SENSE_LIVE = [{"a":1},2];)", 0},
        {R"({"cases":[{"a":1}]})", 0},
        {"window.SENSE_LIVE = {oops", 0},
        {R"(x = {"cases":{"a":1}})", 0},
    };
    for (const auto& [text, count] : cases)
        EXPECT_EQ(SenseCaseRecorder::readLive(text).size(), count) << text;

    TemporaryFolder folder;
    ASSERT_TRUE(
        Files::writeAtomically(folder.path() / SenseCaseRecorder::liveFile, "garbage without equals"));
    // The rule source is left empty here, and the live file must be written all the same.
    SenseCaseRecorder recorder(folder.path(), nullptr, nullptr);
    recorder.record(plainCase("new"), true);
    recorder.flush();
    const auto live = liveCases(folder.path());
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(*at(live[0], "text").stringPayload(), "new");
}

} // namespace velmo

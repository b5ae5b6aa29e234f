/*
 * Checks how an interface language is chosen, how texts are looked up and formatted in it, and how
 * string tables are parsed. The fixture gives a test its own small bundle and log, so fallback,
 * caching and logging can be provoked by writing table files between lookups. The plain tests use
 * in-memory defaults and overridden environment variables, or the shared localiser, whose choice
 * has to be put back afterwards. The last tests read the real tables and sources through the
 * folder named by VELMO_TEST_DATA and compare the keys used in code with the keys that have texts.
 */
#include "Base/Defaults.h"
#include "Base/Environment.h"
#include "Base/Files.h"
#include "Base/Notifications.h"
#include "Base/Text.h"
#include "Base/VelmoLog.h"
#include "Locale/AppLanguage.h"
#include "Locale/L10n.h"
#include "Locale/Localizer.h"
#include "Locale/StringsTable.h"
#include "Support/TemporaryFolder.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

namespace velmo {

namespace fs = std::filesystem;

namespace {

// An unreadable or absent file gives the same empty string as an empty one. The checks for an
// empty log therefore hold whether or not a log file exists yet.
std::string readAll(const fs::path& path) {
    return Files::readAll(path).value_or(std::string());
}

// A literal's bytes, NUL bytes included.
template <std::size_t N> std::string withNulls(const char (&bytes)[N]) {
    // N counts the terminating NUL that the compiler adds, so N - 1 leaves it out. The explicit
    // length matters: built from the pointer alone, the UTF-16 samples below would end at their
    // first zero byte, after three bytes.
    return std::string(bytes, N - 1);
}

// Gives EXPECT_EQ a typed vector. A bare braced list can't be a macro argument, because the
// preprocessor splits it at its commas.
std::vector<std::string> languages(std::initializer_list<const char*> list) {
    return {list.begin(), list.end()};
}

// A private resource bundle with small tables, and a log file of its own.
class LocalizerFixture : public ::testing::Test {
protected:
    // The tables differ on purpose: "only.en" and "empty" exist in English alone, "ratio" in
    // Korean alone, and Arabic has just the greeting. The fallback tests depend on these gaps, so
    // adding a key to another table can make them pass without testing anything.
    void SetUp() override {
        bundle = root / "Velmo_VelmoCore.bundle";
        writeTable("en",
                   "\"greeting\" = \"Hello\";\n\"only.en\" = \"English only\";\n\"count\" = \"%d items\";\n"
                   "\"empty\" = \"\";\n");
        writeTable("ko", "\"greeting\" = \"안녕하세요\";\n\"count\" = \"%d개\";\n\"ratio\" = \"%.1f\";\n");
        writeTable("ar", "\"greeting\" = \"مرحبا\";\n");
        log = std::make_unique<VelmoLog>(root / "log" / "zub.log", 1 << 20, true);
    }
    // Creates the language folder if needed and replaces any earlier table, since opening the
    // stream truncates the file. The stream is a temporary that closes at the end of its
    // statement, so a lookup on the next line of a test sees the full content.
    void writeTable(const std::string& language, const std::string& content) {
        fs::create_directories(bundle / (language + ".lproj"));
        std::ofstream(bundle / (language + ".lproj") / "Localizable.strings", std::ios::binary) << content;
    }
    // Without a system list the localiser gets English, which keeps results independent of the
    // machine's settings. An empty global list is passed on as it is, and ExtensionLanguages
    // relies on that. The log is lent as a raw pointer and stays owned by the fixture, so a
    // localiser must not outlive the test body.
    std::unique_ptr<Localizer> make(AppLanguage choice, Localizer::LanguageList system = {},
                                    Localizer::LanguageList global = {}) {
        if (!system) system = [] { return languages({"en"}); };
        return std::make_unique<Localizer>(choice, bundle, std::move(system), std::move(global), log.get());
    }
    std::string logText() { return readAll(log->url()); }

    // Must stay above root, which is initialised from it. Members are destroyed in reverse order,
    // so the log is also gone before the folder's destructor runs.
    TemporaryFolder temporary{"velmo-l10n-"};
    fs::path root = temporary.path();
    fs::path bundle;
    std::unique_ptr<VelmoLog> log;
};

} // namespace

TEST(AppLanguage, RawValuesAndCases) {
    const std::vector<std::string> raws = {"system", "en", "ko", "ja", "zh-Hans", "zh-Hant",
                                           "de",     "fr", "es", "it", "ar",      "pt-BR"};
    // Stops the test on a mismatch, because the loop uses the same index for both lists.
    ASSERT_EQ(AppLanguages::allCases().size(), raws.size());
    for (std::size_t i = 0; i < raws.size(); ++i) {
        AppLanguage language = AppLanguages::allCases()[i];
        EXPECT_EQ(rawValue(language), raws[i]);
        EXPECT_EQ(appLanguageFromRaw(raws[i]), language);
        // The supported languages are all cases without "system", in the same order, hence the
        // shift by one: at i = 1, "en" must equal supported()[0]. The table test at the end also
        // needs English to come first.
        if (i > 0) {
            EXPECT_EQ(AppLanguages::supported()[i - 1], language);
        }
        EXPECT_EQ(isRightToLeft(language), language == AppLanguage::ar);
        EXPECT_EQ(autonym(language).empty(), language == AppLanguage::system);
    }
    // Raw values match exactly: case, separator and spaces all count, and a bare "pt" or "zh" is
    // not completed. The lenient reading of identifiers belongs to resolve, which accepts "pt" and
    // "EN-gb".
    for (const char* raw : {"EN", "zh-hans", "pt_BR", "pt", "zh", "", " en", "System"}) {
        EXPECT_FALSE(appLanguageFromRaw(raw).has_value()) << raw;
    }
}

// The order of the identifiers decides, and English is the answer when none is supported or the
// list is empty. With {"sv-SE", "de-DE"} the Swedish entry is passed over and German is taken.
TEST(AppLanguage, ResolveTakesTheFirstSupportedIdentifier) {
    struct Case {
        std::vector<std::string> identifiers;
        AppLanguage expected;
    };
    // For Chinese an explicit script beats the region, so "zh-Hant-CN" is Traditional. Without a
    // script, TW and HK give Traditional, while CN, SG or no region give Simplified. "system" is a
    // valid raw value but not a language, so it is skipped here like "C" or "!!". Underscores,
    // encodings and "@" suffixes are tolerated.
    const std::vector<Case> cases = {
        {{"sv-SE", "de-DE"}, AppLanguage::de},
        {{"sv-SE"}, AppLanguage::en},
        {{}, AppLanguage::en},
        {{"pt-PT"}, AppLanguage::ptBR},
        {{"pt-BR"}, AppLanguage::ptBR},
        {{"pt"}, AppLanguage::ptBR},
        {{"zh-TW"}, AppLanguage::zhHant},
        {{"zh-HK"}, AppLanguage::zhHant},
        {{"zh-Hant-CN"}, AppLanguage::zhHant},
        {{"zh-CN"}, AppLanguage::zhHans},
        {{"zh"}, AppLanguage::zhHans},
        {{"zh-SG"}, AppLanguage::zhHans},
        {{"system", "ja-JP"}, AppLanguage::ja},
        {{"", "!!", "ko-KR"}, AppLanguage::ko},
        {{"EN-gb"}, AppLanguage::en},
        {{"ar-EG", "en"}, AppLanguage::ar},
        {{"de_DE.UTF-8"}, AppLanguage::de},
        {{"zh_TW.UTF-8"}, AppLanguage::zhHant},
        {{"fr_FR@euro"}, AppLanguage::fr},
        {{"C", "POSIX", "it_IT"}, AppLanguage::it},
        {{"es-419"}, AppLanguage::es},
        {{"zh-Hans", "en"}, AppLanguage::zhHans},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& identifier : c.identifiers)
            shown += identifier + " ";
        EXPECT_EQ(AppLanguages::resolve(c.identifiers), c.expected) << shown;
    }
}

// The sources rank in this order: a valid VELMO_LANGUAGE, then Korean for a test run, then the
// stored choice, then "system". A test run is recognised by VELMO_UNDER_TEST or by the process
// name.
TEST(Localizer, ChoiceAtStart) {
    struct Case {
        Environment::Variables environment;
        std::string processName;
        const char* stored; // "zub.appLanguage", or null
        AppLanguage expected;
    };
    // "system" in VELMO_LANGUAGE is a full choice and ends the search, even under test with "fr"
    // stored. "JA" is no raw value, so that variable is ignored and the stored "fr" wins. An
    // unknown stored value such as "klingon" counts as none.
    const std::vector<Case> cases = {
        {{{"VELMO_LANGUAGE", "ja"}}, "velmo", "fr", AppLanguage::ja},
        {{{"VELMO_LANGUAGE", "ja"}, {"VELMO_UNDER_TEST", "1"}}, "velmo", nullptr, AppLanguage::ja},
        {{{"VELMO_LANGUAGE", "system"}, {"VELMO_UNDER_TEST", "1"}}, "velmo", "fr", AppLanguage::system},
        {{{"VELMO_LANGUAGE", "JA"}}, "velmo", "fr", AppLanguage::fr},
        {{{"VELMO_LANGUAGE", ""}}, "velmo", nullptr, AppLanguage::system},
        {{{"VELMO_UNDER_TEST", "1"}}, "velmo", "fr", AppLanguage::ko},
        {{}, "velmo-app-tests", "de", AppLanguage::ko},
        {{}, "velmo", "zh-Hant", AppLanguage::zhHant},
        {{}, "velmo", "klingon", AppLanguage::system},
        {{}, "velmo", nullptr, AppLanguage::system},
    };
    for (const auto& c : cases) {
        MemoryDefaults defaults;
        // A null leaves the key unset, which is a different case from a stored text that names no
        // language.
        if (c.stored) {
            ASSERT_TRUE(defaults.set("zub.appLanguage", JSONValue(c.stored)));
        }
        EXPECT_EQ(Localizer::choiceAtStart(c.environment, c.processName, defaults), c.expected)
            << c.processName << " stored " << (c.stored ? c.stored : "-");
    }
    // A stored value of the wrong type, here the number 3, is treated like a missing one and gives
    // "system".
    MemoryDefaults notText;
    ASSERT_TRUE(notText.set("zub.appLanguage", JSONValue(3)));
    EXPECT_EQ(Localizer::choiceAtStart({}, "velmo", notText), AppLanguage::system);
}

TEST_F(LocalizerFixture, FallsBackToEnglishThenToTheKeyAndLogsOnce) {
    auto localizer = make(AppLanguage::ko);
    EXPECT_EQ(localizer->string("greeting"), "안녕하세요");
    EXPECT_EQ(localizer->string("only.en"), "English only");
    // This key has no Korean entry, so the empty text arrives through the English fallback.
    // Testing the result for emptiness instead of presence would wrongly return the key.
    EXPECT_EQ(localizer->string("empty"), "") << "an empty text is a text, not a missing key";
    EXPECT_EQ(logText(), "") << "English fallback logs nothing";

    EXPECT_EQ(localizer->string("no.such.key"), "no.such.key");
    EXPECT_EQ(localizer->string("no.such.key"), "no.such.key");
    std::string text = logText();
    // substr throws when its start lies past the end, so the length is asserted first. Comparing
    // the whole rest of the log also shows that two failed lookups left a single entry.
    ASSERT_GE(text.size(), 20u);
    EXPECT_EQ(text.substr(20), " [L10n] 지역화 키 없음: no.such.key\n");

    // Another localiser reports the same key again, once.
    auto other = make(AppLanguage::en);
    EXPECT_EQ(other->string("no.such.key"), "no.such.key");
    EXPECT_EQ(other->string("no.such.key"), "no.such.key");
    // Equal entries have equal length, so exactly twice the size means the second localiser added
    // one entry for its two lookups. A record of reported keys shared between localisers would
    // leave the size unchanged.
    EXPECT_EQ(logText().size(), 2 * text.size());
}

TEST_F(LocalizerFixture, LookupsWithoutFallback) {
    auto localizer = make(AppLanguage::ko);
    // stringIfPresent still falls back to English, as "only.en" shows. It differs from string in
    // giving nothing, and logging nothing, when English lacks the key too.
    EXPECT_EQ(localizer->stringIfPresent("greeting"), "안녕하세요");
    EXPECT_EQ(localizer->stringIfPresent("only.en"), "English only");
    EXPECT_EQ(localizer->stringIfPresent("no.such.key"), std::nullopt);
    // Naming a language confines the lookup to that table, with no step to English.
    EXPECT_EQ(localizer->string("only.en", AppLanguage::ko), std::nullopt);
    EXPECT_EQ(localizer->string("only.en", AppLanguage::en), "English only");
    // "system" as the named language means the language in use. The system list here holds only
    // English, yet the Korean text is returned, because the localiser was made with Korean.
    EXPECT_EQ(localizer->string("greeting", AppLanguage::system), "안녕하세요");
    EXPECT_EQ(localizer->string("greeting", AppLanguage::fr), std::nullopt) << "no French table";
    EXPECT_EQ(logText(), "") << "these lookups never log";
}

TEST_F(LocalizerFixture, MissingResourcesGiveTheKey) {
    // Built directly because make always passes the fixture's bundle. No bundle at all and a
    // bundle path that doesn't exist must both end in the key, not in an error.
    Localizer localizer(
        AppLanguage::ko, std::nullopt, [] { return languages({"en"}); }, {}, log.get());
    EXPECT_EQ(localizer.string("greeting"), "greeting");
    Localizer elsewhere(
        AppLanguage::ko, root / "nowhere", [] { return languages({"en"}); }, {}, log.get());
    EXPECT_EQ(elsewhere.string("greeting"), "greeting");
}

TEST_F(LocalizerFixture, TablesAreReadOnceButMissingFoldersAreSoughtAgain) {
    auto localizer = make(AppLanguage::fr);
    // There is no French folder yet, so English answers. That miss must not be remembered, or the
    // table written next would never be found.
    EXPECT_EQ(localizer->string("greeting"), "Hello");
    writeTable("fr", "\"greeting\" = \"Bonjour\";\n");
    EXPECT_EQ(localizer->string("greeting"), "Bonjour") << "a folder that appeared is found";

    writeTable("fr", "\"greeting\" = \"Salut\";\n");
    // Empties the English file after the first lookup has already read it. "only.en" is still
    // found below, through the fallback from French, because the English table is kept in memory
    // as well.
    writeTable("en", "");
    EXPECT_EQ(localizer->string("greeting"), "Bonjour") << "a table once read is kept";
    EXPECT_EQ(localizer->string("only.en"), "English only");
}

TEST_F(LocalizerFixture, FormatsInTheInterfaceLanguage) {
    // A German LANG is set so that the Korean results prove that number formatting follows the
    // interface language and not the environment.
    Environment::ScopedOverride environment({{"LANG", "de_DE.UTF-8"}, {"VELMO_UNDER_TEST", "1"}});
    auto korean = make(AppLanguage::ko);
    EXPECT_EQ(korean->format("count", {std::int64_t(3)}), "3개");
    // 1.25 is exact in binary and lies midway between 1.2 and 1.3. The tie goes to the even digit,
    // which gives 1.2, and 1,2 in German below.
    EXPECT_EQ(korean->format("ratio", {1.25}), "1.2");
    // A missing key is returned as the text and then serves as the format itself, so its %d still
    // takes the argument.
    EXPECT_EQ(korean->format("missing %d", {std::int64_t(3)}), "missing 3");
    auto german = make(AppLanguage::de);
    // Written after the localiser was made, which works because a table is read at its first
    // lookup and not on construction.
    writeTable("de", "\"ratio\" = \"%.1f\";\n");
    EXPECT_EQ(german->format("ratio", {1.25}), "1,2");
}

TEST_F(LocalizerFixture, SystemChoiceResolvesTheListUntilSomethingChanges) {
    // The list function captures this counter and the list by reference, so both are declared
    // before the localiser and outlive it.
    std::atomic<int> calls{0};
    std::vector<std::string> list = {"sv-SE", "de-DE"};
    auto localizer = make(AppLanguage::system, [&] {
        ++calls;
        return list;
    });
    EXPECT_EQ(localizer->language(), AppLanguage::de);
    EXPECT_EQ(localizer->language(), AppLanguage::de);
    EXPECT_EQ(calls, 1) << "the resolved language is kept";

    // Changing the list has no effect by itself. The switch to French and back drops the kept
    // language, so the list is read again and gives Arabic. The count of 2 also shows that a fixed
    // choice never asks for the list.
    list = {"ar"};
    localizer->setChoice(AppLanguage::fr);
    EXPECT_EQ(localizer->language(), AppLanguage::fr);
    localizer->setChoice(AppLanguage::system);
    EXPECT_EQ(localizer->language(), AppLanguage::ar);
    EXPECT_EQ(calls, 2);

    list = {"ja"};
    // The choice stays "system" here. The notification alone must discard the kept German or
    // Arabic result, and the next call to language() reads the list a third time.
    NotificationCenter::shared().post(Localizer::currentLocaleDidChangeNotification);
    EXPECT_EQ(localizer->language(), AppLanguage::ja);
    EXPECT_EQ(calls, 3);

    // Nothing is asserted after this. The localiser must have stopped observing when it was
    // destroyed, since a callback left behind would run on a dead object.
    localizer.reset();
    NotificationCenter::shared().post(Localizer::currentLocaleDidChangeNotification); // nobody left to call
}

TEST_F(LocalizerFixture, ExtensionLanguages) {
    auto system = [] { return languages({"de-DE", "de-DE", "fr"}); };
    auto global = [] { return languages({"de-DE", "fr"}); };
    // The choice comes first, then the global list, then English, and repeats are dropped: "fr"
    // plus {"de-DE", "fr"} plus "en" becomes fr, de-DE, en. With English chosen it leads and isn't
    // added again at the end. "system" skips all this and returns its list as it stands, with the
    // double "de-DE" and without English.
    EXPECT_EQ(make(AppLanguage::fr, system, global)->extensionLanguages(), languages({"fr", "de-DE", "en"}));
    EXPECT_EQ(make(AppLanguage::en, system, global)->extensionLanguages(), languages({"en", "de-DE", "fr"}));
    EXPECT_EQ(make(AppLanguage::ptBR, system)->extensionLanguages(),
              languages({"pt-BR", "de-DE", "fr", "en"}))
        << "without global languages the system list serves";
    EXPECT_EQ(make(AppLanguage::system, system, global)->extensionLanguages(),
              languages({"de-DE", "de-DE", "fr"}))
        << "the system list unchanged";
}

TEST_F(LocalizerFixture, LocaleCombinesLanguageAndCurrentRegion) {
    struct Case {
        Environment::Variables environment;
        AppLanguage choice;
        std::string expected;
    };
    // A fixed choice supplies the language, and the environment only the region, so Korean with
    // LANG de_DE gives "ko_DE". LC_ALL and LC_MESSAGES each go before LANG. "C" has no region to
    // give. With "system" the whole locale comes from the environment, cut at the encoding, and
    // "POSIX" leaves it empty.
    const std::vector<Case> cases = {
        {{{"LANG", "de_DE.UTF-8"}}, AppLanguage::ko, "ko_DE"},
        {{{"LC_ALL", "en_US.UTF-8"}, {"LANG", "de_DE"}}, AppLanguage::ptBR, "pt-BR_US"},
        {{{"LC_MESSAGES", "fr_CA"}, {"LANG", "de_DE"}}, AppLanguage::ko, "ko_CA"},
        {{{"LANG", "C.UTF-8"}}, AppLanguage::ko, "ko"},
        {{}, AppLanguage::ja, "ja"},
        {{{"LANG", "de_DE.UTF-8@euro"}}, AppLanguage::system, "de_DE"},
        {{{"LANG", "POSIX"}}, AppLanguage::system, ""},
    };
    for (const auto& c : cases) {
        // The case without variables expects no region, so it needs this override to hide the
        // machine's own LANG.
        Environment::ScopedOverride environment(c.environment);
        EXPECT_EQ(make(c.choice)->locale(), c.expected) << c.expected;
    }

    // Made once, outside both overrides, to show that locale() reads the environment at each call
    // and isn't kept the way the resolved language is. The fixture's system list says English
    // throughout, so these results can't come from that list.
    auto following = make(AppLanguage::system);
    {
        Environment::ScopedOverride environment(Environment::Variables{{"LANG", "de_DE.UTF-8"}});
        EXPECT_EQ(following->locale(), "de_DE");
    }
    {
        Environment::ScopedOverride environment(Environment::Variables{{"LANG", "fr_FR.UTF-8"}});
        EXPECT_EQ(following->locale(), "fr_FR") << "follows later changes";
    }
}

TEST(Localizer, SystemLanguagesFromTheEnvironment) {
    struct Case {
        Environment::Variables environment;
        std::vector<std::string> expected;
    };
    // LANGUAGE is split at its colons and comes first, followed by LC_ALL, LC_MESSAGES and LANG.
    // Underscores become hyphens, encodings are cut, and blanks, "C" and "POSIX" are left out.
    // Repeats are dropped after this clean-up: "::en_GB:" with LANG en_GB.UTF-8 yields one
    // "en-GB".
    const std::vector<Case> cases = {
        {{{"LANGUAGE", "de:fr_FR"}, {"LANG", "ko_KR.UTF-8"}}, {"de", "fr-FR", "ko-KR"}},
        {{{"LC_ALL", "ja_JP.UTF-8"}, {"LC_MESSAGES", "it_IT"}, {"LANG", "C"}}, {"ja-JP", "it-IT"}},
        {{{"LANGUAGE", "::en_GB:"}, {"LANG", "en_GB.UTF-8"}}, {"en-GB"}},
        {{{"LANG", "C.UTF-8"}, {"LC_ALL", "POSIX"}}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        Environment::ScopedOverride environment(c.environment);
        EXPECT_EQ(Localizer::globalDomainLanguages(), c.expected);
        EXPECT_EQ(Localizer::osLanguages(), c.expected);
    }
    // With true the first list wins unless it is empty, and then the second is used. With false
    // the first list is ignored even when it has entries.
    EXPECT_EQ(Localizer::osLanguages(true, languages({"de"}), languages({"ko"})), languages({"de"}));
    EXPECT_EQ(Localizer::osLanguages(true, {}, languages({"ko"})), languages({"ko"}));
    EXPECT_EQ(Localizer::osLanguages(false, languages({"de"}), languages({"ko"})), languages({"ko"}));
}

TEST(Localizer, SharedInstancesUseTheBundledTables) {
    // Under the test runner the interface is Korean; the log localiser is English.
    auto& shared = Localizer::shared();
    ASSERT_EQ(shared.choice(), AppLanguage::ko);
    ASSERT_TRUE(Localizer::resourceBundle().has_value());
    EXPECT_EQ(L10n::t("common.cancel"), "취소");
    EXPECT_EQ(L10n::logText("common.cancel"), "Cancel");
    // The expected text is built from the English table itself, so rewording that entry doesn't
    // break the test.
    EXPECT_EQ(L10n::logf("debug.toggle.hint", {std::int64_t(4)}),
              Format::format(*Localizer::logging().string("debug.toggle.hint", AppLanguage::en),
                             {std::int64_t(4)}));
    EXPECT_FALSE(L10n::isRightToLeft());

    {
        // Arabic reached through the system list also reads right to left.
        Environment::ScopedOverride environment({{"LANGUAGE", "ar_EG"}, {"VELMO_UNDER_TEST", "1"}});
        // Set after the override is in place, because changing the choice is what makes the shared
        // localiser read the list again. "ar_EG" becomes "ar-EG", which resolves to Arabic.
        shared.setChoice(AppLanguage::system);
        EXPECT_TRUE(L10n::isRightToLeft());
        EXPECT_EQ(L10n::extensionLanguages(), languages({"ar-EG"}));
        shared.setChoice(AppLanguage::ar);
        EXPECT_TRUE(L10n::isRightToLeft());
        // "ar" and "ar-EG" are different strings, so neither is dropped as a repeat.
        EXPECT_EQ(L10n::extensionLanguages(), languages({"ar", "ar-EG", "en"}));
    }
    // The shared instance outlives this test. Left on Arabic, it would change the texts seen by
    // later tests in the same process.
    shared.setChoice(AppLanguage::ko);
    EXPECT_FALSE(L10n::isRightToLeft());
}

TEST(Localizer, BundledTablesAgree) {
    // Every language table must hold only keys English has, with the same format arguments, or
    // a translation would print the wrong value or nothing.
    auto bundle = Localizer::resourceBundle();
    ASSERT_TRUE(bundle.has_value());
    auto english = StringsTable::parse(readAll(*bundle / "en.lproj" / "Localizable.strings"));
    ASSERT_FALSE(english.empty());
    for (const char* key : {"common.cancel", "error.cloudDrive.unavailable", "error.settings.readFailed",
                            "error.settings.parseFailed", "language.systemWithCurrent", "debug.toggle.on",
                            "debug.toggle.off", "debug.toggle.hint"}) {
        EXPECT_TRUE(english.count(key)) << key;
    }
    // The marker literals are split because a hex escape takes every hex digit after it: "\x01A"
    // in one piece would be a single character, not a marker and a letter.
    auto specifiers = [](const std::string& text) {
        // The arguments a text consumes, shown by formatting it with marker arguments.
        return Format::format(text, {std::string("\x01"
                                                 "A"),
                                     std::string("\x01"
                                                 "B"),
                                     std::string("\x01"
                                                 "C")});
    };
    // Collects the letter after each marker byte, so a result like "\x01B of \x01A" gives "BA".
    // The bound i + 1 keeps the read of that letter inside the string and also holds for an empty
    // one.
    auto markers = [](const std::string& formatted) {
        std::string found;
        for (std::size_t i = 0; i + 1 < formatted.size(); ++i) {
            if (formatted[i] == '\x01') found += formatted[i + 1];
        }
        return found;
    };
    for (const auto& entry : fs::directory_iterator(*bundle)) {
        if (entry.path().extension() != ".lproj") continue;
        auto table = StringsTable::parse(readAll(entry.path() / "Localizable.strings"));
        // A folder without a readable strings file fails here too, since readAll turns it into
        // empty text.
        EXPECT_FALSE(table.empty()) << entry.path();
        for (const auto& [key, text] : table) {
            SCOPED_TRACE(entry.path().filename().string() + " " + key);
            auto original = english.find(key);
            // Has to be an ASSERT, because the entry is dereferenced below. It ends the whole
            // test, so keys and tables after the first missing key go unchecked in that run.
            ASSERT_NE(original, english.end()) << "key missing in English";
            auto mine = markers(specifiers(text));
            auto theirs = markers(specifiers(original->second));
            // Sorting lets a translation use the arguments in another order. Repeats stay in the
            // string, so an argument used twice doesn't match one used once.
            std::sort(mine.begin(), mine.end());
            std::sort(theirs.begin(), theirs.end());
            EXPECT_EQ(mine, theirs);
        }
    }
}

TEST(StringsTable, ParsesTheTableFormat) {
    using Entries = StringsTable::Entries;
    struct Case {
        std::string name;
        // Undecoded input, so a case can carry a byte order mark, UTF-16 or broken UTF-8.
        std::string bytes;
        Entries expected;
    };
    // Damage costs only the entry it touches: complete entries before it stay, and parsing resumes
    // after it where it can. In the UTF-16 samples the bytes 5C D5, or D5 5C in big-endian order,
    // form U+D55C, and a spare last byte is dropped. The escape \101 is octal for 65, "A". The
    // pair \UD83D\UDE00 joins into U+1F600, while a lone \UD800 becomes U+FFFD.
    const std::vector<Case> cases = {
        {"plain", "\"a\" = \"b\";\n\"c\"=\"d\";", {{"a", "b"}, {"c", "d"}}},
        {"comments", "/* head */\n// line \"x\" = \"y\";\n\"a\" /* in */ = // tail\n \"b\";", {{"a", "b"}}},
        {"escapes", R"("k" = "q\" b\\ n\n t\t r\r s\' o\101";)", {{"k", "q\" b\\ n\n t\t r\r s' oA"}}},
        {"unicode escapes",
         R"("k" = "\U00e9\u00E9 \UD83D\UDE00 \UD800x";)",
         {{"k", "éé \U0001F600 \uFFFDx"}}},
        {"key only", "\"same\";", {{"same", "same"}}},
        {"words", "key.one = value;\n\"x\" = 12;", {{"key.one", "value"}, {"x", "12"}}},
        {"multi-line value", "\"k\" = \"line 1\nline 2\";", {{"k", "line 1\nline 2"}}},
        {"last wins", "\"k\" = \"1\";\n\"k\" = \"2\";", {{"k", "2"}}},
        {"utf8 bom", "\xEF\xBB\xBF\"k\" = \"v\";", {{"k", "v"}}},
        {"utf16le bom", withNulls("\xFF\xFE\"\0k\0\"\0=\0\"\0\x5C\xD5\"\0;\0"), {{"k", "한"}}},
        {"utf16be bom", withNulls("\xFE\xFF\0\"\0k\0\"\0=\0\"\xD5\x5C\0\"\0;"), {{"k", "한"}}},
        {"odd utf16 length", withNulls("\xFF\xFE\"\0k\0\"\0;\0\n"), {{"k", "k"}}},
        {"bad utf8 repaired", "\"k\" = \"a\xFF\";", {{"k", "a\uFFFD"}}},
        {"empty", "", {}},
        {"missing semicolon kept", "\"a\" = \"1\"\n\"b\" = \"2\";", {{"a", "1"}, {"b", "2"}}},
        {"garbage line skipped", "\"a\" = \"1\";\n{ } = ;\n\"b\" = \"2\";", {{"a", "1"}, {"b", "2"}}},
        {"missing value skipped", "\"a\" = ;\n\"b\" = \"2\";", {{"b", "2"}}},
        {"missing equals skipped", "\"a\" \"x\";\n\"b\" = \"2\";", {{"b", "2"}}},
        {"unterminated string", "\"a\" = \"1\";\n\"b\" = \"never closed;", {{"a", "1"}}},
        {"unterminated comment", "\"a\" = \"1\";\n/* open", {{"a", "1"}}},
        {"dangling escape", "\"a\" = \"1\\", {}},
        {"lone equals at end", "\"a\" =", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringsTable::parse(c.bytes), c.expected) << c.name;
}

} // namespace velmo

namespace velmo {
namespace {

// The bundled table of a language, straight from the source tree; nothing when the language has
// no table there.
std::optional<StringsTable::Entries> sourceTable(AppLanguage language) {
    const char* data = std::getenv("VELMO_TEST_DATA");
    // An unset variable and a missing table give the same result. Both tests below assert the
    // variable first, so for them an empty result means that the language has no readable table.
    if (data == nullptr) return std::nullopt;
    // Goes up two levels: /src/Tests/Data leads to /src. The value must not end in a slash,
    // because the first parent_path would then only remove the slash and the root would be one
    // level too low.
    const auto root = fs::path(data).parent_path().parent_path();
    auto bytes = Files::readAll(root / "VelmoCore" / "Resources" /
                                (std::string(rawValue(language)) + ".lproj") / "Localizable.strings");
    if (!bytes) return std::nullopt;
    return StringsTable::parse(*bytes);
}

// Every key the program's sources look up by a literal (`L10n::t("…")`, `L10n::f("…"`, the views'
// `localized("…")`) has a text in every offered language that has a table: a key missing in English
// shows the bare key to the user, one missing in another language leaves English in its interface.
TEST(LocalizationTableTest, EveryKeyTheSourcesLookUpHasATextInEveryTable) {
    const char* data = std::getenv("VELMO_TEST_DATA");
    ASSERT_NE(data, nullptr);
    const fs::path root = fs::path(data).parent_path().parent_path();
    std::vector<std::pair<AppLanguage, StringsTable::Entries>> tables;
    for (const auto language : AppLanguages::supported()) {
        // Languages without a table are passed over here and reported by the next test. The order
        // of supported() is kept, so if the English table were missing another language would be
        // in front and the assertion below would fail.
        if (auto table = sourceTable(language)) tables.emplace_back(language, std::move(*table));
    }
    ASSERT_FALSE(tables.empty());
    ASSERT_EQ(tables.front().first, AppLanguage::en);
    ASSERT_FALSE(tables.front().second.empty());
    // A dotted key right after one of the lookups' opening quote; one ending in a dot is the first
    // half of a key made at run time.
    auto keysIn = [](const std::string& text) {
        std::vector<std::string> keys;
        for (std::string_view call : {"L10n::t(\"", "L10n::f(\"", "localized(\""}) {
            // Searches the raw text, so a lookup written in a comment or a string counts as well.
            for (auto at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
                const auto start = at + call.size();
                const auto close = text.find('"', start);
                // No quote after this point means none after any later match either, so the search
                // for this call can end.
                if (close == std::string::npos) break;
                const std::string key = text.substr(start, close - start);
                // Keeps "common.cancel" but rejects "language." as a prefix and "greeting" for
                // having no dot. The cast is needed because islower is undefined for negative
                // values, which bytes of UTF-8 text can be where char is signed.
                const bool plain = !key.empty() && std::islower(static_cast<unsigned char>(key[0])) &&
                                   key.find('.') != std::string::npos && key.back() != '.' &&
                                   key.find_first_not_of(
                                       "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._") ==
                                       std::string::npos;
                if (plain) keys.push_back(key);
            }
        }
        return keys;
    };
    // Counts uses, not distinct keys: a key looked up in two places adds two.
    std::size_t looked = 0;
    for (const char* folder : {"Velmo", "VelmoCore"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const auto extension = entry.path().extension();
            if (extension != ".cpp" && extension != ".h") continue;
            auto text = Files::readAll(entry.path());
            // An unreadable source is passed over without a failure, so only the count at the end
            // would hint at many of them.
            if (!text) continue;
            for (const auto& key : keysIn(*text)) {
                ++looked;
                for (const auto& [language, table] : tables) {
                    // EXPECT lets the loops go on, so one run lists every missing text in every
                    // table.
                    EXPECT_TRUE(table.count(key)) << key << " (" << entry.path().filename()
                                                  << ") has no text in " << rawValue(language);
                }
            }
        }
    }
    // Guards against an empty pass: if the folders or the call spellings changed and no key were
    // found, the loops above would check nothing and still succeed.
    EXPECT_GT(looked, 100U);
}

// The language picker offers every supported language; one without a table of its own leaves the
// interface in English (or, written right to left, mirrors an English interface).
TEST(LocalizationTableTest, EveryOfferedLanguageHasATable) {
    // Without the variable sourceTable finds nothing, and every language would be reported as
    // lacking a table.
    ASSERT_NE(std::getenv("VELMO_TEST_DATA"), nullptr);
    for (const auto language : AppLanguages::supported()) {
        const auto table = sourceTable(language);
        // A file that exists but parses to no entries counts as no table.
        EXPECT_TRUE(table && !table->empty()) << rawValue(language) << " is offered but has no table";
    }
}

} // namespace
} // namespace velmo

#include "Sync/DevicePrefs.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

JSONValue list(std::initializer_list<const char*> texts) {
    JSONValue::Array array;
    for (const char* text : texts)
        array.emplace_back(text);
    return JSONValue(array);
}

TEST(DevicePrefsTest, FlagsReadFalseUntilWrittenAndEveryCopySeesWrites) {
    MemoryDefaults defaults;
    DevicePrefs prefs(defaults);
    const DevicePrefs copy = prefs;
    EXPECT_FALSE(copy.syncEnabled());
    EXPECT_FALSE(copy.pendingFinishEnable());
    EXPECT_FALSE(copy.wroteAppleLanguages());

    prefs.setSyncEnabled(true);
    prefs.setPendingFinishEnable(true);
    EXPECT_TRUE(copy.syncEnabled());
    EXPECT_TRUE(copy.pendingFinishEnable());
    EXPECT_EQ(defaults.value("zub.syncToICloud"), JSONValue(true));
    EXPECT_EQ(defaults.value("zub.syncPendingFinishEnable"), JSONValue(true));

    // A value of another type is no boolean.
    defaults.set("zub.syncToICloud", JSONValue(1));
    EXPECT_FALSE(copy.syncEnabled());
}

TEST(DevicePrefsTest, AppLanguageReadsSystemForAnythingButAKnownCode) {
    MemoryDefaults defaults;
    DevicePrefs prefs(defaults);
    struct Case {
        std::optional<JSONValue> stored;
        AppLanguage expected;
    };
    const Case cases[] = {
        {std::nullopt, AppLanguage::system},     {JSONValue("ko"), AppLanguage::ko},
        {JSONValue("pt-BR"), AppLanguage::ptBR}, {JSONValue("zh-Hant"), AppLanguage::zhHant},
        {JSONValue("KO"), AppLanguage::system},  {JSONValue("klingon"), AppLanguage::system},
        {JSONValue(3), AppLanguage::system},     {list({"ko"}), AppLanguage::system},
    };
    for (const auto& c : cases) {
        if (c.stored) {
            defaults.set("zub.appLanguage", *c.stored);
        } else {
            defaults.remove("zub.appLanguage");
        }
        EXPECT_EQ(prefs.appLanguage(), c.expected);
    }
    prefs.storeAppLanguage(AppLanguage::zhHans);
    EXPECT_EQ(defaults.value("zub.appLanguage"), JSONValue("zh-Hans"));
    EXPECT_EQ(defaults.value("AppleLanguages"), std::nullopt);
}

TEST(DevicePrefsTest, OverrideAndRestoreOfTheApplicationsLanguageList) {
    MemoryDefaults defaults;
    defaults.set("AppleLanguages", list({"en", "ko"}));
    DevicePrefs prefs(defaults);

    prefs.setAppLanguage(AppLanguage::ko);
    EXPECT_EQ(defaults.value("zub.appLanguage"), JSONValue("ko"));
    EXPECT_EQ(defaults.value("zub.preAppleLanguages"), list({"en", "ko"}));
    EXPECT_EQ(defaults.value("AppleLanguages"), list({"ko"}));
    EXPECT_TRUE(prefs.wroteAppleLanguages());

    // A second override keeps the list captured before the first.
    prefs.setAppLanguage(AppLanguage::ja);
    EXPECT_EQ(defaults.value("AppleLanguages"), list({"ja"}));
    EXPECT_EQ(defaults.value("zub.preAppleLanguages"), list({"en", "ko"}));

    prefs.setAppLanguage(AppLanguage::system);
    EXPECT_EQ(defaults.value("zub.appLanguage"), JSONValue("system"));
    EXPECT_EQ(defaults.value("AppleLanguages"), list({"en", "ko"}));
    EXPECT_EQ(defaults.value("zub.preAppleLanguages"), std::nullopt);
    EXPECT_EQ(defaults.value("zub.wroteAppleLanguages"), JSONValue(false));
}

TEST(DevicePrefsTest, WithoutAnEarlierListTheOverrideIsRemovedOnRestore) {
    MemoryDefaults defaults;
    defaults.set("zub.preAppleLanguages", list({"stale"}));
    DevicePrefs prefs(defaults);

    prefs.setAppLanguage(AppLanguage::de);
    EXPECT_EQ(defaults.value("zub.preAppleLanguages"), std::nullopt);
    EXPECT_EQ(defaults.value("AppleLanguages"), list({"de"}));

    prefs.setAppLanguage(AppLanguage::system);
    EXPECT_EQ(defaults.value("AppleLanguages"), std::nullopt);
    EXPECT_FALSE(prefs.wroteAppleLanguages());
}

TEST(DevicePrefsTest, EarlierListIsCapturedOnlyWhenItIsTheApplicationsOwnListOfTexts) {
    struct Case {
        const char* label;
        std::optional<std::string> prefsDomain;
        std::optional<JSONValue> appleLanguages;
        std::optional<JSONValue> captured;
    };
    const Case cases[] = {
        {"own list", "velmo", list({"fr", "en"}), list({"fr", "en"})},
        {"empty own list", "velmo", list({}), list({})},
        {"list with a number", "velmo", JSONValue(JSONValue::Array{JSONValue("fr"), JSONValue(1)}),
         std::nullopt},
        {"not a list", "velmo", JSONValue("fr"), std::nullopt},
        {"another domain", "other.app", list({"fr"}), std::nullopt},
        {"no domain at all", std::nullopt, list({"fr"}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryDefaults defaults("velmo");
        if (c.appleLanguages) defaults.set("AppleLanguages", *c.appleLanguages);
        DevicePrefs prefs(defaults, c.prefsDomain);
        prefs.setAppLanguage(AppLanguage::es);
        EXPECT_EQ(defaults.value("zub.preAppleLanguages"), c.captured);
        EXPECT_EQ(defaults.value("AppleLanguages"), list({"es"}));
    }
}

TEST(DevicePrefsTest, RestoreDropsAListThatIsNotAllTexts) {
    MemoryDefaults defaults;
    DevicePrefs prefs(defaults);
    prefs.setAppLanguage(AppLanguage::it);
    defaults.set("zub.preAppleLanguages", JSONValue(JSONValue::Array{JSONValue("en"), JSONValue(true)}));
    prefs.setAppLanguage(AppLanguage::system);
    EXPECT_EQ(defaults.value("AppleLanguages"), std::nullopt);
    EXPECT_EQ(defaults.value("zub.preAppleLanguages"), std::nullopt);
}

TEST(DevicePrefsTest, ChoosingSystemWithoutAnOverrideLeavesTheUsersListAlone) {
    MemoryDefaults defaults;
    defaults.set("AppleLanguages", list({"ar"}));
    defaults.set("zub.preAppleLanguages", list({"en"}));
    DevicePrefs prefs(defaults);
    prefs.setAppLanguage(AppLanguage::system);
    EXPECT_EQ(defaults.value("AppleLanguages"), list({"ar"}));
    EXPECT_EQ(defaults.value("zub.preAppleLanguages"), list({"en"}));
    EXPECT_EQ(defaults.value("zub.appLanguage"), JSONValue("system"));
    EXPECT_EQ(defaults.value("zub.wroteAppleLanguages"), std::nullopt);
}

} // namespace

} // namespace velmo

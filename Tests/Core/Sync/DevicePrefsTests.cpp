/*
 * Checks the per-device preferences kept in a key-value store: sync flags, the chosen application
 * language and the override of the AppleLanguages list. Choosing a language saves the earlier
 * list, writes a list with one entry and marks the override; choosing the system language uses
 * that mark and the saved list to undo it. The order of these steps matters when a write fails,
 * which a store with one failing key makes visible.
 */
#include "Sync/DevicePrefs.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>

namespace velmo {

namespace {

// Builds a JSON array of texts. An empty call gives an empty array, which the tests keep apart
// from a missing value.
JSONValue list(std::initializer_list<const char*> texts) {
    JSONValue::Array array;
    for (const char* text : texts)
        array.emplace_back(text);
    return JSONValue(array);
}

// A store whose changes to one key fail, as every change does on a full disk.
class FailingDefaults : public MemoryDefaults {
public:
    // Can be changed in the middle of a test, so that a first series of writes succeeds and a
    // later one fails.
    std::string failingKey;

    // The check comes before the base class is called, so a refused write leaves the old value in
    // place. Other keys behave as in the plain memory store.
    Expected<void, FileError> set(const std::string& key, JSONValue value) override {
        if (key == failingKey) return failure();
        return MemoryDefaults::set(key, std::move(value));
    }
    Expected<void, FileError> remove(const std::string& key) override {
        if (key == failingKey) return failure();
        return MemoryDefaults::remove(key);
    }

private:
    // Both overrides return this same error, so tests can recognise it by its code after it has
    // passed through DevicePrefs.
    static Unexpected<FileError> failure() {
        return unexpected(FileError{ENOSPC, "No space left on device", "velmo.json"});
    }
};

TEST(DevicePrefsTest, FlagsReadFalseUntilWrittenAndEveryCopySeesWrites) {
    MemoryDefaults defaults;
    DevicePrefs prefs(defaults);
    // Taken before any write. It can see the later changes only if the values are read from the
    // shared store and not kept in the object.
    const DevicePrefs copy = prefs;
    EXPECT_FALSE(copy.syncEnabled());
    EXPECT_FALSE(copy.pendingFinishEnable());
    EXPECT_FALSE(copy.wroteAppleLanguages());

    ASSERT_TRUE(prefs.setSyncEnabled(true));
    ASSERT_TRUE(prefs.setPendingFinishEnable(true));
    EXPECT_TRUE(copy.syncEnabled());
    EXPECT_TRUE(copy.pendingFinishEnable());
    EXPECT_EQ(defaults.value("zub.syncToICloud"), JSONValue(true));
    EXPECT_EQ(defaults.value("zub.syncPendingFinishEnable"), JSONValue(true));

    // A value of another type is no boolean.
    ASSERT_TRUE(defaults.set("zub.syncToICloud", JSONValue(1)));
    EXPECT_FALSE(copy.syncEnabled());
}

TEST(DevicePrefsTest, AppLanguageReadsSystemForAnythingButAKnownCode) {
    MemoryDefaults defaults;
    DevicePrefs prefs(defaults);
    struct Case {
        std::optional<JSONValue> stored;
        AppLanguage expected;
    };
    // Codes are matched exactly, so "KO" is unknown, and a list holding "ko" is not taken for the
    // text.
    const Case cases[] = {
        {std::nullopt, AppLanguage::system},     {JSONValue("ko"), AppLanguage::ko},
        {JSONValue("pt-BR"), AppLanguage::ptBR}, {JSONValue("zh-Hant"), AppLanguage::zhHant},
        {JSONValue("KO"), AppLanguage::system},  {JSONValue("klingon"), AppLanguage::system},
        {JSONValue(3), AppLanguage::system},     {list({"ko"}), AppLanguage::system},
    };
    for (const auto& c : cases) {
        // All rows share one store, so a row without a value has to remove what an earlier row may
        // have left.
        if (c.stored) {
            ASSERT_TRUE(defaults.set("zub.appLanguage", *c.stored));
        } else {
            ASSERT_TRUE(defaults.remove("zub.appLanguage"));
        }
        EXPECT_EQ(prefs.appLanguage(), c.expected);
    }
    // Stores the choice alone; unlike setAppLanguage, it leaves AppleLanguages untouched.
    ASSERT_TRUE(prefs.storeAppLanguage(AppLanguage::zhHans));
    EXPECT_EQ(defaults.value("zub.appLanguage"), JSONValue("zh-Hans"));
    EXPECT_EQ(defaults.value("AppleLanguages"), std::nullopt);
}

TEST(DevicePrefsTest, OverrideAndRestoreOfTheApplicationsLanguageList) {
    MemoryDefaults defaults;
    ASSERT_TRUE(defaults.set("AppleLanguages", list({"en", "ko"})));
    DevicePrefs prefs(defaults);

    // The earlier list has to be saved before the override replaces it, since afterwards it can no
    // longer be read from AppleLanguages.
    ASSERT_TRUE(prefs.setAppLanguage(AppLanguage::ko));
    EXPECT_EQ(defaults.value("zub.appLanguage"), JSONValue("ko"));
    EXPECT_EQ(defaults.value("zub.preAppleLanguages"), list({"en", "ko"}));
    EXPECT_EQ(defaults.value("AppleLanguages"), list({"ko"}));
    EXPECT_TRUE(prefs.wroteAppleLanguages());

    // A second override keeps the list captured before the first.
    ASSERT_TRUE(prefs.setAppLanguage(AppLanguage::ja));
    EXPECT_EQ(defaults.value("AppleLanguages"), list({"ja"}));
    EXPECT_EQ(defaults.value("zub.preAppleLanguages"), list({"en", "ko"}));

    // Undoing puts back en and ko and removes the saved list, so the next override captures
    // afresh. The mark is written as false, not removed.
    ASSERT_TRUE(prefs.setAppLanguage(AppLanguage::system));
    EXPECT_EQ(defaults.value("zub.appLanguage"), JSONValue("system"));
    EXPECT_EQ(defaults.value("AppleLanguages"), list({"en", "ko"}));
    EXPECT_EQ(defaults.value("zub.preAppleLanguages"), std::nullopt);
    EXPECT_EQ(defaults.value("zub.wroteAppleLanguages"), JSONValue(false));
}

TEST(DevicePrefsTest, WithoutAnEarlierListTheOverrideIsRemovedOnRestore) {
    MemoryDefaults defaults;
    // A leftover from before. With no AppleLanguages to capture, the override has to clear it, or
    // a later restore would bring back "stale" as if it had been the user's list.
    ASSERT_TRUE(defaults.set("zub.preAppleLanguages", list({"stale"})));
    DevicePrefs prefs(defaults);

    ASSERT_TRUE(prefs.setAppLanguage(AppLanguage::de));
    EXPECT_EQ(defaults.value("zub.preAppleLanguages"), std::nullopt);
    EXPECT_EQ(defaults.value("AppleLanguages"), list({"de"}));

    ASSERT_TRUE(prefs.setAppLanguage(AppLanguage::system));
    // Nothing was captured, so restoring means removing the override.
    EXPECT_EQ(defaults.value("AppleLanguages"), std::nullopt);
    EXPECT_FALSE(prefs.wroteAppleLanguages());
}

// A list is captured when the given domain matches the store's "velmo" and each element is a text.
// An empty list qualifies and is saved as such, which differs from saving nothing. The override
// itself is written in every row, whatever was captured.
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
        if (c.appleLanguages) {
            ASSERT_TRUE(defaults.set("AppleLanguages", *c.appleLanguages));
        }
        DevicePrefs prefs(defaults, c.prefsDomain);
        ASSERT_TRUE(prefs.setAppLanguage(AppLanguage::es));
        EXPECT_EQ(defaults.value("zub.preAppleLanguages"), c.captured);
        EXPECT_EQ(defaults.value("AppleLanguages"), list({"es"}));
    }
}

TEST(DevicePrefsTest, RestoreDropsAListThatIsNotAllTexts) {
    MemoryDefaults defaults;
    DevicePrefs prefs(defaults);
    ASSERT_TRUE(prefs.setAppLanguage(AppLanguage::it));
    // Replaces the saved list after the override was made. The restore checks it again, and a list
    // of mixed types is dropped together with the override and not written back.
    ASSERT_TRUE(
        defaults.set("zub.preAppleLanguages", JSONValue(JSONValue::Array{JSONValue("en"), JSONValue(true)})));
    ASSERT_TRUE(prefs.setAppLanguage(AppLanguage::system));
    EXPECT_EQ(defaults.value("AppleLanguages"), std::nullopt);
    EXPECT_EQ(defaults.value("zub.preAppleLanguages"), std::nullopt);
}

// Without the mark there is no override to undo, so neither the current list nor the saved one is
// touched, even though a saved list exists. The choice is still stored, and the mark stays absent
// where a real restore would write false.
TEST(DevicePrefsTest, ChoosingSystemWithoutAnOverrideLeavesTheUsersListAlone) {
    MemoryDefaults defaults;
    ASSERT_TRUE(defaults.set("AppleLanguages", list({"ar"})));
    ASSERT_TRUE(defaults.set("zub.preAppleLanguages", list({"en"})));
    DevicePrefs prefs(defaults);
    ASSERT_TRUE(prefs.setAppLanguage(AppLanguage::system));
    EXPECT_EQ(defaults.value("AppleLanguages"), list({"ar"}));
    EXPECT_EQ(defaults.value("zub.preAppleLanguages"), list({"en"}));
    EXPECT_EQ(defaults.value("zub.appLanguage"), JSONValue("system"));
    EXPECT_EQ(defaults.value("zub.wroteAppleLanguages"), std::nullopt);
}

TEST(DevicePrefsTest, AChangeThatCannotBeStoredIsReportedAndStopsTheSteps) {
    FailingDefaults flags;
    flags.failingKey = "zub.syncToICloud";
    auto flagged = DevicePrefs(flags).setSyncEnabled(true);
    ASSERT_FALSE(flagged);
    EXPECT_EQ(flagged.error().code, ENOSPC);

    struct Case {
        const char* label;
        std::optional<AppLanguage> before; // chosen while every change still succeeds
        const char* failingKey;
        AppLanguage chosen;
        // afterwards:
        JSONValue appleLanguages;
        std::optional<JSONValue> earlierList;
        bool wrote;
    };
    // The rows follow the order of the writes. If the choice fails, nothing after it happens, so
    // no earlier list is saved. If the override fails, "en" has already been captured but the mark
    // is not yet set. If the restore fails, the override to "ko" stays in force along with what is
    // needed to undo it.
    const Case cases[] = {
        {"the choice itself", std::nullopt, "zub.appLanguage", AppLanguage::ko, list({"en"}), std::nullopt,
         false},
        // Not marked as overridden, so choosing the system language later leaves the list alone.
        {"the override", std::nullopt, "AppleLanguages", AppLanguage::ko, list({"en"}), list({"en"}), false},
        // Still marked, with the earlier list kept, so choosing the system language again restores.
        {"the restore", AppLanguage::ko, "AppleLanguages", AppLanguage::system, list({"ko"}), list({"en"}),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FailingDefaults defaults;
        ASSERT_TRUE(defaults.set("AppleLanguages", list({"en"})));
        DevicePrefs prefs(defaults);
        if (c.before) {
            ASSERT_TRUE(prefs.setAppLanguage(*c.before));
        }
        // Set only after the preparing choice, which has to succeed in full.
        defaults.failingKey = c.failingKey;

        auto result = prefs.setAppLanguage(c.chosen);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code, ENOSPC);
        EXPECT_EQ(defaults.value("AppleLanguages"), c.appleLanguages);
        EXPECT_EQ(defaults.value("zub.preAppleLanguages"), c.earlierList);
        EXPECT_EQ(prefs.wroteAppleLanguages(), c.wrote);
    }
}

} // namespace

} // namespace velmo

#pragma once

// Text lookup in the interface language. Tables live in the core resource bundle as
// "<language>.lproj/Localizable.strings"; a key missing in the interface language falls back to
// English and then to the key itself, and each missing key is logged once per localiser.
// Safe from any thread: the choice, the cached system language, the loaded tables and the keys
// already reported are guarded by lock_; the rest is set at construction and never changes.

#include "Base/Environment.h"
#include "Base/Format.h"
#include "Base/Mutex.h"
#include "Base/Notifications.h"
#include "Locale/AppLanguage.h"
#include "Locale/StringsTable.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

class DefaultsStore;
class VelmoLog;

class Localizer {
public:
    using LanguageList = std::function<std::vector<std::string>()>;

    // `globalLanguages` absent: `systemLanguages` serves for both. `log` absent: the shared log.
    // Observes `currentLocaleDidChangeNotification` on the shared centre while it lives.
    Localizer(AppLanguage choice, std::optional<std::filesystem::path> resources,
              LanguageList systemLanguages, LanguageList globalLanguages = {}, VelmoLog* log = nullptr);
    ~Localizer();
    Localizer(const Localizer&) = delete;
    Localizer& operator=(const Localizer&) = delete;

    // The interface localiser, its choice taken at first use (`choiceAtStart`).
    static Localizer& shared();
    // English for log lines, whatever the interface language.
    static Localizer& logging();

    AppLanguage choice() const;
    // Takes effect for every following lookup; the system language is resolved anew.
    void setChoice(AppLanguage choice);
    // The language in use, never `system`.
    AppLanguage language();
    // The formatting locale: the system's current locale while the choice is `system`, else the
    // language's code plus "_" and the current locale's region when it has one ("ko_DE").
    std::string locale();

    // The text of a key: interface language, then English, then the key itself (logged once).
    std::string string(std::string_view key);
    // Interface language, then English, else nothing; never logs.
    std::optional<std::string> stringIfPresent(std::string_view key);
    // One language's table only (`system` meaning `language()`); no fallback, no log.
    std::optional<std::string> string(std::string_view key, AppLanguage language);
    // `string(key)` used as the format of `args`, in `locale()`.
    std::string format(std::string_view key, const std::vector<FormatArg>& args);
    // Languages extensions should prefer for their own texts, best first.
    std::vector<std::string> extensionLanguages();
    // Forgets the language resolved from the system list (the system's locale changed).
    void invalidateSystemLanguage();

    // Name of the notification posted when the system's locale changes; every localiser then
    // resolves the system language list again.
    static constexpr const char* currentLocaleDidChangeNotification = "velmo.currentLocaleDidChange";

    // The core resource bundle folder, or nothing.
    static std::optional<std::filesystem::path> resourceBundle();
    // The user's preferred languages. On Linux the process environment is the system list and
    // the application never overrides it, so this is the same list as `globalDomainLanguages`.
    static std::vector<std::string> osLanguages();
    // The system list from the environment: LANGUAGE (a colon list), then LC_ALL, LC_MESSAGES and
    // LANG, as language tags ("de_DE.UTF-8" -> "de-DE"); "C" and "POSIX" are no language.
    static std::vector<std::string> globalDomainLanguages();
    // `global` when the application wrote its own language list and `global` is not empty, else
    // `current`.
    static std::vector<std::string> osLanguages(bool overrideWritten, const std::vector<std::string>& global,
                                                const std::vector<std::string>& current);
    // The system's current locale identifier from LC_ALL, LC_MESSAGES or LANG ("de_DE"); empty
    // for "C", "POSIX" or nothing set.
    static std::string currentLocaleIdentifier();

    // The interface language chosen at start: VELMO_LANGUAGE when it holds a code; Korean under a
    // test runner; else the stored "zub.appLanguage" when it holds a code; else `system`.
    static AppLanguage choiceAtStart(const Environment::Variables& environment, std::string_view processName,
                                     const DefaultsStore& defaults);

private:
    using Table = std::shared_ptr<const StringsTable::Entries>;

    std::optional<std::string> lookup(std::string_view key, AppLanguage language) EXCLUDES(lock_);
    Table table(AppLanguage language) EXCLUDES(lock_);
    // Writes to the log, which must not happen under lock_.
    void reportMissing(std::string_view key) EXCLUDES(lock_);

    mutable Mutex lock_;
    AppLanguage storedChoice_ GUARDED_BY(lock_);
    std::map<AppLanguage, Table> bundles_ GUARDED_BY(lock_);
    std::optional<AppLanguage> cachedSystemLanguage_ GUARDED_BY(lock_);
    std::set<std::string, std::less<>> reportedMissing_ GUARDED_BY(lock_);
    const std::optional<std::filesystem::path> resources_;
    const LanguageList systemLanguages_;
    const LanguageList globalLanguages_;
    VelmoLog* const log_;
    // Last member: it goes first when the localiser goes, and waits for a running callback.
    NotificationCenter::Token localeObserver_;
};

} // namespace velmo

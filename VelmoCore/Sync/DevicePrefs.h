#pragma once

// Choices that belong to this machine and never travel with the data root: whether the data root
// lives in the cloud drive, whether switching to it still has to be finished, the interface language,
// and the bookkeeping that lets the program override the application's own "AppleLanguages" list
// and later give it back. Kept in user defaults, never in settings.json. Holds no values itself:
// every copy over the same store sees the same values at once. A setter gives the store's error
// when its value could not be stored.

#include "Base/Defaults.h"
#include "Locale/AppLanguage.h"

#include <optional>
#include <string>

namespace velmo {

class DevicePrefs {
public:
    // The application's own defaults domain. There is no bundle identifier on Linux; the program's
    // defaults live in the domain "velmo".
    static constexpr const char* applicationDomain = "velmo";

    // Over the application's own domain.
    explicit DevicePrefs(DefaultsStore& defaults);
    // Over the given domain; nothing means the application has no domain of its own, so there is no
    // earlier "AppleLanguages" value to capture.
    DevicePrefs(DefaultsStore& defaults, std::optional<std::string> domain);

    bool syncEnabled() const;
    Expected<void, FileError> setSyncEnabled(bool enabled);
    bool pendingFinishEnable() const;
    Expected<void, FileError> setPendingFinishEnable(bool pending);

    // `system` when nothing or no known code is stored.
    AppLanguage appLanguage() const;
    // Stores the choice alone, without touching "AppleLanguages".
    Expected<void, FileError> storeAppLanguage(AppLanguage language);
    bool wroteAppleLanguages() const;

    // Stores the choice and keeps "AppleLanguages" in step: a language overrides the application's
    // list (remembering the list it had before the first override), `system` gives that list back.
    // Stops at the first change that cannot be stored and gives its error.
    Expected<void, FileError> setAppLanguage(AppLanguage language);

private:
    DefaultsStore* defaults_;
    std::optional<std::string> domain_;
};

} // namespace velmo

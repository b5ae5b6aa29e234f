#pragma once

// The interface-language choice of the settings window. Choosing a language applies it to every
// later lookup at once, stores it on this device and counts the change in `revision`, which views
// that show localised texts use to rebuild themselves.
//
// Thread contract: main thread only.

#include "Base/Observable.h"
#include "Locale/AppLanguage.h"
#include "Sync/DevicePrefs.h"

namespace velmo {

class Localizer;

class LanguageModel {
public:
    LanguageModel(AppLanguage choice, DevicePrefs prefs, Localizer& localizer);

    Observable<AppLanguage> choice;
    // Counts the changes of the choice: observers are told of each one.
    Observable<int> revision{0};

    // Nothing happens for the language already chosen.
    void select(AppLanguage language);

    const DevicePrefs& prefs() const { return prefs_; }

private:
    DevicePrefs prefs_;
    Localizer* localizer_;
};

} // namespace velmo

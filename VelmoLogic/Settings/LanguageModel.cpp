#include "VelmoLogic/Settings/LanguageModel.h"

#include "Locale/Localizer.h"

namespace velmo {

LanguageModel::LanguageModel(AppLanguage initial, DevicePrefs prefs, Localizer& localizer)
    : choice(initial), prefs_(prefs), localizer_(&localizer) {}

void LanguageModel::select(AppLanguage language) {
    if (language == choice.get()) return;
    choice.set(language);
    localizer_->setChoice(language);
    // A choice that cannot be stored still applies for this run; the next start shows the old one.
    (void)prefs_.setAppLanguage(language);
    revision.set(revision.get() + 1);
}

} // namespace velmo

// The language module: the compact language detector behind the plain entry of
// Sense/Facts/LanguageModule.h. Built as a shared object of its own (not into the core library).

#include "Sense/Facts/LanguageModule.h"

// The detector's header names FILE without including its header.
// clang-format off
#include <cstdio>
#include <cld2/public/compact_lang_det.h>
// clang-format on

extern "C" __attribute__((visibility("default"))) void
velmoDetectLanguage(const char* text, std::size_t length, VelmoLanguageSummary* summary) {
    CLD2::Language languages[3];
    int percents[3];
    double scores[3];
    int bytes = 0;
    bool reliable = false;
    int validBytes = 0;
    CLD2::CLDHints hints = {nullptr, nullptr, 0, CLD2::UNKNOWN_LANGUAGE};
    const CLD2::Language language =
        CLD2::ExtDetectLanguageSummaryCheckUTF8(text, static_cast<int>(length), true, &hints, 0, languages,
                                                percents, scores, nullptr, &bytes, &reliable, &validBytes);
    summary->code = CLD2::LanguageCode(language);
    summary->reliable = reliable;
    summary->leads = languages[0] == language;
    summary->percent = percents[0];
    summary->score = scores[0];
}

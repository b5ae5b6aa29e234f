#pragma once

// The boundary between the sense facts and the language module (velmo-language.so), a shared
// object of ours that holds the compact language detector (CLD2) and loads it only when a text's
// language is first asked for: the detector and its relocated tables cost the resting program
// memory it otherwise never uses. The module reports what the detector says; the recogniser
// (Sense/Facts/LanguageRecognizer.h) decides what counts as a language. A plain C entry, so no
// exception and no C++ object crosses the boundary.

#include <cstddef>

extern "C" {

// What the detector says of a text.
typedef struct VelmoLanguageSummary {
    const char* code; // the detector's code of the language it chose ("un" for none); static text
    int reliable;     // not 0 when the detector calls its choice reliable
    int leads;        // not 0 when the chosen language is also the first of the text's three best
    int percent;      // that first language's share of the text, 0 to 100
    double score;     // that first language's score per kilobyte of text
} VelmoLanguageSummary;

// Runs the detector on `text` (well-formed UTF-8, `length` bytes, plain text, no hints).
typedef void (*VelmoLanguageFunction)(const char* text, std::size_t length, VelmoLanguageSummary* summary);
}

namespace velmo {

namespace LanguageModule {

// The module's file name; it lies beside the program.
inline constexpr const char* fileName = "velmo-language.so";
// The name of its VelmoLanguageFunction.
inline constexpr const char* entryName = "velmoDetectLanguage";

} // namespace LanguageModule

} // namespace velmo

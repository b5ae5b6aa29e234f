#pragma once

// The built-in sense intents. An intent's identifier everywhere (catalogue, case store, traces)
// is its raw value, the case name; the catalogue holds the names, while the circle symbol the
// system falls back on lives here.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace velmo {

enum class SenseIntent {
    open,
    findPlace,
    schedule,
    convert,
    lookup,
    protect,
    developer,
    contact,
    saveContact,
    cleanup,
    otp,
    wifi,
    runCommand,
    fixError,
    table,
    list,
    reformat,
    timer,
    installExtension,
    play,
    makeQR,
    define,
    translate,
    spellfix,
    listen,
    pronounce,
    memorize,
    findPerson,
    plain,
    remind,
    rewrite,
    saveForLater,
    share,
    quote,
    explain,
    reply,
    askAI,
    shop,
    book,
    factCheck,
    justCopy,
};

inline constexpr std::size_t senseIntentCount = 41;

// Every intent in declaration order.
extern const std::array<SenseIntent, senseIntentCount> allSenseIntents;

std::string_view rawValue(SenseIntent intent);
// Exact, case-sensitive.
std::optional<SenseIntent> senseIntentFromRaw(std::string_view raw);
// The system symbol name a circle shows when the catalogue names none.
std::string_view builtInSymbol(SenseIntent intent);

} // namespace velmo

/*
 * Binds each built-in intent to two fixed texts, its raw identifier and its fallback circle
 * symbol, through two compile-time tables. The name table is read in both directions, from intent
 * to text and from text to intent, and its first column also yields the list of all intents. The
 * symbol table is read one way only. Nothing here changes after start-up, so lookups from several
 * threads need no lock.
 */
#include "Sense/Classifier/SenseIntent.h"

#include "Base/RawNames.h"

#include <utility>

namespace velmo {

namespace {

// The row order matters as well as the texts: allSenseIntents is copied from it, so rows must
// follow the enum's declaration order. The texts serve as stored identifiers, so altering one cuts
// off whatever was saved under the old text.
constexpr RawNameTable<SenseIntent, senseIntentCount> intentNames = {{
    {SenseIntent::open, "open"},
    {SenseIntent::findPlace, "findPlace"},
    {SenseIntent::schedule, "schedule"},
    {SenseIntent::convert, "convert"},
    {SenseIntent::lookup, "lookup"},
    {SenseIntent::protect, "protect"},
    {SenseIntent::developer, "developer"},
    {SenseIntent::contact, "contact"},
    {SenseIntent::saveContact, "saveContact"},
    {SenseIntent::cleanup, "cleanup"},
    {SenseIntent::otp, "otp"},
    {SenseIntent::wifi, "wifi"},
    {SenseIntent::runCommand, "runCommand"},
    {SenseIntent::fixError, "fixError"},
    {SenseIntent::table, "table"},
    {SenseIntent::list, "list"},
    {SenseIntent::reformat, "reformat"},
    {SenseIntent::timer, "timer"},
    {SenseIntent::installExtension, "installExtension"},
    {SenseIntent::play, "play"},
    {SenseIntent::makeQR, "makeQR"},
    {SenseIntent::define, "define"},
    {SenseIntent::translate, "translate"},
    {SenseIntent::spellfix, "spellfix"},
    {SenseIntent::listen, "listen"},
    {SenseIntent::pronounce, "pronounce"},
    {SenseIntent::memorize, "memorize"},
    {SenseIntent::findPerson, "findPerson"},
    {SenseIntent::plain, "plain"},
    {SenseIntent::remind, "remind"},
    {SenseIntent::rewrite, "rewrite"},
    {SenseIntent::saveForLater, "saveForLater"},
    {SenseIntent::share, "share"},
    {SenseIntent::quote, "quote"},
    {SenseIntent::explain, "explain"},
    {SenseIntent::reply, "reply"},
    {SenseIntent::askAI, "askAI"},
    {SenseIntent::shop, "shop"},
    {SenseIntent::book, "book"},
    {SenseIntent::factCheck, "factCheck"},
    {SenseIntent::justCopy, "justCopy"},
}};

// Searched by intent alone, never by text. A symbol is not an intent name: "book" here belongs to
// define, while SenseIntent::book shows "calendar.badge.clock".
constexpr RawNameTable<SenseIntent, senseIntentCount> intentSymbols = {{
    {SenseIntent::open, "link"},
    {SenseIntent::findPlace, "map"},
    {SenseIntent::schedule, "calendar"},
    {SenseIntent::convert, "function"},
    {SenseIntent::lookup, "magnifyingglass"},
    {SenseIntent::protect, "eye.slash"},
    {SenseIntent::developer, "chevron.left.forwardslash.chevron.right"},
    {SenseIntent::contact, "envelope"},
    {SenseIntent::saveContact, "person.crop.circle.badge.plus"},
    {SenseIntent::cleanup, "wand.and.stars"},
    {SenseIntent::otp, "number.square"},
    {SenseIntent::wifi, "wifi"},
    {SenseIntent::runCommand, "terminal"},
    {SenseIntent::fixError, "exclamationmark.triangle"},
    {SenseIntent::table, "tablecells"},
    {SenseIntent::list, "list.bullet"},
    {SenseIntent::reformat, "textformat"},
    {SenseIntent::timer, "timer"},
    {SenseIntent::installExtension, "puzzlepiece.extension"},
    {SenseIntent::play, "play.circle"},
    {SenseIntent::makeQR, "qrcode"},
    {SenseIntent::define, "book"},
    {SenseIntent::translate, "character.bubble"},
    {SenseIntent::spellfix, "textformat.abc"},
    {SenseIntent::listen, "speaker.wave.2"},
    {SenseIntent::pronounce, "waveform"},
    {SenseIntent::memorize, "brain.head.profile"},
    {SenseIntent::findPerson, "person.fill.questionmark"},
    {SenseIntent::plain, "text.alignleft"},
    {SenseIntent::remind, "checklist"},
    {SenseIntent::rewrite, "pencil.and.outline"},
    {SenseIntent::saveForLater, "bookmark"},
    {SenseIntent::share, "square.and.arrow.up"},
    {SenseIntent::quote, "quote.opening"},
    {SenseIntent::explain, "lightbulb"},
    {SenseIntent::reply, "arrowshape.turn.up.left"},
    {SenseIntent::askAI, "sparkles"},
    {SenseIntent::shop, "cart"},
    {SenseIntent::book, "calendar.badge.clock"},
    {SenseIntent::factCheck, "checkmark.seal"},
    {SenseIntent::justCopy, "doc.on.doc"},
}};

// Copies the first column of the name table row by row, so the list cannot name an intent that the
// table lacks. Being constexpr, it needs no start-up code that other static objects would have to
// wait for.
constexpr std::array<SenseIntent, senseIntentCount> everyIntent() {
    std::array<SenseIntent, senseIntentCount> intents{};
    for (std::size_t i = 0; i < senseIntentCount; ++i)
        intents[i] = intentNames[i].first;
    return intents;
}

} // namespace

// The extern declaration in the header gives this const object external linkage; without that
// include it would be local to this source file.
const std::array<SenseIntent, senseIntentCount> allSenseIntents = everyIntent();

// SenseIntent::findPlace gives "findPlace".
std::string_view rawValue(SenseIntent intent) {
    return RawNames::nameOf(intentNames, intent);
}

// An identifier outside the table, such as one made up for a catalogue entry added at run time,
// gives nothing, so callers must handle catalogue ids that have no enum value.
std::optional<SenseIntent> senseIntentFromRaw(std::string_view raw) {
    return RawNames::valueOf(intentNames, raw);
}

std::string_view builtInSymbol(SenseIntent intent) {
    return RawNames::nameOf(intentSymbols, intent);
}

} // namespace velmo

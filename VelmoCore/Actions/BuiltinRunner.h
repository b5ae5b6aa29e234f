#pragma once

// Carries out the nine built-in actions of the bar on the selection the bar was shown for, and
// says whether it was carried out. Copy writes the selection's text to the clipboard itself and is
// done only when the clipboard reads back as that text; Cut and Paste press their keys and fail
// where the key sender refuses them (in a terminal) or cannot post them. Openings are requests:
// what the opened application does is not awaited, but an opening the desktop refuses ends as a
// failure with the reason for the user.
//
// Thread contract: main thread only, as the key sender, the pasteboard and the desktop services it
// uses; every operation returns at once (find file goes on in the finder).

#include "Actions/ActionItem.h"
#include "Actions/KeySender.h"
#include "Actions/SearchChoices.h"
#include "Platform/FileRevealer.h"
#include "Platform/Pasteboard.h"
#include "Platform/URLOpener.h"
#include "Selection/SelectionContext.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct BuiltinRunResult {
    enum class Kind {
        done,   // carried out (for an opening: accepted by the desktop)
        failed, // nothing to act on, or refused by the desktop
        guesses // the selection's spelling guesses, for a bar of their own
    };
    Kind kind = Kind::done;
    std::vector<std::string> guesses;
    // Why a failed run failed, for the user; none when there was nothing to act on.
    std::optional<std::string> reason;

    static BuiltinRunResult done() { return {Kind::done, {}, {}}; }
    static BuiltinRunResult failed(std::optional<std::string> reason = std::nullopt) {
        return {Kind::failed, {}, std::move(reason)};
    }
    friend bool operator==(const BuiltinRunResult&, const BuiltinRunResult&) = default;
};

namespace KoreanParticles {

// The word trimmed and without one trailing particle ("학교에서는" gives "학교"); phrases, words
// that are not all Hangul syllables and stems shorter than two syllables are left as they are.
std::string strip(std::string_view text);

} // namespace KoreanParticles

class BuiltinRunner {
public:
    struct Environment {
        KeySender& keySender;
        Platform::Pasteboard& pasteboard;
        Platform::URLOpener& opener;
        Platform::FileRevealer& revealer;
        // Starts the search for a file reference; the finder reveals the matches or beeps later.
        std::function<void(const std::string& ref)> findFile;
    };

    // Searches and dictionary lookups take at most this many characters of the selection.
    static constexpr std::size_t queryLimit = 1000;
    // Open Link opens at most this many of the selection's web links.
    static constexpr std::size_t linkLimit = 10;

    explicit BuiltinRunner(Environment environment) : environment_(environment) {}

    // `background` (Shift held at the click) leaves the opening application behind the user's
    // window; `engine` serves the search case only.
    BuiltinRunResult run(BuiltinKind kind, const SelectionContext& context, bool background,
                         SearchEngine engine);
    BuiltinRunResult search(std::string_view text, SearchEngine engine, bool background);
    BuiltinRunResult openURL(const std::optional<std::string>& url, bool background);

private:
    // Puts the text on the clipboard; done only when the clipboard then holds it.
    BuiltinRunResult copyText(const std::string& text);
    BuiltinRunResult openLinks(const SelectionContext& context, bool background);
    BuiltinRunResult lookUp(const SelectionContext& context);

    Environment environment_;
};

} // namespace velmo

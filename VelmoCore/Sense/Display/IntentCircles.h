#pragma once

// Intent circles: the small round buttons beside the bar that offer a classified selection's
// likely intents. Which intents become circles and in which order, where the circles go (below
// the bar, or above it when there is no room, clear of the screen edge, other windows and the
// bar's plus button), the texts of their tips, and how each circle looks. Pure values; the circle
// panels draw them. Safe from any thread (the catalogue lookups are).
//
// Two rectangles that only share an edge do not overlap.

#include "Base/Geometry.h"
#include "Sense/Classifier/SenseIntentCatalog.h"
#include "Sense/Classifier/SenseIntentReport.h"
#include "Sense/Display/IntentCircleLayout.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// Where a layout puts the circles.
struct IntentCirclePlacement {
    std::vector<Rect> frames;   // one per circle, in the order of the circles given
    std::optional<Rect> drawer; // the drawer's frame; only for the drawer layout
    bool flipped = false;       // false: below the bar; true: above it

    friend bool operator==(const IntentCirclePlacement&, const IntentCirclePlacement&) = default;
};

namespace IntentCircles {

using IntentSet = std::set<std::string, std::less<>>;

inline constexpr double size = 30;          // width and height of every circle
inline constexpr double gap = 8;            // between neighbouring circles and between rows
inline constexpr int perRow = 6;            // most circles in one orbit or cascade row
inline constexpr int drawerPerRow = 8;      // most circles in one drawer row
inline constexpr double drawerPadding = 10; // between the drawer's edge and its circles
inline constexpr double arcDepth = 5;       // how far an orbit row's outermost circles bend away
inline constexpr double cascadeGap = 3;     // between the bar and the first cascade row
inline constexpr double badgeLift = 14;     // extra lift of a drawer shown above the bar
inline constexpr int maxShown = 5;          // most circles shown at once

// Intents that never become circles, whatever the catalogue says of them.
inline const IntentSet hidden = {"plain", "justCopy", "installExtension"};

// In `hidden`, or the catalogue marks the intent hidden.
bool isHidden(std::string_view id, SenseIntentCatalog::Catalog& catalog = SenseIntentCatalog::shared());

// The classifier's matches that may become circles, best first: hidden intents and repeats of an
// intent (the first occurrence stays) are dropped; the rest go surer first, then those with an
// installed action (`installed` holds intent identifiers), then in the classifier's order.
std::vector<SenseIntentMatch> ordered(const std::vector<SenseIntentMatch>& matches,
                                      const IntentSet& installed,
                                      SenseIntentCatalog::Catalog& catalog = SenseIntentCatalog::shared());
// The first `maxShown` of `ordered`.
std::vector<SenseIntentMatch> shown(const std::vector<SenseIntentMatch>& matches, const IntentSet& installed,
                                    SenseIntentCatalog::Catalog& catalog = SenseIntentCatalog::shared());

// Frames for `count` circles beside `bar` on the screen area `visible`, keeping clear of the
// plus button and of the frames in `avoid` where any place allows it. `keepOff` (the selection the
// bar answers) is kept clear like the plus button: a place beside the bar that covers it counts
// only in the last resort, when no side fits on the screen. A count below 1 places nothing. Equal
// inputs give equal placements. Non-finite input never loops or traps: the search for a free place
// gives up past a fixed reach and the last resort keeps whatever it computes.
IntentCirclePlacement layout(IntentCircleLayout kind, int count, const Rect& bar, bool rtl,
                             const Rect& visible, const std::optional<Rect>& plus,
                             const std::vector<Rect>& avoid,
                             const std::optional<Rect>& keepOff = std::nullopt);

// `name` and `action` joined by " · " (empty or absent ones left out), clipped to `limit`.
std::string tipText(std::string_view name, const std::optional<std::string>& action, int limit);
// `text` when it has at most `limit` characters (grapheme clusters); otherwise its first
// max(limit - 1, 1) characters with spaces and tabs trimmed from both ends, then "…".
std::string clipped(std::string_view text, int limit);

// --- Look ------------------------------------------------------------------------------------

// A circle's outline.
enum class Ring { none, solid, dashed };

struct Emphasis {
    double glyphOpacity = 1;
    Ring ring = Ring::none;
    bool glow = false;

    friend bool operator==(const Emphasis&, const Emphasis&) = default;
};

struct Look {
    double glyphOpacity = 1;  // of the symbol inside the circle
    Ring ring = Ring::none;   // the outline
    bool glow = false;        // highlighted as the top intent
    double buttonOpacity = 1; // of the whole circle at rest
    double hoverOpacity = 1;  // of the whole circle under the pointer
    bool plusBadge = false;   // no installed action serves the intent; choosing it looks for one

    friend bool operator==(const Look&, const Look&) = default;
};

// At-rest and hover opacity of a circle without an installed action.
inline constexpr double missingOpacity = 0.5;
inline constexpr double missingHoverOpacity = 0.85;

// How strongly a circle is drawn for its certainty; the top circle always glows.
Emphasis emphasis(SenseCertainty certainty, bool isTop);
// The whole look; a circle without an installed action is faded, outlined and badged.
Look look(SenseCertainty certainty, bool isTop, bool installed);

// The system symbol name of an intent: the catalogue's symbol when it names one (even an empty
// one), else the built-in intent's, else "questionmark.circle". A name only; the circle face
// turns it into an image.
std::string symbol(std::string_view id, SenseIntentCatalog::Catalog& catalog = SenseIntentCatalog::shared());

// What the bar shows at the moment.
enum class BarContent { regular, answerOnly, result, card };
// Whether the circles belong beside the bar: shown, wait for the bar to finish appearing, or none.
enum class BarState { live, pending, gone };

// `itemsAreChips` has one element per bar item: whether it is an answer chip.
BarContent content(bool resultShown, bool cardShown, const std::vector<bool>& itemsAreChips);
BarState barState(bool wanted, bool visible, bool dismissing, bool appeared, BarContent content);

} // namespace IntentCircles

} // namespace velmo

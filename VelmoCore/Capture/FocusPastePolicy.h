#pragma once

// Whether a click into an empty text field (or an Option-click into any text field) offers a bar with
// Paste, and where such a click counts. Pure; safe from any thread.

#include "Base/Geometry.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

namespace FocusPastePolicy {

// While the pasteboard holds one of these, its content is never offered for pasting and never kept
// for an undo: the published concealed and transient markers, a password manager's type and
// another application's own transient type.
inline constexpr std::array<std::string_view, 4> hiddenPasteboardTypes = {
    "org.nspasteboard.ConcealedType", "org.nspasteboard.TransientType", "com.agilebits.onepassword",
    "de.fenwix.TransientPasteboardType"};
// Types that make a pasteboard without text still worth pasting.
inline constexpr std::array<std::string_view, 10> richPasteTypes = {
    "public.png",      "public.tiff", "public.jpeg", "public.heic", "com.adobe.pdf",
    "public.file-url", "public.url",  "public.rtf",  "public.html", "com.apple.flat-rtfd"};

bool hasPasteable(const std::optional<std::string>& clipboardText,
                  const std::set<std::string>& clipboardTypes);

struct OfferFacts {
    bool enabled = false;             // the focus-paste setting
    bool appEnabled = false;          // the program's master switch
    bool appExcluded = false;         // the front application is excluded
    bool pasteDisabled = false;       // the Paste action is switched off
    bool isEditable = false;          // from the click probe
    bool hasSelection = false;        // from the click probe
    bool isSecure = false;            // from the click probe
    bool sameElementAsBefore = false; // from the click probe
    bool clickInsideField = false;    // inside the field and not on the menu bar or the dock
    std::optional<std::string> clipboardText;
    std::set<std::string> clipboardTypes;
    bool optionClick = false;        // the gesture was an Option-click
    bool optionClickEnabled = false; // the Option-click paste setting
};

bool shouldOffer(const OfferFacts& facts);

// False without a frame; otherwise whether the frame holds the point.
bool isInsideField(Point point, const std::optional<Rect>& fieldFrame);

// The point lies on a screen outside its visible frame, or in the band at its top (the menu bar).
bool isOnMenuBarOrDock(Point point, const std::vector<ScreenGeometry>& screens);

} // namespace FocusPastePolicy

} // namespace velmo

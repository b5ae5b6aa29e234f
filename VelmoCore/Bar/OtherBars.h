#pragma once

// Which windows of other applications count as floating bars the bar keeps clear of, and why the
// others near the selection do not.
//
// Pure functions; safe from any thread.

#include "Base/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

// One window of the on-screen window list.
struct WindowSample {
    std::int32_t ownerPID = 0;
    // The owning program's name; empty when the list has none.
    std::string ownerName;
    std::optional<std::string> bundleID;
    // 0 for normal application windows, above 0 for windows kept above them, below 0 for the
    // desktop.
    std::int64_t layer = 0;
    double alpha = 1;
    Rect bounds;

    friend bool operator==(const WindowSample&, const WindowSample&) = default;
};

namespace OtherBars {

inline constexpr Size minSize{16, 16};
inline constexpr Size maxSize{1000, 240};
inline constexpr Size maxSizeLayerZero{600, 120};
inline constexpr Size searchMargin{400, 120};
inline constexpr double menuBarStrip = 30;
inline constexpr double gap = 6;

// Identifiers (compared lower-cased) and owner names (lower-cased, whitespace removed) of system
// components whose windows never count.
bool isSystemBundleID(const std::string& bundleID);
bool isSystemOwnerName(const std::string& ownerName);

// The selection grown by the larger of the panel's width and 400 on each side, and vertically by
// the larger of the panel's height plus the gap and 120.
Rect searchRegion(const Rect& selection, Size panelSize, double gap);

// Why the window does not count ("own", "system", "layer<0", "transparent", "tiny", "too big",
// "contains selection"), or nothing when it does.
std::optional<std::string> rejectionReason(const WindowSample& sample, std::int32_t ownPID,
                                           const std::optional<Rect>& selection);
bool isCandidate(const WindowSample& sample, std::int32_t ownPID, const std::optional<Rect>& selection);

// The windows that count, outside the screens' menu-bar strips and meeting the search region, in
// the list's order, standardised.
std::vector<Rect> obstacles(const std::vector<WindowSample>& samples, std::int32_t ownPID,
                            const Rect& selection, Size panelSize,
                            const std::vector<ScreenGeometry>& screens);

struct Rejected {
    Rect frame;
    std::string reason;
    // The bundle identifier when known, else the owner name.
    std::string owner;
    friend bool operator==(const Rejected&, const Rejected&) = default;
};

// The windows near the selection that do not count (the program's own left out), smallest first
// (the list's order among equal areas), at most `limit`.
std::vector<Rejected> rejected(const std::vector<WindowSample>& samples, std::int32_t ownPID,
                               const Rect& selection, Size panelSize,
                               const std::vector<ScreenGeometry>& screens, std::size_t limit);

// "rejected <reason> <x,y wxh>: <owner>".
std::string rejectedLine(const Rejected& entry);

} // namespace OtherBars

} // namespace velmo

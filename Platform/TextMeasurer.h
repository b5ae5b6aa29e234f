#pragma once

// How wide a line of label text is when set in the desktop's user-interface font at medium
// weight: the bar measures its item labels with it, so that the bar, its previews and its hit
// tests agree. Sizes and widths are in points, the logical pixels of the bar's coordinates.
// Implementations say their thread rule; the bar measures on its main thread.

#include <string_view>

namespace velmo {

namespace Platform {

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;

    // The advance width of `text` (UTF-8) set as one line at `size` points, not rounded; 0 for the
    // empty text. `size` is finite and positive.
    virtual double lineWidth(std::string_view text, double size) = 0;
};

} // namespace Platform

} // namespace velmo

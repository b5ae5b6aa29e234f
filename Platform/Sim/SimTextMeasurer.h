#pragma once

// A scriptable text measurer: scripted widths for chosen texts, a fixed advance per character
// for all others, and a log of what was measured. Main thread only, as the real one.

#include "Platform/TextMeasurer.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmo {

namespace Platform {

class SimTextMeasurer : public TextMeasurer {
public:
    double lineWidth(std::string_view text, double size) override;

    // The width of a text at every size.
    std::map<std::string, double, std::less<>> widths;
    // Texts without a scripted width: this share of the size per code point.
    double advancePerCharacter = 0.5;
    // Every measurement in order: the text and the size asked for.
    std::vector<std::pair<std::string, double>> requests;
};

} // namespace Platform

} // namespace velmo

#pragma once

// How the sense debug window shows a trace, line by line: stage headers, results, evidence for and
// against, the judge's part and raw JSON each get a look of their own, chosen by the line's
// leading marker (its blanks and tabs trimmed). Plain values; the window maps them to fonts and
// colours. Stateless, any thread.

#include <string>
#include <string_view>
#include <vector>

namespace velmo {

enum class TraceFont { system, monospaced };
enum class TraceWeight { regular, medium, semibold, bold, heavy };
enum class TraceColour {
    label,
    secondaryLabel,
    tertiaryLabel,
    green,
    orange,
    purple,
    teal,
    brown,
    red,
    indigo,
    blue,
};

struct TraceLineStyle {
    TraceFont font = TraceFont::monospaced;
    double size = 13;
    TraceWeight weight = TraceWeight::regular;
    TraceColour colour = TraceColour::secondaryLabel;
    double alpha = 1;
    double spacingBefore = 0;
    double indent = 0; // the first line's and the following lines' head indent alike

    friend bool operator==(const TraceLineStyle&, const TraceLineStyle&) = default;
};

struct StyledTraceLine {
    std::string text; // the line as written, blanks kept
    TraceLineStyle style;
};

// One entry per line of the text (split at every line feed; an empty text is one empty line).
std::vector<StyledTraceLine> styleTrace(std::string_view text);

} // namespace velmo

#include "VelmoLogic/Sense/SenseTraceStyle.h"

#include "Base/Text.h"

namespace velmo {

namespace {

bool startsWithAny(std::string_view key, std::initializer_list<std::string_view> prefixes) {
    for (std::string_view prefix : prefixes) {
        if (key.starts_with(prefix)) return true;
    }
    return false;
}

bool contains(std::string_view key, std::string_view part) {
    return key.find(part) != std::string_view::npos;
}

TraceLineStyle system(double size, TraceWeight weight, TraceColour colour, double spacingBefore = 0) {
    TraceLineStyle style;
    style.font = TraceFont::system;
    style.size = size;
    style.weight = weight;
    style.colour = colour;
    style.spacingBefore = spacingBefore;
    return style;
}

TraceLineStyle styleOf(std::string_view line, bool first) {
    const std::string trimmed = Text::trimmed(line, Text::Whitespace::spacesAndTabs);
    const std::string_view key = trimmed;
    using enum TraceWeight;
    using enum TraceColour;
    if (startsWithAny(key, {"①", "②", "③", "④", "⑤", "⑥", "⑦", "⑧", "⑨"})) return system(16, bold, label, 14);
    if (key.starts_with("결과:")) {
        const TraceColour colour = contains(key, "Kesp") ? purple : contains(key, "조용히") ? orange : green;
        return system(17, heavy, colour, 6);
    }
    if (key.starts_with("🔎")) return system(15, bold, teal, 6);
    if (key.starts_with("⚖️")) return system(15, bold, brown, 8);
    if (startsWithAny(key, {"+ ", "\u2212 "})) {
        TraceLineStyle style = system(14, regular, key.starts_with("+") ? green : red);
        style.indent = 18;
        return style;
    }
    if (key.starts_with("🎯")) return system(15, bold, indigo, 8);
    if (key.starts_with("○")) {
        TraceLineStyle style = system(15, regular, label, 2);
        style.alpha = 0.65;
        return style;
    }
    if (key.starts_with("◌")) {
        TraceLineStyle style = system(14, regular, label, 1);
        style.alpha = 0.45;
        return style;
    }
    if (key.starts_with("◆")) return system(18, semibold, teal, 2);
    if (key.starts_with("●")) return system(18, bold, label, 2);
    if (key.starts_with("■")) {
        const TraceColour colour = contains(key, "Kesp에게 보낼")                     ? purple
                                   : contains(key, "조용히") || contains(key, "실패") ? orange
                                                                                      : green;
        return system(14, semibold, colour);
    }
    if (key.starts_with("▶")) return system(14, semibold, blue);
    if (first) return system(12, medium, secondaryLabel);
    TraceLineStyle style;
    if (startsWithAny(key, {"\"", "{", "}", "]"}) || (key.starts_with("[") && !key.starts_with("[판별기"))) {
        style.size = 11.5;
        style.colour = tertiaryLabel;
        return style;
    }
    style.colour = label;
    style.alpha = 0.8;
    return style;
}

} // namespace

std::vector<StyledTraceLine> styleTrace(std::string_view text) {
    std::vector<StyledTraceLine> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        lines.push_back({std::string(line), styleOf(line, lines.empty())});
        if (end == std::string_view::npos) return lines;
        start = end + 1;
    }
}

} // namespace velmo

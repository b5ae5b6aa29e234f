/*
 * Logs the request first, so scripted and estimated widths are both recorded, then answers from
 * the script or by counting code points.
 */
#include "Platform/Sim/SimTextMeasurer.h"

namespace velmo {

namespace Platform {

double SimTextMeasurer::lineWidth(std::string_view text, double size) {
    requests.emplace_back(std::string(text), size);
    if (auto scripted = widths.find(text); scripted != widths.end()) return scripted->second;
    double characters = 0;
    for (unsigned char byte : text) {
        // UTF-8 continuation bytes (10xxxxxx) are skipped: "é" is two bytes but counts once,
        // giving 1 * 0.5 * 10 = 5 at size 10.
        if ((byte & 0xC0) != 0x80) ++characters;
    }
    return characters * advancePerCharacter * size;
}

} // namespace Platform

} // namespace velmo

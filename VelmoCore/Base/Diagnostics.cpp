#include "Base/Diagnostics.h"

namespace velmo {

namespace Diagnostics {

ProcessWide<Sink>& sink() {
    static ProcessWide<Sink> box(writeToLog);
    return box;
}

void report(std::string_view message, std::string_view source) noexcept {
    try {
        // A copy runs outside the box's lock: a sink may be slow, and may report again.
        if (auto current = sink().get()) current(message, source);
    } catch (...) {
        // A line the log cannot take has nowhere further to go.
    }
}

} // namespace Diagnostics

} // namespace velmo

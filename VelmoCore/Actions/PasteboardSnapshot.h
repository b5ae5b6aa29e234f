#pragma once

// A plain copy of every item and type of a pasteboard, put back after a feature borrowed the
// pasteboard, so that the user's clipboard holds what it held before. Immutable once taken; it
// keeps nothing of the pasteboard itself and may be restored any number of times, anywhere.

#include "Platform/Pasteboard.h"

#include <map>
#include <string>
#include <vector>

namespace velmo {

struct PasteboardSnapshot {
    // One map per item, in the pasteboard's item order: type identifier to data.
    std::vector<std::map<std::string, std::string>> items;

    PasteboardSnapshot() = default;
    // Copies the pasteboard. Types whose data the owner cannot give are left out.
    explicit PasteboardSnapshot(Platform::Pasteboard& pasteboard);

    // Replaces what the pasteboard holds: it is always cleared (a new change count), then every
    // item is written in one write; an empty snapshot leaves it empty.
    void restore(Platform::Pasteboard& to) const;

    friend bool operator==(const PasteboardSnapshot&, const PasteboardSnapshot&) = default;
};

} // namespace velmo

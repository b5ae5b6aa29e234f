#pragma once

// The counting behind the bounds of ConfigParser.h, shared by every configuration reader: how far
// a tree expands once its aliases or shared references are copied out, and the descriptions of a
// refusal.

#include "Extension/ConfigParser.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

namespace ConfigBounds {

// Nodes and text bytes of a tree, every shared part counted once per place it appears.
struct Expansion {
    std::uint64_t nodes = 0;
    std::uint64_t bytes = 0;
};

class ExpansionLimit {
public:
    // Text may expand to `maxExpandedTextBytes` more than the configuration's own size.
    explicit ExpansionLimit(std::size_t ownBytes);

    // The sum, each count stopping one past its bound: no sum wraps, however often a part is
    // shared, and a sum past the bound stays past it.
    Expansion sum(Expansion a, Expansion b) const;

    // Why `expansion` is refused, naming the whole as `subject` ("the document"); nothing while it
    // stays within both bounds.
    std::optional<std::string> problem(Expansion expansion, std::string_view subject) const;

private:
    std::uint64_t byteLimit_;
};

// The refusal of nesting beyond `maxNestingDepth`, naming the whole as `subject`.
std::string tooDeep(std::string_view subject);

} // namespace ConfigBounds

} // namespace velmo

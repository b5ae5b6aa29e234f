/*
 * Counts in ConfigBounds stop one past their bound, so a total that has gone over can still be
 * told from one that exactly reaches it.
 */
#include "Extension/ConfigBounds.h"

#include "Base/Numbers.h"

#include <algorithm>

namespace velmo {

namespace ConfigBounds {

using ConfigParser::maxExpandedNodes;
using ConfigParser::maxExpandedTextBytes;
using ConfigParser::maxNestingDepth;

namespace {

// Clamping both operands first keeps the addition itself from wrapping. With limit 10, a at the
// 64-bit maximum and b 5, it adds 11 and 5 and gives 11, which still reads as over the limit.
std::uint64_t saturatingSum(std::uint64_t a, std::uint64_t b, std::uint64_t limit) {
    return std::min(limit + 1, std::min(a, limit + 1) + std::min(b, limit + 1));
}

} // namespace

ExpansionLimit::ExpansionLimit(std::size_t ownBytes) : byteLimit_(ownBytes + maxExpandedTextBytes) {}

Expansion ExpansionLimit::sum(Expansion a, Expansion b) const {
    return {saturatingSum(a.nodes, b.nodes, maxExpandedNodes), saturatingSum(a.bytes, b.bytes, byteLimit_)};
}

std::optional<std::string> ExpansionLimit::problem(Expansion expansion, std::string_view subject) const {
    // Strictly greater: a tree of exactly the permitted size is accepted.
    if (expansion.nodes > maxExpandedNodes) {
        return std::string(subject) + " expands to more than " + Numbers::decimalText(maxExpandedNodes) +
               " nodes";
    }
    if (expansion.bytes > byteLimit_) return std::string(subject) + " expands to too much text";
    return std::nullopt;
}

std::string tooDeep(std::string_view subject) {
    return std::string(subject) + " nests deeper than " + Numbers::decimalText(maxNestingDepth) + " levels";
}

} // namespace ConfigBounds

} // namespace velmo

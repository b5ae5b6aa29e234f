#pragma once

// Changes to a script recorded as byte ranges of the unchanged text and applied all at once. The
// rewriters walk the tokens and record edits in any order against the original offsets; only
// edits with the same range keep their recording order. Blanking keeps every byte count and line
// break, so that line numbers of the result are the author's own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

class ScriptEdits {
public:
    struct Edit {
        std::int64_t start;
        std::int64_t end; // exclusive; equal to start for an insertion
        std::string text;
    };

    bool isEmpty() const { return edits_.empty(); }
    const std::vector<Edit>& edits() const { return edits_; }

    void insert(std::string text, std::int64_t offset);
    void replace(std::int64_t start, std::int64_t end, std::string text);
    // Records a replacement of the same length in which line feeds and carriage returns stay and
    // every other byte becomes a space. Records nothing for an empty or reversed range.
    void blank(std::int64_t start, std::int64_t end, std::string_view bytes);

    // The start of the first edit, in applying order, that begins inside an earlier one. Edits
    // that only touch, and insertions at the ends of a replaced range, do not overlap.
    std::optional<std::int64_t> firstOverlap() const;
    bool hasOverlap() const { return firstOverlap().has_value(); }

    // The rewritten text, with invalid UTF-8 replaced by U+FFFD. The edits must not overlap and
    // must lie within `bytes`; callers check firstOverlap() and report it as their own error.
    std::string apply(std::string_view bytes) const;

private:
    std::vector<const Edit*> sorted() const;

    std::vector<Edit> edits_;
};

} // namespace velmo

/*
 * Edits pile up in recording order, and no text is built until `apply` walks them by position and
 * copies the untouched bytes between them. `firstOverlap` and `apply` both go through `sorted`, so
 * the check sees the very order in which edits are written. The pointers from `sorted` refer into
 * `edits_` and last only until the next edit is recorded.
 */
#include "JS/Transform/ScriptEdits.h"

#include "Base/Text.h"

#include <algorithm>
#include <cassert>

namespace velmo {

void ScriptEdits::insert(std::string text, std::int64_t offset) {
    edits_.push_back({offset, offset, std::move(text)});
}

void ScriptEdits::replace(std::int64_t start, std::int64_t end, std::string text) {
    edits_.push_back({start, end, std::move(text)});
}

void ScriptEdits::blank(std::int64_t start, std::int64_t end, std::string_view bytes) {
    if (start >= end) return;
    std::string text(bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    for (char& c : text) {
        if (c != '\n' && c != '\r') c = ' ';
    }
    edits_.push_back({start, end, std::move(text)});
}

std::vector<const ScriptEdits::Edit*> ScriptEdits::sorted() const {
    std::vector<const Edit*> order;
    order.reserve(edits_.size());
    for (const Edit& edit : edits_)
        order.push_back(&edit);
    // Stable, so that edits of the same range keep their recording order. Edits are mostly
    // recorded in text order already, and then need no sorting.
    const auto before = [](const Edit* a, const Edit* b) {
        // At equal starts the shorter range goes first, so an insertion at 5 is written before a
        // replacement of 5 to 9. The other way round, the insertion would begin inside the
        // replaced range and count as an overlap.
        return a->start != b->start ? a->start < b->start : a->end < b->end;
    };
    if (!std::is_sorted(order.begin(), order.end(), before))
        std::stable_sort(order.begin(), order.end(), before);
    return order;
}

std::optional<std::int64_t> ScriptEdits::firstOverlap() const {
    std::int64_t furthestEnd = 0;
    for (const Edit* edit : sorted()) {
        if (edit->start < furthestEnd) return edit->start;
        furthestEnd = std::max(furthestEnd, edit->end);
    }
    return std::nullopt;
}

std::string ScriptEdits::apply(std::string_view bytes) const {
    std::string out;
    out.reserve(bytes.size() + 64);
    std::size_t cursor = 0;
    for (const Edit* edit : sorted()) {
        const auto start = static_cast<std::size_t>(edit->start);
        assert(start >= cursor && static_cast<std::size_t>(edit->end) <= bytes.size());
        // Empty when this edit touches the previous one.
        out.append(bytes.substr(cursor, start - cursor));
        out += edit->text;
        cursor = static_cast<std::size_t>(edit->end);
    }
    out.append(bytes.substr(cursor));
    if (Text::isValidUTF8(out)) return out;
    return Text::repairUTF8(out);
}

} // namespace velmo

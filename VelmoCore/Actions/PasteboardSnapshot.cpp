/*
 * Reads a pasteboard item by item into plain maps and later writes those maps back in a single
 * call.
 */
#include "Actions/PasteboardSnapshot.h"

namespace velmo {

PasteboardSnapshot::PasteboardSnapshot(Platform::Pasteboard& pasteboard) {
    auto declared = pasteboard.itemTypes();
    for (std::size_t index = 0; index < declared.size(); ++index) {
        auto& item = items.emplace_back();
        for (const auto& type : declared[index]) {
            // Without data only the type is skipped; the item stays, even if it ends up empty, so
            // later items keep their index.
            if (auto bytes = pasteboard.data(index, type)) item.emplace(type, std::move(*bytes));
        }
    }
}

void PasteboardSnapshot::restore(Platform::Pasteboard& to) const {
    to.clearContents();
    if (items.empty()) return;
    std::vector<Platform::PasteboardItemData> written;
    written.reserve(items.size());
    for (const auto& item : items)
        written.emplace_back(item.begin(), item.end());
    to.writeItems(std::move(written));
}

} // namespace velmo

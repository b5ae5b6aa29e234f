/*
 * Keeps the layers in a list ordered by last use: a hit in `find` moves to the front, and `insert`
 * adds there and drops from the back.
 */
#include "Velmo/Bar/BlurCache.h"

#include <algorithm>

namespace velmo {

namespace {

std::size_t bytesOf(const QImage& image) {
    return static_cast<std::size_t>(std::max<qsizetype>(0, image.sizeInBytes()));
}

} // namespace

const QImage* BlurCache::find(const BlurKey& key) {
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if (entry->first == key) {
            // Splicing relinks the node without copying its image, so pointers handed out earlier
            // stay valid until their entry goes.
            entries_.splice(entries_.begin(), entries_, entry);
            return &entries_.front().second;
        }
    }
    return nullptr;
}

const QImage& BlurCache::insert(BlurKey key, QImage image) {
    bytes_ += bytesOf(image);
    entries_.emplace_front(std::move(key), std::move(image));
    while (entries_.size() > 1 && (entries_.size() > maxCount_ || bytes_ > maxBytes_)) {
        bytes_ -= bytesOf(entries_.back().second);
        entries_.pop_back();
    }
    return entries_.front().second;
}

void BlurCache::clear() {
    entries_.clear();
    bytes_ = 0;
}

} // namespace velmo

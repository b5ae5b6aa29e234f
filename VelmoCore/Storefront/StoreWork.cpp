/*
 * Hands out task handles for the catalogue load, the batch and the downloads, and keeps the
 * current ones so they can be cancelled together. A finish call takes effect only if its work is
 * still the current one.
 */
#include "Storefront/StoreWork.h"

namespace velmo {

std::shared_ptr<StoreWork::Task> StoreWork::startLoad() {
    if (load_) return nullptr;
    load_ = std::make_shared<Task>();
    return load_;
}

void StoreWork::finishLoad(const std::shared_ptr<Task>& task) {
    // A load that ends late, after cancelAll and a new start, must not clear its successor.
    if (load_ == task) load_.reset();
}

std::shared_ptr<StoreWork::Task> StoreWork::startBatch() {
    batch_ = std::make_shared<Task>();
    return batch_;
}

StoreWork::Download StoreWork::startDownload(const std::string& shortcode) {
    // A second download of the same shortcode replaces the first. If they carry serials 1 and 2,
    // finishing 1 returns false and leaves 2 in place.
    Download download{++serial_, std::make_shared<Task>()};
    downloads_[shortcode] = download;
    return download;
}

bool StoreWork::finishDownload(const std::string& shortcode, std::int64_t serial) {
    const auto found = downloads_.find(shortcode);
    if (found == downloads_.end() || found->second.serial != serial) return false;
    downloads_.erase(found);
    return true;
}

// Tasks are cancelled before the references are dropped. The serial keeps counting, so a cancelled
// download cannot pass for a later one.
void StoreWork::cancelAll() {
    if (load_) load_->cancel();
    load_.reset();
    if (batch_) batch_->cancel();
    batch_.reset();
    for (auto& [shortcode, download] : downloads_)
        download.task->cancel();
    downloads_.clear();
}

} // namespace velmo

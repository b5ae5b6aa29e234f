/*
 * Puts a store client behind the index source the controller asks, and gives one cancellation
 * object, never replaced, to every fetch, so a cancel also holds for later fetches.
 */
#include "Velmo/Shell/StoreIndexClient.h"

namespace velmo {

StoreIndexClient::StoreIndexClient(std::shared_ptr<StoreClient> client) : client_(std::move(client)) {}

std::optional<StoreIndexSource::CachedIndex> StoreIndexClient::cachedIndex() {
    auto index = client_->cachedIndex();
    if (!index) return std::nullopt;
    return CachedIndex{index->fetchedAt, index->entries};
}

void StoreIndexClient::fetchIndex() {
    (void)client_->index(true, std::nullopt, cancellation_);
}

void StoreIndexClient::cancelFetches() {
    cancellation_->cancel();
}

} // namespace velmo

#include "Velmo/Shell/StoreIndexClient.h"

namespace velmo {

std::optional<StoreIndexSource::CachedIndex> StoreIndexClient::cachedIndex() {
    auto index = client_->cachedIndex();
    if (!index) return std::nullopt;
    return CachedIndex{index->fetchedAt, index->entries};
}

void StoreIndexClient::fetchIndex() {
    (void)client_->index(true, std::nullopt);
}

} // namespace velmo

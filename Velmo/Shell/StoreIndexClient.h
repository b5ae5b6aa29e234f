#pragma once

// The store's index as the controller asks for it: the cached copy, and a fetch, through the
// store's default client.
//
// Thread contract: as the store client's; `cancelFetches` from any thread.

#include "Storefront/StoreClient.h"
#include "VelmoLogic/Controller/ControllerPorts.h"

#include <memory>
#include <optional>

namespace velmo {

class StoreIndexClient : public StoreIndexSource {
public:
    explicit StoreIndexClient(std::shared_ptr<StoreClient> client = StoreClient::makeDefault());

    std::optional<CachedIndex> cachedIndex() override;
    void fetchIndex() override;
    // Ends a fetch in flight at once, and every later one before it asks: the program is ending,
    // and its queues wait for the task that fetches.
    void cancelFetches();

private:
    std::shared_ptr<StoreClient> client_;
    std::shared_ptr<HTTPCancellation> cancellation_ = std::make_shared<HTTPCancellation>();
};

} // namespace velmo

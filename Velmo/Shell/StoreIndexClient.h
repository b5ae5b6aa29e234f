#pragma once

// The store's index as the controller asks for it: the cached copy, and a fetch, through the
// store's default client.
//
// Thread contract: as the store client's.

#include "Storefront/StoreClient.h"
#include "VelmoLogic/Controller/ControllerPorts.h"

#include <memory>
#include <optional>

namespace velmo {

class StoreIndexClient : public StoreIndexSource {
public:
    std::optional<CachedIndex> cachedIndex() override;
    void fetchIndex() override;

private:
    std::shared_ptr<StoreClient> client_ = StoreClient::makeDefault();
};

} // namespace velmo

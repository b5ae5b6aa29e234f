#include "VelmoLogic/Controller/SenseStoreStartup.h"

#include "Sense/Classifier/SenseIntentCatalog.h"
#include "Sense/Classifier/SenseSignalKinds.h"
#include "Sense/Classifier/SenseSignalWeights.h"
#include "Sense/Facts/SenseEvidenceEngine.h"
#include "Sense/Store/SenseStore.h"

namespace velmo {

std::shared_ptr<SenseStore> startSenseStore(const std::filesystem::path& database,
                                            const std::filesystem::path& legacyLearning,
                                            std::function<Time::SystemTime()> clock) {
    SenseStoreOptions options;
    options.signalKinds = SenseIntentClassifier::sortedSignalRuleKinds();
    auto store =
        std::make_shared<SenseStore>(database, SenseEvidenceEngine::shared(), SenseStore::defaultMaxCases,
                                     &SenseSignalWeights::shared(), std::move(clock), options);
    store->bootstrap(SenseIntentCatalog::bundledIntents());
    (void)store->migrateLegacyLearning(legacyLearning);
    store->rollupDaily();
    return store;
}

void flushSenseStore(SenseStore& store) {
    store.flush();
}

} // namespace velmo

/*
 * Opens the sense store and brings it to a usable state in steps the caller runs in order: open,
 * prepare, and flush at the end. All three work on the same store, shared through the pointer that
 * opening returns.
 */
#include "VelmoLogic/Controller/SenseStoreStartup.h"

#include "Sense/Classifier/SenseIntentCatalog.h"
#include "Sense/Classifier/SenseSignalKinds.h"
#include "Sense/Classifier/SenseSignalWeights.h"
#include "Sense/Facts/SenseEvidenceEngine.h"
#include "Sense/Store/SenseStore.h"

namespace velmo {

std::shared_ptr<SenseStore> openSenseStore(const std::filesystem::path& database,
                                           std::function<Time::SystemTime()> clock) {
    SenseStoreOptions options;
    options.signalKinds = SenseIntentClassifier::sortedSignalRuleKinds();
    return std::make_shared<SenseStore>(database, SenseEvidenceEngine::shared(), SenseStore::defaultMaxCases,
                                        &SenseSignalWeights::shared(), std::move(clock), options);
}

void prepareSenseStore(SenseStore& store, const std::filesystem::path& legacyLearning) {
    store.rules().bootstrap(SenseIntentCatalog::bundledIntents());
    (void)store.migrateLegacyLearning(legacyLearning);
    // The takeover's result is dropped above, so the daily rollup runs whatever it returned.
    store.rollupDaily();
}

void flushSenseStore(SenseStore& store) {
    store.flush();
}

} // namespace velmo

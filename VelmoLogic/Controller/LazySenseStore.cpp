#include "VelmoLogic/Controller/LazySenseStore.h"

#include "Sense/Classifier/SenseIntentCatalog.h"
#include "Sense/Classifier/SenseSignalKinds.h"
#include "Sense/Classifier/SenseSignalWeights.h"
#include "Sense/Facts/SenseEvidenceEngine.h"
#include "Sense/Store/SenseStore.h"

namespace velmo {

LazySenseStore::LazySenseStore(Open open) : open_(std::move(open)) {}

LazySenseStore LazySenseStore::atFile(std::filesystem::path database, std::filesystem::path legacyLearning,
                                      std::function<Time::SystemTime()> clock) {
    return LazySenseStore([database = std::move(database), legacyLearning = std::move(legacyLearning),
                           clock = std::move(clock)] {
        SenseStoreOptions options;
        options.signalKinds = SenseIntentClassifier::sortedSignalRuleKinds();
        auto store =
            std::make_shared<SenseStore>(database, SenseEvidenceEngine::shared(), SenseStore::defaultMaxCases,
                                         &SenseSignalWeights::shared(), clock, options);
        store->rules().bootstrap(SenseIntentCatalog::bundledIntents());
        (void)store->migrateLegacyLearning(legacyLearning);
        store->rollupDaily();
        return store;
    });
}

SenseStore* LazySenseStore::store() {
    if (!tried_) {
        tried_ = true;
        if (open_) store_ = open_();
    }
    return store_.get();
}

void LazySenseStore::flush() {
    if (store_) store_->flush();
}

} // namespace velmo

#pragma once

// The store page's running work: at most one catalogue load, at most one batch, and one download
// per entry installed on its own, each under a task whose cancellation also ends its transfer. A
// single install is known by its entry's shortcode and a serial, so that the end of a cancelled
// install never closes the one started after it for the same entry.
//
// Thread contract: main thread only, like the store model that owns it.

#include "Base/HTTPClient.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace velmo {

class StoreWork {
public:
    // One running piece of work; cancelled by `cancelAll` (which also ends its transfer).
    struct Task {
        std::shared_ptr<HTTPCancellation> cancellation = std::make_shared<HTTPCancellation>();
        bool isCancelled() const { return cancellation->isCancelled(); }
        void cancel() { cancellation->cancel(); }
    };

    // A single install just begun: the serial that `finishDownload` must name, and its task.
    struct Download {
        std::int64_t serial = 0;
        std::shared_ptr<Task> task;
    };

    // A new task for the load, or null while one runs.
    std::shared_ptr<Task> startLoad();
    // Forgets the load's task unless it was cancelled (a cancelled load's task is already gone).
    void finishLoad(const std::shared_ptr<Task>& task);
    std::shared_ptr<Task> startBatch();
    void finishBatch() { batch_.reset(); }
    // Registers a download of the entry; the caller checked that none runs for it.
    Download startDownload(const std::string& shortcode);
    // False, changing nothing, when the entry's current download is not the one with `serial`.
    bool finishDownload(const std::string& shortcode, std::int64_t serial);
    // Cancels the load, the batch and every download, and forgets them.
    void cancelAll();

    bool isDownloading(const std::string& shortcode) const { return downloads_.contains(shortcode); }
    bool hasLoad() const { return load_ != nullptr; }
    bool hasBatch() const { return batch_ != nullptr; }
    std::size_t downloadCount() const { return downloads_.size(); }

private:
    std::shared_ptr<Task> load_;
    std::shared_ptr<Task> batch_;
    std::map<std::string, Download> downloads_;
    std::int64_t serial_ = 0;
};

} // namespace velmo

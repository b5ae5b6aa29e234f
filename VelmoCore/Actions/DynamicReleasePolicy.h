#pragma once

// When the script state that dynamic action lists left behind may be released: after a bar
// closes, only when something was populated since the last release and no population is running.
//
// Thread contract: a plain value without a lock; its owner changes it on the main thread only.

namespace velmo {

struct DynamicReleasePolicy {
    int inflight = 0;       // populations begun and not yet ended
    bool populated = false; // a population began since the last release

    void beginPopulate();
    // An end without a begin leaves no population running rather than a negative count.
    void endPopulate();
    // True once per populated stretch: it also forgets that anything was populated.
    bool shouldReleaseOnClose();
};

} // namespace velmo

#pragma once

// An icon store for views under test that loads nothing: its queue never runs, so no image
// arrives and every icon is drawn from its symbol or letter. One per process, made on first use.

#include "Base/Queue.h"
#include "Velmo/Bar/IconImageStore.h"

namespace velmo::testing {

inline IconImageStore& emptyIconStore() {
    static ManualQueue queue;
    static IconImageStore store([] {
        IconImageStore::Options options;
        options.mainQueue = &queue;
        return options;
    }());
    return store;
}

} // namespace velmo::testing

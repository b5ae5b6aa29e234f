#include "Actions/DynamicReleasePolicy.h"

namespace velmo {

void DynamicReleasePolicy::beginPopulate() {
    ++inflight;
    populated = true;
}

void DynamicReleasePolicy::endPopulate() {
    if (inflight > 0) --inflight;
}

bool DynamicReleasePolicy::shouldReleaseOnClose() {
    if (!populated || inflight != 0) return false;
    populated = false;
    return true;
}

} // namespace velmo

#pragma once

// Values that have no configuration kind, kept as the printed form the platform gives them, the
// same whichever format a configuration is written in.

#include "Base/Numbers.h"
#include "Base/Time.h"
#include "Extension/AnyValue.h"

#include <chrono>
#include <cstdint>

namespace velmo {

namespace ConfigOtherValues {

// "2024-01-31 10:00:00 +0000"
inline AnyValue date(std::chrono::sys_seconds time) {
    return AnyValue::other(Time::dateDescription(time));
}

// "5 bytes"
inline AnyValue data(std::uint64_t byteCount) {
    return AnyValue::other(Numbers::decimalText(byteCount) + " bytes");
}

} // namespace ConfigOtherValues

} // namespace velmo

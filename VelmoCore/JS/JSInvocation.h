#pragma once

// The input a script call of an extension receives. Only what the dynamic action lists need so
// far: the extension's stored option values.
//
// Thread contract: a plain value; safe to copy to any thread.

#include "Extension/OptionValue.h"

#include <map>
#include <string>

namespace velmo {

struct JSInvocation {
    // By option identifier. Callers that hand it to a population function first take out the
    // values of secret options.
    std::map<std::string, OptionValue> options;
};

} // namespace velmo

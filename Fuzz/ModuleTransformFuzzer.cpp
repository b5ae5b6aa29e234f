// Feeds arbitrary bytes to the module rewrite and the module test, and checks what must hold for
// every text: failures are invalid-package errors, and a rewrite never loses a line break, so
// that the author's line numbers survive.

#include "JS/Transform/ModuleTransform.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto module = ModuleTransform::isModule(text);
    if (!module && module.error().kind != ExtensionLoadError::Kind::invalid) std::abort();

    const auto rewritten = ModuleTransform::toCommonJS(text);
    if (!rewritten) {
        if (rewritten.error().kind != ExtensionLoadError::Kind::invalid) std::abort();
        return 0;
    }
    if (std::count(rewritten->begin(), rewritten->end(), '\n') < std::count(text.begin(), text.end(), '\n'))
        std::abort();
    return 0;
}

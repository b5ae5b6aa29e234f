// Feeds arbitrary bytes to the TypeScript stripper, and what it accepts on to the module rewrite.
// Whatever the stripper accepts comes back with the same length and every line feed and carriage
// return at the same offset, so that positions in the result are the author's; and when the input
// already parses as JavaScript, the stripped text parses too: stripping never breaks plain code.

#include "Base/Text.h"
#include "JS/Engine/ScriptSyntax.h"
#include "JS/Transform/ModuleTransform.h"
#include "JS/Transform/TSStripper.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto result = TSStripper::strip(bytes);
    if (!result) {
        if (result.error().kind != ExtensionLoadError::Kind::invalid) std::abort();
        return 0;
    }
    // Malformed UTF-8 is stripped as the engine reads it.
    const std::string text = Text::repairUTF8(bytes);
    if (result->size() != text.size()) std::abort();
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char in = text[k];
        const char out = (*result)[k];
        if ((in == '\n' || in == '\r' || out == '\n' || out == '\r') && in != out) std::abort();
        // A blanked byte is a space, or the ")" of an arrow moved onto the line of its "=>".
        if (in != out && out != ' ' && out != ')') std::abort();
    }
    constexpr auto body = ScriptSyntax::Goal::actionScript;
    if (!ScriptSyntax::errorLine(text, body) && ScriptSyntax::errorLine(*result, body)) std::abort();
    (void)ModuleTransform::toCommonJS(*result);
    return 0;
}

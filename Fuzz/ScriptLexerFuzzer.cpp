// Feeds arbitrary bytes to the script lexer and checks what must hold for every text: tokens in
// order, within the text, not overlapping, and any failure an invalid-package error.

#include "JS/Transform/ScriptLexer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto tokens = ScriptLexer::tokenize(text);
    if (!tokens) {
        if (tokens.error().kind != ExtensionLoadError::Kind::invalid) std::abort();
        return 0;
    }
    std::int64_t previousEnd = 0;
    for (const ScriptToken& token : *tokens) {
        if (token.start < previousEnd || token.end <= token.start) std::abort();
        if (token.end > static_cast<std::int64_t>(size)) std::abort();
        previousEnd = token.end;
    }
    return 0;
}

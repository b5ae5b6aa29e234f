// Feeds arbitrary bytes to the snippet reader with both language defaults and to the quick
// header test, and checks what must hold for every text.

#include "Extension/SnippetParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool hasHeader = SnippetParser::headerMarker(text);
    const bool startsWithByteOrderMark = text.starts_with("\xEF\xBB\xBF");

    for (bool typeScriptByDefault : {true, false}) {
        const auto snippet = SnippetParser::parse(text, typeScriptByDefault);
        if (!snippet) {
            if (snippet.error().kind != ExtensionLoadError::Kind::invalid) std::abort();
            // Without a byte-order mark both tests look at the same lines.
            const bool noMarker = snippet.error().key == "error.snippet.noMarker";
            if (!startsWithByteOrderMark && noMarker == hasHeader) std::abort();
            continue;
        }
        if (!startsWithByteOrderMark && !hasHeader) std::abort();
        if (!snippet->config.dictValue()) std::abort();
        if (snippet->text.find('\r') != std::string::npos) std::abort();
        // A second byte-order mark would hide the header line.
        if (snippet->text.starts_with("\xEF\xBB\xBF")) std::abort();
        if (snippet->kind.isTypeScript() && snippet->kind.which() != Snippet::Kind::Case::javaScript)
            std::abort();
        (void)snippet->fileName();
    }
    return 0;
}

#include "Actions/BuiltinRunner.h"

#include "Base/Text.h"
#include "Base/URL.h"
#include "Locale/L10n.h"
#include "Run/ScriptVariables.h"

#include <algorithm>
#include <array>

namespace velmo {

namespace {

// Longer particles first, so that "에는" wins over "는".
constexpr std::array<std::string_view, 21> particles = {
    "에서는", "에게서", "으로는", "이랑", "에서", "으로", "에게", "한테", "까지", "부터", "처럼",
    "보다",   "에는",   "에도",   "께서", "을",   "를",   "은",   "는",   "와",   "과",
};

bool isHangulSyllable(std::string_view character) {
    std::u32string scalars = Text::codePoints(character);
    return scalars.size() == 1 && scalars[0] >= 0xAC00 && scalars[0] <= 0xD7A3;
}

std::string trimmedText(std::string_view text) {
    return Text::trimmed(text, Text::Whitespace::whiteSpaceAndNewlines);
}

BuiltinRunResult opened(const Platform::OpenResult& result) {
    if (result) return BuiltinRunResult::done();
    return BuiltinRunResult::failed(result.error().reason);
}

BuiltinRunResult pressed(bool posted) {
    if (posted) return BuiltinRunResult::done();
    return BuiltinRunResult::failed(L10n::t("bar.failed.keys"));
}

} // namespace

std::string KoreanParticles::strip(std::string_view text) {
    std::string word = trimmedText(text);
    std::vector<std::string> characters = Text::graphemes(word);
    for (const std::string& character : characters) {
        for (char32_t scalar : Text::codePoints(character))
            if (Text::isWhitespace(scalar, Text::Whitespace::whiteSpaceAndNewlines)) return word;
        if (!isHangulSyllable(character)) return word;
    }
    // Every character is one syllable of three UTF-8 bytes, so lengths count syllables.
    for (std::string_view particle : particles) {
        if (word.ends_with(particle) && characters.size() - particle.size() / 3 >= 2)
            return word.substr(0, word.size() - particle.size());
    }
    return word;
}

BuiltinRunResult BuiltinRunner::run(BuiltinKind kind, const SelectionContext& context, bool background,
                                    SearchEngine engine) {
    switch (kind) {
    case BuiltinKind::cut:
        return pressed(environment_.keySender.pressCut());
    case BuiltinKind::copy:
        return copyText(context.text);
    case BuiltinKind::paste:
        return pressed(environment_.keySender.pressPaste());
    case BuiltinKind::search:
        return search(context.text, engine, background);
    case BuiltinKind::openLink:
        return openLinks(context, background);
    case BuiltinKind::revealInFinder:
        if (!context.detected.path) return BuiltinRunResult::failed();
        environment_.revealer.reveal({*context.detected.path});
        return BuiltinRunResult::done();
    case BuiltinKind::findFile:
        if (context.detected.fileRefs.empty()) return BuiltinRunResult::failed();
        environment_.findFile(context.detected.fileRefs.front());
        return BuiltinRunResult::done();
    case BuiltinKind::dictionary:
        return lookUp(context);
    case BuiltinKind::spelling:
        if (context.spellingGuesses.empty()) return BuiltinRunResult::failed();
        return {BuiltinRunResult::Kind::guesses, context.spellingGuesses, std::nullopt};
    }
    return BuiltinRunResult::failed();
}

BuiltinRunResult BuiltinRunner::copyText(const std::string& text) {
    if (text.empty()) return BuiltinRunResult::failed();
    // The text is known already: written here, no key goes to the application (which may be a
    // terminal, where Control+C interrupts). A pending restore of a paste would overwrite it.
    auto& pasteboard = environment_.pasteboard;
    environment_.keySender.restorePasteboardNow();
    pasteboard.clearContents();
    pasteboard.writeItems({{{Platform::PasteboardType::plainText, text}}});
    // Copied only when the clipboard reads back as the text.
    const auto types = pasteboard.itemTypes();
    if (types.empty() ||
        std::ranges::find(types.front(), Platform::PasteboardType::plainText) == types.front().end())
        return BuiltinRunResult::failed();
    const auto held = pasteboard.data(0, Platform::PasteboardType::plainText);
    return held && Text::canonicallyEqual(*held, text) ? BuiltinRunResult::done()
                                                       : BuiltinRunResult::failed();
}

BuiltinRunResult BuiltinRunner::openLinks(const SelectionContext& context, bool background) {
    std::vector<std::string> links;
    for (const std::string& url : context.detected.urls)
        if (URLText::isWebLink(url) && std::ranges::find(links, url) == links.end()) links.push_back(url);
    if (links.empty()) return BuiltinRunResult::failed();
    if (links.size() > linkLimit) links.resize(linkLimit);
    // Every link is tried; the first refusal is the one the user reads.
    BuiltinRunResult result = BuiltinRunResult::done();
    for (const std::string& link : links) {
        BuiltinRunResult one = opened(environment_.opener.open(link, !background));
        if (result.kind == BuiltinRunResult::Kind::done) result = std::move(one);
    }
    return result;
}

BuiltinRunResult BuiltinRunner::lookUp(const SelectionContext& context) {
    std::string text = trimmedText(context.text);
    if (text.empty()) return BuiltinRunResult::failed();
    std::string word = KoreanParticles::strip(Text::graphemePrefix(text, queryLimit));
    std::optional<std::string> url = URLText::lenient("dict://" + zubURLEncoded(word));
    if (!url) return BuiltinRunResult::failed();
    // The dictionary always comes forward: a lookup in the background would show nothing.
    return opened(environment_.opener.open(*url, true));
}

BuiltinRunResult BuiltinRunner::search(std::string_view text, SearchEngine engine, bool background) {
    std::string trimmed = trimmedText(text);
    if (trimmed.empty()) return BuiltinRunResult::failed();
    std::string query = Text::graphemePrefix(trimmed, queryLimit);
    if (std::optional<std::string> url = SearchEngines::url(engine, query)) return openURL(url, background);
    // The engine's page takes no query: the user pastes it there. It replaces what a paste of ours
    // would put back, so any pending restore is finished first, and it is not restored.
    environment_.keySender.restorePasteboardNow();
    environment_.pasteboard.clearContents();
    environment_.pasteboard.writeItems({{{Platform::PasteboardType::plainText, query}}});
    return openURL(SearchEngines::homeURL(engine), background);
}

BuiltinRunResult BuiltinRunner::openURL(const std::optional<std::string>& url, bool background) {
    if (!url) return BuiltinRunResult::failed();
    return opened(environment_.opener.open(*url, !background));
}

} // namespace velmo

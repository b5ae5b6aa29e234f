#include "Store/StoreEntry.h"

#include "Base/Text.h"

#include <algorithm>
#include <initializer_list>

namespace velmo {

namespace {

std::string normalizedLanguage(std::string_view code) {
    return Text::lowercased(Text::replacingAll(code, "_", "-"));
}

} // namespace

std::vector<std::string> StoreEntry::languageCandidates(std::string_view language) {
    std::vector<std::string> candidates{normalizedLanguage(language)};
    std::vector<std::string> pieces;
    std::string_view rest = candidates.front();
    while (!rest.empty()) {
        const auto dash = rest.find('-');
        const auto piece = rest.substr(0, dash);
        if (!piece.empty()) pieces.emplace_back(piece);
        rest = dash == std::string_view::npos ? std::string_view() : rest.substr(dash + 1);
    }
    if (pieces.empty()) return candidates;

    auto append = [&](std::initializer_list<const char*> codes) {
        candidates.insert(candidates.end(), codes.begin(), codes.end());
    };
    if (pieces.front() != "zh") {
        candidates.push_back(pieces.front());
        if (pieces.front() == "pt") append({"pt-br", "pt-pt"});
        return candidates;
    }
    const bool traditional = std::any_of(pieces.begin(), pieces.end(), [](const std::string& piece) {
        return piece == "hant" || piece == "tw" || piece == "hk" || piece == "mo";
    });
    if (traditional)
        append({"zh-hant", "zh-tw", "zh-hk"});
    else
        append({"zh-hans", "zh-cn", "zh-sg", "zh"});
    return candidates;
}

std::optional<std::string> StoreEntry::localizedValue(const std::optional<LanguageTexts>& texts,
                                                      std::string_view language) {
    if (!texts || texts->empty()) return std::nullopt;

    // Codes that normalise alike ("pt-BR", "pt_br") keep the text of the first in ascending order.
    std::vector<const LanguageTexts::value_type*> ordered;
    for (const auto& entry : *texts)
        ordered.push_back(&entry);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto* a, const auto* b) { return Text::compare(a->first, b->first) < 0; });
    std::map<std::string, const std::string*> byCode; // keyed by the NFC form of the normalised code
    for (const auto* entry : ordered) {
        if (entry->second.empty()) continue;
        byCode.try_emplace(Text::nfc(normalizedLanguage(entry->first)), &entry->second);
    }

    for (const auto& candidate : languageCandidates(language)) {
        const auto found = byCode.find(Text::nfc(candidate));
        if (found != byCode.end()) return *found->second;
    }
    return std::nullopt;
}

} // namespace velmo

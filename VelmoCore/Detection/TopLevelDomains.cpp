/*
 * Reduces a public-suffix list to the set of its rules' last labels and answers whether a label is
 * among them. Reading goes through parse, which folds each label before storing it, and lookups
 * fold the same way, so both sides must keep using the one function. The shared set is built on
 * first use and stays empty if the list cannot be read.
 */
#include "Detection/TopLevelDomains.h"

#include "Base/Diagnostics.h"
#include "Base/Text.h"

namespace velmo {

namespace {

// Labels are kept lower-cased and in NFC so that a label written in capitals or decomposed finds
// its entry.
std::string folded(std::string_view label) {
    return Text::isASCII(label) ? Text::asciiLowercased(label) : Text::nfc(Text::lowercased(label));
}

} // namespace

const TopLevelDomains& TopLevelDomains::shared() {
    // Initialisation of a local static runs once, even when several threads arrive together.
    static const TopLevelDomains domains = [] {
        auto list = read(std::filesystem::path(installedListPath));
        if (list) return std::move(*list);
        Diagnostics::report("공개 접미사 목록을 읽을 수 없음: " + std::string(installedListPath),
                            "TextDetector");
        return TopLevelDomains();
    }();
    return domains;
}

Expected<TopLevelDomains, FileError> TopLevelDomains::read(const std::filesystem::path& list) {
    auto text = Files::readAll(list);
    if (!text) return unexpected(text.error());
    return parse(*text);
}

TopLevelDomains TopLevelDomains::parse(std::string_view listText) {
    TopLevelDomains domains;
    std::size_t lineStart = 0;
    while (lineStart < listText.size()) {
        std::size_t lineEnd = listText.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = listText.size();
        std::string_view line = listText.substr(lineStart, lineEnd - lineStart);
        // Advanced before the skips below, so that each `continue` still moves on.
        lineStart = lineEnd + 1;
        // A rule is the line's first word; the rest of the line is ignored.
        const std::size_t ruleEnd = line.find_first_of(" \t\r");
        std::string_view rule = line.substr(0, ruleEnd);
        if (rule.empty() || rule.substr(0, 2) == "//") continue;
        const std::size_t lastDot = rule.rfind('.');
        std::string_view label = lastDot == std::string_view::npos ? rule : rule.substr(lastDot + 1);
        // Only a rule without a dot still has its "!" here.
        if (!label.empty() && label.front() == '!') label.remove_prefix(1);
        if (label.empty() || label == "*") continue;
        // Many rules share a label; "co.uk" and "org.uk" leave one "uk".
        domains.labels_.insert(folded(label));
    }
    return domains;
}

bool TopLevelDomains::contains(std::string_view label) const {
    return !label.empty() && labels_.count(folded(label)) > 0;
}

} // namespace velmo

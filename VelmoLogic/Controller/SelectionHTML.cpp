#include "VelmoLogic/Controller/SelectionHTML.h"

#include "Extension/HTMLText.h"

namespace velmo {

namespace SelectionHTML {

namespace {

std::string attribute(const std::map<std::string, std::string>& attributes, const char* name) {
    auto found = attributes.find(name);
    return found == attributes.end() ? std::string() : found->second;
}

// The tags a run's attributes ask for, outermost first.
std::vector<std::string> tagsOf(const std::map<std::string, std::string>& attributes) {
    std::vector<std::string> tags;
    std::string weight = attribute(attributes, "weight");
    bool bold = weight == "bold";
    if (!bold && !weight.empty()) {
        int value = 0;
        for (char c : weight) {
            if (c < '0' || c > '9') {
                value = 0;
                break;
            }
            value = value * 10 + (c - '0');
            if (value > 1000) break;
        }
        bold = value >= 600;
    }
    if (bold) tags.push_back("b");
    std::string style = attribute(attributes, "style");
    if (style == "italic" || style == "oblique") tags.push_back("i");
    std::string underline = attribute(attributes, "underline");
    if (!underline.empty() && underline != "none" && underline != "false") tags.push_back("u");
    std::string strike = attribute(attributes, "strikethrough");
    if (!strike.empty() && strike != "none" && strike != "false") tags.push_back("s");
    return tags;
}

} // namespace

std::optional<std::string> document(const std::vector<Platform::AttributeRun>& runs) {
    bool any = false;
    std::string body = "<p>";
    for (const auto& run : runs) {
        if (run.text.empty()) continue;
        any = true;
        auto tags = tagsOf(run.attributes);
        std::string open, close;
        for (const auto& tag : tags)
            open += "<" + tag + ">";
        for (auto tag = tags.rbegin(); tag != tags.rend(); ++tag)
            close += "</" + *tag + ">";
        std::size_t start = 0;
        for (;;) {
            auto lineFeed = run.text.find('\n', start);
            std::string piece =
                run.text.substr(start, lineFeed == std::string::npos ? std::string::npos : lineFeed - start);
            if (!piece.empty()) body += open + HTMLText::escape(piece) + close;
            if (lineFeed == std::string::npos) break;
            body += "</p>\n<p>";
            start = lineFeed + 1;
        }
    }
    if (!any) return std::nullopt;
    body += "</p>\n";
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n</head>\n<body>\n" + body +
           "</body>\n</html>\n";
}

} // namespace SelectionHTML

} // namespace velmo

/*
 * Writes the questions for two kinds of extension and judges the replies. The sense side builds a
 * prompt, strips the reply and validates the snippet; the problems found can go into the next
 * input so that the assistant tries again. The search side reads a JSON verdict first, then
 * applies the same validation and adds its own demands: a single https url whose host fits the
 * site the user named. Both sides share the action key list, and the search prompt and the host
 * check share the fallback search address.
 */
#include "Maker/SenseExtensionBuilder.h"

#include "Base/Regex.h"
#include "Base/Text.h"
#include "Base/URLParts.h"
#include "Extension/SnippetParser.h"
#include "Maker/MadeExtensionCheck.h"
#include "Maker/MakerPromptBlocks.h"

#include <algorithm>
#include <array>
#include <set>
#include <unicode/uchar.h>

namespace velmo {

namespace {

// Compared with the output of MadeExtensionCheck::normalizedKeys, so an entry must be spelled the
// same way, in lower case and without spaces, or it never matches.
const std::set<std::string, std::less<>> senseForbiddenKeys = {
    "shellscript", "shellscriptfile", "applescript",  "applescriptfile", "applescriptcall", "interpreter",
    "servicename", "shortcutname",    "entitlements", "module",          "javascriptfile",  "auth",
    "authkeychain"};
// Used in two ways: validate wants at least one of these in a config snippet, while
// SearchExtensionBuilder::problems accepts url and no other.
const std::set<std::string, std::less<>> senseActionKeys = {"url", "keycombo", "keycombos", "javascript"};
// Looked for as plain substrings of lower-cased text, so entries must be lower case, and a longer
// name such as "prefetch(" is caught by "fetch(".
constexpr std::array<std::string_view, 16> senseForbiddenWords = {
    "fetch(",       "xmlhttprequest", "axios",       "require(",
    "import(",      "osascript",      "applescript", "child_process",
    "file://",      "readfile",       "writefile",   "eval(",
    "new function", "util.run",       "runscript",   "durador.entitlements"};

// The general web search engines, as host fragments; the first is the fallback engine whose
// "site:" search stands in for a site without a search address of its own.
constexpr std::array<std::string_view, 7> searchEngines = {"google.", "bing.com",  "duckduckgo.com", "yahoo.",
                                                           "yandex.", "baidu.com", "ecosia.org"};
constexpr std::string_view fallbackHostPrefix = "google.";
constexpr std::string_view fallbackSearchURL = "https://www.google.com/search?q=site:";

void appendForbiddenWords(std::string_view text, std::vector<std::string>& problems) {
    const auto lower = Text::lowercased(text);
    for (const auto word : senseForbiddenWords)
        if (lower.find(word) != std::string::npos)
            problems.push_back("\"" + std::string(word) + "\" is not allowed");
}

// Counts without overlap: "***" occurs once in "****" and twice in "******". The part must not be
// empty, since the search would then never move forward.
std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

std::string cut(std::string_view text, std::size_t characters) {
    return Text::graphemePrefix(text, characters);
}

// The domains and the words of more than two letters or digits in the site text.
struct SiteTerms {
    std::vector<std::string> domains;
    std::vector<std::string> words;
};

// "YouTube (youtube.com)" gives the domain "youtube.com" and the words "youtube", "youtube" and
// "com". Lower-casing comes first because the domain pattern knows lower-case letters only and
// hosts are compared in lower case.
SiteTerms siteTerms(std::string_view site) {
    static const auto domainPattern = Regex::make("[a-z0-9-]+(?:\\.[a-z0-9-]+)+");
    const auto lower = Text::lowercased(Text::graphemePrefix(site, 1000));
    SiteTerms terms;
    if (domainPattern) {
        for (const auto& match : domainPattern->matches(lower))
            terms.domains.push_back(match.text());
    }
    std::string word;
    const auto flush = [&] {
        // One or two characters would turn up inside too many hosts to tell sites apart.
        if (Text::graphemeCount(word) > 2) terms.words.push_back(word);
        word.clear();
    };
    for (const char32_t c : Text::codePoints(lower)) {
        const auto point = static_cast<UChar32>(c);
        if (u_isalpha(point) || (U_GET_GC_MASK(point) & U_GC_N_MASK) != 0) {
            word += Text::fromCodePoint(c);
        } else {
            flush();
        }
    }
    // A word that reaches the end of the text has no separator after it and would be lost without
    // this call.
    flush();
    return terms;
}

// Domains are stronger evidence than words, so words are not consulted once a domain was named.
// The added dot makes "gist.github.com" match "github.com" while "notgithub.com" does not. For
// words a single hit is enough: "hacker news" matches "news.ycombinator.com" through "news".
// Without domains and words there is nothing to compare, and the result is true.
bool matchesTerms(std::string_view candidate, const SiteTerms& terms) {
    if (!terms.domains.empty()) {
        return std::any_of(terms.domains.begin(), terms.domains.end(), [&](const std::string& domain) {
            return candidate == domain || candidate.ends_with("." + domain);
        });
    }
    if (!terms.words.empty()) {
        return std::any_of(terms.words.begin(), terms.words.end(), [&](const std::string& word) {
            return candidate.find(word) != std::string_view::npos;
        });
    }
    return true;
}

} // namespace

namespace SenseExtensionBuilder {

const std::string& instructions() {
    static const std::string text =
        "You write snippet extensions in the DurAdor format for the macOS app Velmo. Reply with ONLY the "
        "snippet text, no explanation, no code fences.\n" +
        MakerPromptBlocks::scopeAndRules() + "\n" + MakerPromptBlocks::snippetFormats();
    return text;
}

std::string input(std::string_view selection, std::string_view intent, std::string_view want,
                  const std::vector<std::string>& problems) {
    std::string text = "What the user wants to do with the selected text: ";
    // The user's own wording is preferred; the intent id stands in for it when there is none.
    text += want.empty() ? intent : want;
    text += "\nIntent id: " + std::string(intent);
    text += "\nSelected text (context only):\n<<<\n" + cut(selection, maxSelection) + "\n>>>";
    // This part appears on a retry. The texts from validate or problems are joined into one
    // sentence, which is why they are short phrases without a full stop.
    if (!problems.empty())
        text += "\n\nYour previous snippet was rejected: " + Text::joined(problems, "; ") +
                ". Write a new one that avoids these problems.";
    return text;
}

std::optional<std::string> extractSnippet(std::string_view reply) {
    return ExtensionMakeBuilder::stripCodeFences(reply);
}

// Runs from general to specific. An oversized, unparsable or script snippet returns at once with
// one problem, because the later checks need a parsed snippet of a permitted kind; after that
// problems are collected so that one retry can address several.
std::vector<std::string> validate(std::string_view snippet) {
    // A text never has more characters than bytes, so one within the limit in bytes passes without
    // counting. With a limit of N, more than 64 N bytes is refused uncounted, and sizes in between
    // are counted by grapheme.
    if (snippet.size() > MadeExtensionCheck::maxCharacters &&
        (snippet.size() > MadeExtensionCheck::maxCharacters * 64 ||
         Text::graphemeCount(snippet) > MadeExtensionCheck::maxCharacters))
        return {"too long"};
    auto parsed = SnippetParser::parse(snippet, true);
    if (!parsed) return {"not a valid snippet: " + parsed.error().description()};
    const auto which = parsed->kind.which();
    if (which == Snippet::Kind::Case::shellScript) return {"shell scripts are not allowed"};
    if (which == Snippet::Kind::Case::appleScript) return {"AppleScript is not allowed"};

    std::vector<std::string> problems;
    auto keys = MadeExtensionCheck::normalizedKeys(parsed->config);
    // unique removes neighbours only, hence the sort. A key used in several places is then
    // reported once.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (const auto& key : keys)
        if (senseForbiddenKeys.count(key)) problems.push_back("\"" + key + "\" is not allowed");
    const auto* name = parsed->config["name"];
    const auto* nameText = name ? name->stringPayload() : nullptr;
    // A missing name, a name that is not a string and a name of blanks are treated alike. The
    // early return leaves out action and word problems until a name exists.
    if (!nameText || Text::trimmed(*nameText, Text::Whitespace::blanksAndTabs).empty()) {
        problems.push_back("name is missing");
        return problems;
    }
    if (which == Snippet::Kind::Case::config) {
        if (std::none_of(keys.begin(), keys.end(),
                         [](const std::string& key) { return senseActionKeys.count(key) > 0; }))
            problems.push_back("no action (use url, key combo or javascript)");
        // In a config snippet just the script is searched for forbidden words, so a name or url
        // containing "axios" is not reported. Other kinds are searched in full, header included.
        if (const auto* script = parsed->config["javascript"]) {
            if (const auto* text = script->stringPayload()) appendForbiddenWords(*text, problems);
        }
    } else {
        appendForbiddenWords(parsed->text, problems);
    }
    return problems;
}

std::optional<std::string> displayName(std::string_view snippet) {
    auto parsed = SnippetParser::parse(snippet, true);
    if (!parsed) return std::nullopt;
    const auto* name = parsed->config["name"];
    if (!name || !name->stringPayload()) return std::nullopt;
    return *name->stringPayload();
}

} // namespace SenseExtensionBuilder

namespace SearchExtensionBuilder {

// These codes are the ones listed in instructions, and parse compares replies against them; a new
// reason needs an entry in all three places.
std::string_view rawValue(Reason reason) {
    switch (reason) {
    case Reason::notSearch:
        return "not_search";
    case Reason::noSearch:
        return "no_search";
    case Reason::login:
        return "login";
    case Reason::unsafe:
        return "unsafe";
    case Reason::other:
        return "other";
    }
    return "other";
}

// The field names "ok", "snippet" and "reason" must agree with what parse looks up. The fallback
// address is inserted from the constant because hostMatches recognises that same form, with its
// "site:" part.
const std::string& instructions() {
    static const std::string text =
        "You write search snippets in the DurAdor format for the macOS app Velmo. You only ever write one "
        "search extension: never answers, explanations or other code. The user names a website or online "
        "service. First decide whether the user's selected text can be searched on it with a plain https "
        "URL.\n"
        "Reply with ONLY one JSON object, no prose, no code fences: {\"ok\": true, \"snippet\": \"<snippet "
        "text>\"} or {\"ok\": false, \"reason\": \"<code>\"}.\n"
        "Refusal codes:\n"
        "not_search: the request is not a site or service to search (for example a timer, translating, "
        "pasting or any other task)\n"
        "no_search: the site has no search, you do not know its domain, or no search URL can be built\n"
        "login: searching needs the user to log in or an API key\n"
        "unsafe: dangerous, adult or inappropriate\n"
        "other: any other reason\n"
        "The snippet (with \\n for line breaks inside the JSON text) is exactly this YAML:\n"
        "#durador\nname: <short site name>\nidentifier: kr.velmo.made.<short-site-name>\n"
        "icon: <1-3 characters or symbol:<SF Symbol>>\nurl: https://<search address with ***>\n"
        "Rules: exactly one \"url\" key, https only, \"***\" marks the selected text where the search term "
        "goes, no encoding needed. When you do not know the site's own search address but know its domain, "
        "use " +
        std::string(fallbackSearchURL) +
        "<domain>+*** instead. No other action keys, no scripts, no entitlements.";
    return text;
}

std::string input(std::string_view site) {
    return "Site or service to search: <<<\n" + cut(site, maxSite) + "\n>>>";
}

// Keeps two failures apart: an empty optional means the reply broke the agreed format, a refused
// verdict means the assistant answered and declined.
std::optional<Verdict> parse(std::string_view reply) {
    auto object = ExtensionMakeBuilder::jsonObject(reply);
    if (!object) return std::nullopt;
    auto ok = object->find("ok");
    // The value has to be a JSON boolean; {"ok": "true"} counts as a broken reply.
    if (ok == object->end() || !ok->second.boolPayload()) return std::nullopt;
    if (!*ok->second.boolPayload()) {
        // " Login " is trimmed and lower-cased to "login". A missing or unknown code matches no
        // reason and ends as other, so a refusal is never lost over its wording.
        std::string code;
        if (auto reason = object->find("reason"); reason != object->end() && reason->second.stringPayload())
            code = Text::lowercased(
                Text::trimmed(*reason->second.stringPayload(), Text::Whitespace::whiteSpaceAndNewlines));
        for (const auto reason :
             {Reason::notSearch, Reason::noSearch, Reason::login, Reason::unsafe, Reason::other})
            if (rawValue(reason) == code) return Verdict::refused(reason);
        return Verdict::refused(Reason::other);
    }
    auto snippet = object->find("snippet");
    if (snippet == object->end() || !snippet->second.stringPayload()) return std::nullopt;
    // The string inside the JSON can carry code fences of its own, so it is stripped as well; if
    // nothing remains, the reply counts as unusable.
    auto text = ExtensionMakeBuilder::stripCodeFences(*snippet->second.stringPayload());
    if (!text) return std::nullopt;
    return Verdict::made(std::move(*text));
}

bool hostMatches(std::string_view hostText, std::string_view url, std::string_view site) {
    std::string host = Text::lowercased(hostText);
    if (host.starts_with("www.")) host.erase(0, 4);
    if (host.find('.') == std::string::npos || host == "localhost" || host.find(':') != std::string::npos ||
        host.find_first_not_of("0123456789.") == std::string::npos)
        return false;
    const auto terms = siteTerms(site);
    const auto siteQuery = url.find("site:");
    if (host.starts_with(fallbackHostPrefix) && siteQuery != std::string_view::npos) {
        auto domain = url.substr(siteQuery + 5);
        // find_first_of gives npos when no delimiter follows; min then keeps the rest of the text.
        domain = domain.substr(0, std::min(domain.size(), domain.find_first_of("+&#%/ ")));
        if (domain.find('.') == std::string_view::npos) return false;
        return matchesTerms(domain, terms);
    }
    // A general engine is refused here whatever the user typed, since its host says nothing about
    // the site being searched. A Google address without "site:" ends here as well.
    if (std::any_of(searchEngines.begin(), searchEngines.end(),
                    [&](std::string_view engine) { return host.find(engine) != std::string::npos; }))
        return false;
    return matchesTerms(host, terms);
}

std::vector<std::string> problems(std::string_view snippet, std::string_view site) {
    auto validation = SenseExtensionBuilder::validate(snippet);
    if (!validation.empty()) return validation;
    auto parsed = SnippetParser::parse(snippet, true);
    // validate also accepts JavaScript snippets; a search extension has to be plain configuration.
    if (!parsed || parsed->kind.which() != Snippet::Kind::Case::config) return {"not a url snippet"};
    const auto keys = MadeExtensionCheck::normalizedKeys(parsed->config);
    std::set<std::string> present;
    std::size_t urlKeys = 0;
    for (const auto& key : keys) {
        if (senseActionKeys.count(key)) present.insert(key);
        if (key == "url") ++urlKeys;
    }
    const auto* urlValue = parsed->config["url"];
    const auto* url = urlValue ? urlValue->stringPayload() : nullptr;
    // Both counts are needed. A url beside a key combo makes present hold two entries, while two
    // url keys collapse into one entry there and show up only in urlKeys.
    if (present != std::set<std::string>{"url"} || urlKeys != 1 || !url)
        return {"exactly one url action is required"};
    if (occurrences(*url, "***") != 1) return {"url must contain *** once"};
    // The marker is swapped for a plain letter so that the address parses as an ordinary URL.
    auto parts = URLParts::parse(Text::replacingAll(*url, "***", "q"), std::nullopt);
    if (!parts || parts->protocol != "https:" || !parts->username.empty() || !parts->password.empty() ||
        parts->hostname.empty())
        return {"url must be https with a host"};
    // The url is lower-cased because hostMatches searches for "site:" and compares domains in
    // lower case.
    if (!hostMatches(parts->hostname, Text::lowercased(*url), site))
        return {"url host does not match the requested site"};
    return {};
}

} // namespace SearchExtensionBuilder

} // namespace velmo

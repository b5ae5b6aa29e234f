/*
 * Decides whether a snippet may be shared, builds the JSON body and the HTTP requests for the
 * account server, and turns its replies into plain values. The share check runs on the snippet
 * text alone and needs no network. Requests are built first by free functions and then handed to
 * the client, whose submit and status both pass through send and differ only in the parser they
 * apply to the body. Absent values carry the failures of the parsers, and the client maps them to
 * its own error kinds.
 */
#include "Maker/StoreSubmission.h"

#include "Base/Defaults.h"
#include "Base/JSON.h"
#include "Base/Regex.h"
#include "Base/Text.h"
#include "Base/URL.h"
#include "Base/URLParts.h"
#include "Extension/SnippetParser.h"
#include "Locale/L10n.h"
#include "Maker/MadeExtensionCheck.h"

#include <algorithm>
#include <array>
#include <vector>

namespace velmo {

namespace {

// How long one key pattern may search a hostile snippet; a search that gives up counts as a find.
constexpr int shareRegexMilliseconds = 200;

// The last pattern knows no prefix: it takes a run of 32 or more letters, digits, "_" and "-" that
// holds at least one letter and one digit. A long plain word therefore passes, while a
// 40-character hex digest with both counts as a key.
const std::vector<std::pair<std::string, RegexOptions>>& keyPatternTexts() {
    static const std::vector<std::pair<std::string, RegexOptions>> patterns = {
        {"sk-[A-Za-z0-9_\\-]{16,}", {}},
        {"AIza[A-Za-z0-9_\\-]{20,}", {}},
        {"gh[pousr]_[A-Za-z0-9]{20,}", {}},
        {"xox[abposr]-[A-Za-z0-9\\-]{10,}", {}},
        {"AKIA[A-Z0-9]{16}", {}},
        {"bearer\\s+[A-Za-z0-9._-]{12,}", {.caseInsensitive = true}},
        {"(api[_-]?key|apikey|access[_-]?token|secret|client[_-]?secret|auth[_-]?token|password|passwd)\\s*[:"
         "=]\\s*"
         "['\"]?[A-Za-z0-9._\\-]{6,}",
         {.caseInsensitive = true}},
        {"(?<![A-Za-z0-9])(?=[A-Za-z0-9_\\-]*[0-9])(?=[A-Za-z0-9_\\-]*[A-Za-z])[A-Za-z0-9_\\-]{32,}(?![A-Za-"
         "z0-9])",
         {}},
    };
    return patterns;
}

// Compiled on the first call and shared by later ones; the initialisation of a local static runs
// once even when several threads arrive together.
const std::vector<Regex>& keyPatterns() {
    static const std::vector<Regex> compiled = [] {
        std::vector<Regex> list;
        for (const auto& [pattern, options] : keyPatternTexts()) {
            if (auto regex = Regex::make(pattern, options)) list.push_back(std::move(*regex));
        }
        return list;
    }();
    return compiled;
}

bool finds(const Regex& regex, std::string_view text) {
    // The result has two layers: the outer one is absent when the search gave no answer, the inner
    // one when it finished without a match. Only a finished search without a match returns false.
    auto match = regex.firstMatchWithTimeLimit(text, shareRegexMilliseconds);
    return !match || match->has_value();
}

std::string percentDecoded(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must be present, so "%4" at the end or "%zz" is copied unchanged and
        // std::stoi below never meets text it would throw on. "%6B" becomes 0x6B, the letter "k".
        // A "+" stays a "+".
        if (text[i] == '%' && i + 2 < text.size() && Text::isASCIIHexDigit(text[i + 1]) &&
            Text::isASCIIHexDigit(text[i + 2])) {
            result += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            result += text[i];
        }
    }
    return result;
}

// Everything but the unreserved characters percent-encoded, for a path segment or a query value.
std::string percentEncoded(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string result;
    for (const char c : text) {
        if (Text::isASCIILetter(c) || Text::isASCIIDigit(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            result += c;
        } else {
            // Without the unsigned type, a byte from 0x80 up could be negative and the shift would
            // give an index outside digits. Byte 0xE9 gives indexes 14 and 9, so "%E9".
            const auto byte = static_cast<unsigned char>(c);
            result += '%';
            result += digits[byte >> 4];
            result += digits[byte & 15];
        }
    }
    return result;
}

// Joins with exactly one added slash when the base does not end in one: "/api?x=1" and
// "v1/submissions" give "/api/v1/submissions?x=1". The component is inserted as it is, so a caller
// must encode it first where it can hold reserved characters.
std::string appendingPath(std::string_view base, std::string_view component) {
    std::string url(base);
    // A query or fragment of the base stays behind the new path.
    std::string tail;
    if (const auto cut = url.find_first_of("?#"); cut != std::string::npos) {
        tail = url.substr(cut);
        url.erase(cut);
    }
    if (url.empty() || url.back() != '/') url += '/';
    return url + std::string(component) + tail;
}

} // namespace

namespace StoreShareCheck {

// These words also form the end of the localisation keys used by localized, so a change here needs
// matching texts there. The return after the switch serves a value outside the enum.
std::string_view rawValue(Reason reason) {
    switch (reason) {
    case Reason::secretOption:
        return "secret";
    case Reason::personalURL:
        return "personal";
    case Reason::apiKey:
        return "key";
    }
    return "secret";
}

// Compares against rawValue instead of repeating the words, so the two directions agree. A new
// Reason must be added to this list, or its word will not be read back.
std::optional<Reason> reasonFromRaw(std::string_view raw) {
    for (const auto reason : {Reason::secretOption, Reason::personalURL, Reason::apiKey})
        if (rawValue(reason) == raw) return reason;
    return std::nullopt;
}

std::string localized(Reason reason) {
    return L10n::t("make.share.off." + std::string(rawValue(reason)));
}

// Leans towards true: a template that does not parse, or one that carries a user name or password,
// counts as personal before its host is looked at.
bool isPersonalURL(std::string_view urlTemplate) {
    static constexpr std::array<std::string_view, 15> privateNames = {
        "key",     "apikey", "api_key", "token", "access_token", "auth",  "sig",     "signature",
        "session", "sid",    "uid",     "user",  "userid",       "email", "password"};
    auto parts = URLParts::parse(MadeExtensionCheck::withSampleQuery(urlTemplate), std::nullopt);
    if (!parts || !parts->username.empty() || !parts->password.empty()) return true;
    std::string host = Text::lowercased(parts->hostname);
    // The brackets of an IPv6 host are removed so that the digit test below can see it: "[::1]"
    // becomes "::1", which holds only digits and colons. That test takes every dotted IPv4 host
    // too, public ones included.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty() || host == "localhost" || host.ends_with(".local") || host.ends_with(".internal") ||
        host.ends_with(".lan") || host.find_first_not_of("0123456789.:") == std::string::npos)
        return true;
    std::string_view query = parts->search;
    if (query.starts_with('?')) query.remove_prefix(1);
    // Walks the query item by item and looks only at names, not values. A name is decoded and then
    // lower-cased, so "%4Bey=1" is compared as "key"; an item without "=" is taken whole as a
    // name.
    while (!query.empty()) {
        const auto end = query.find('&');
        const auto item = query.substr(0, end);
        const auto name = Text::lowercased(percentDecoded(item.substr(0, item.find('='))));
        if (std::find(privateNames.begin(), privateNames.end(), name) != privateNames.end()) return true;
        if (end == std::string_view::npos) break;
        query.remove_prefix(end + 1);
    }
    return false;
}

// The order decides which reason the user sees when several apply: secret option, key, personal
// url, e-mail address. A snippet that does not parse skips the two checks that need its config but
// is still searched as text.
std::optional<Reason> reason(std::string_view snippet) {
    auto parsed = SnippetParser::parse(snippet, true);
    if (parsed) {
        if (const auto* options = parsed->config["options"]; options && options->arrayValue()) {
            for (const auto& option : *options->arrayValue()) {
                if (!option.dictValue()) continue;
                const auto* type = option["type"];
                const auto text = type ? type->stringValue() : std::nullopt;
                if (text && Text::lowercased(*text) == "secret") return Reason::secretOption;
            }
        }
    }
    // Searches the raw snippet rather than the parsed config, so a key inside a script or a
    // comment is found as well.
    for (const auto& pattern : keyPatterns())
        if (finds(pattern, snippet)) return Reason::apiKey;
    if (parsed) {
        for (const auto& url : MadeExtensionCheck::urlValues(parsed->config))
            if (isPersonalURL(url)) return Reason::personalURL;
    }
    // An e-mail address shares the personalURL reason, having none of its own.
    static const auto email = Regex::make("[A-Za-z0-9._%+\\-]+@[A-Za-z0-9.\\-]+\\.[A-Za-z]{2,}");
    if (email && finds(*email, snippet)) return Reason::personalURL;
    return std::nullopt;
}

} // namespace StoreShareCheck

// Published and rejected are final here and never ask again. The limit is inclusive: 86,399
// seconds after the last check gives false, 86,400 gives true.
bool StoreSubmissionRecord::needsCheck(Time::SystemTime now) const {
    if (status != ReviewStatus::pending) return false;
    return !checkedAt || now - *checkedAt >= std::chrono::seconds(86'400);
}

namespace StoreSubmission {

std::string_view rawValue(Kind kind) {
    return kind == Kind::newExtension ? "new" : "edit";
}

std::string body(std::string_view config, Kind kind, const std::optional<std::string>& baseIdentifier,
                 std::string_view appVersion, std::string_view lang) {
    JSONValue::Object object = {
        {"config", std::string(config)},
        {"kind", std::string(rawValue(kind))},
        {"app_version", std::string(appVersion)},
        {"lang", std::string(lang)},
    };
    if (baseIdentifier) object.emplace("base_identifier", *baseIdentifier);
    return JSON::write(JSONValue(std::move(object)), {.sortedKeys = true, .escapeSlashes = true});
}

// The body is sent as given, so it should already be the JSON that body builds. Without a bearer
// the Authorization header is left out, not sent empty.
HTTPRequest submitRequest(std::string_view base, std::string body, const std::optional<std::string>& bearer) {
    HTTPRequest request;
    request.url = appendingPath(base, "v1/submissions");
    request.method = "POST";
    request.body = std::move(body);
    request.timeout = timeout;
    request.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    if (bearer) request.headers.emplace_back("Authorization", "Bearer " + *bearer);
    return request;
}

HTTPRequest statusRequest(std::string_view base, std::string_view id, const std::optional<std::string>& token,
                          const std::optional<std::string>& bearer) {
    HTTPRequest request;
    // The id comes from a server reply, so it is encoded to stay one path segment: "a/b" becomes
    // "a%2Fb" and cannot add a path level or start a query.
    request.url = appendingPath(appendingPath(base, "v1/submissions"), percentEncoded(id));
    // A base with its own query or fragment keeps it at the end of the URL, where a second "?"
    // would fall inside it; the token is added only when there is none.
    if (token && request.url.find_first_of("?#") == std::string::npos)
        request.url += "?token=" + percentEncoded(*token);
    request.timeout = timeout;
    request.headers = {{"Accept", "application/json"}};
    if (bearer) request.headers.emplace_back("Authorization", "Bearer " + *bearer);
    return request;
}

// The id may be a string or a number; a number is kept as its JSON text, so 42 becomes "42". A
// missing or empty id, or one of another type, rejects the whole reply, while a token that is not
// a string is merely ignored.
std::optional<Submitted> parseSubmitted(std::string_view reply) {
    auto value = JSON::read(reply);
    if (!value || !value->objectPayload()) return std::nullopt;
    Submitted result;
    const auto* id = value->member("id");
    if (!id) return std::nullopt;
    if (const auto* text = id->stringPayload()) {
        result.id = *text;
    } else if (id->numberPayload()) {
        result.id = JSON::write(*id);
    }
    if (result.id.empty()) return std::nullopt;
    if (const auto* token = value->member("token"); token && token->stringPayload())
        result.token = *token->stringPayload();
    return result;
}

// Several server words map to one review status, compared without regard to case, so "In_Review"
// is pending. An unknown word gives nothing instead of a guessed status.
std::optional<StatusReply> parseStatus(std::string_view reply) {
    auto value = JSON::read(reply);
    if (!value || !value->objectPayload()) return std::nullopt;
    const auto* status = value->member("status");
    if (!status || !status->stringPayload()) return std::nullopt;
    const auto text = Text::lowercased(*status->stringPayload());
    using Review = StoreSubmissionRecord::ReviewStatus;
    StatusReply result;
    if (text == "pending" || text == "review" || text == "in_review" || text == "queued") {
        result.status = Review::pending;
    } else if (text == "approved" || text == "published" || text == "public" || text == "live") {
        result.status = Review::published;
    } else if (text == "rejected" || text == "declined") {
        result.status = Review::rejected;
    } else {
        return std::nullopt;
    }
    // The cut counts graphemes, not bytes, so it does not split a character. A missing or
    // non-string reason leaves the field absent and the reply still counts.
    if (const auto* reason = value->member("reason"); reason && reason->stringPayload())
        result.reason = Text::graphemePrefix(*reason->stringPayload(), maxReasonLength);
    return result;
}

} // namespace StoreSubmission

namespace StoreAccountServer {

// Checks the trimmed text and returns that same text, so surrounding spaces or line breaks in the
// setting do no harm. A value that is not a string counts as unset.
std::optional<std::string> baseURL(const DefaultsStore& defaults) {
    auto value = defaults.value(defaultsKey);
    if (!value || !value->stringPayload()) return std::nullopt;
    const std::string text = Text::trimmed(*value->stringPayload(), Text::Whitespace::whiteSpaceAndNewlines);
    // The user's token and made extensions go there: never in the clear.
    if (!URLText::isSecureOrLoopback(text)) return std::nullopt;
    auto parts = URLParts::parse(text, std::nullopt);
    if (!parts || parts->hostname.empty()) return std::nullopt;
    return text;
}

} // namespace StoreAccountServer

Expected<std::string, StoreSubmissionClient::Error>
StoreSubmissionClient::send(const HTTPRequest& request) const {
    // Stands before the fetch because the request already holds the bearer, token or snippet. It
    // repeats the test of baseURL, since a request can be built from any base.
    if (!URLText::isSecureOrLoopback(request.url)) return unexpected(Error{Error::Kind::connection, 0});
    // Replies are a small JSON object; anything larger is not one.
    auto response = client_.fetch(request, 1 << 20);
    // Status 0 means that no HTTP status was received.
    if (!response) return unexpected(Error{Error::Kind::connection, 0});
    if (response->status < 200 || response->status > 299)
        return unexpected(Error{Error::Kind::http, response->status});
    return std::move(response->body);
}

Expected<StoreSubmission::Submitted, StoreSubmissionClient::Error>
StoreSubmissionClient::submit(const HTTPRequest& request) const {
    auto body = send(request);
    if (!body) return unexpected(body.error());
    auto submitted = StoreSubmission::parseSubmitted(*body);
    // send hands back only the body, so any 2xx reply that cannot be read reports 200 here, even a
    // 201.
    if (!submitted) return unexpected(Error{Error::Kind::unreadable, 200});
    return std::move(*submitted);
}

// A status word unknown to parseStatus also ends as unreadable, so a caller can keep its record as
// it was.
Expected<StoreSubmission::StatusReply, StoreSubmissionClient::Error>
StoreSubmissionClient::status(const HTTPRequest& request) const {
    auto body = send(request);
    if (!body) return unexpected(body.error());
    auto status = StoreSubmission::parseStatus(*body);
    if (!status) return unexpected(Error{Error::Kind::unreadable, 200});
    return std::move(*status);
}

} // namespace velmo

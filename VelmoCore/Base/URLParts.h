#pragma once

// A URL split into the parts the script `URL` global keeps: every text percent-encoded as it
// stands in the URL, the scheme and the host in lower case. Reading follows the generic URI
// syntax, relative references resolved against a base, after the same lenient encoding the
// program gives any link text it opens (a blank or a non-ASCII letter is percent-encoded rather
// than failing the URL).
//
// Thread contract: pure; safe from any thread.

#include <optional>
#include <string>
#include <string_view>

namespace velmo {

struct URLParts {
    std::string protocol; // scheme in lower case and ":"
    std::string username;
    std::string password;
    std::string hostname; // lower case; empty when there is no host
    std::string port;     // decimal; empty when there is none or it is the scheme's default
    std::string pathname; // "/" for an empty path of a special scheme
    std::string search;   // "?" and the query when there is one (also an empty one), else empty
    std::string hash;     // "#" and the fragment when there is one, else empty
    bool special = false; // http, https, ftp, ws, wss or file

    // `url` (and `base`), trimmed of white space and line breaks, read as a URL; `url` may be
    // relative when a base is given. Nothing when either does not read as a URL reference, the
    // base or the result has no scheme, or a port is not a number up to 65535.
    static std::optional<URLParts> parse(std::string_view url, std::optional<std::string_view> base);

    friend bool operator==(const URLParts&, const URLParts&) = default;
};

} // namespace velmo

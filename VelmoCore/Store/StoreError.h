#pragma once

// The one error of every store operation, and the store's one endpoint with its URL rule: HTTPS to
// the store host, no explicit port, no user part. The host is a setting (the environment variable
// VELMO_STORE_HOST, read once per process); every request, redirect and package address of the
// store is held to it. Plain values and pure functions: safe from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

struct StoreError {
    enum class Kind {
        insecure,          // text: the offending URL
        tooLarge,          // number: the byte limit that was passed
        http,              // number: the status code
        network,           // text: the failure's own description
        unsupportedSchema, // number: the index's schema
        formatChanged,
        integrity, // a package of the wrong size or digest
    };
    Kind kind = Kind::network;
    std::string text;
    std::int64_t number = 0;

    static StoreError insecure(std::string url) { return {Kind::insecure, std::move(url), 0}; }
    static StoreError tooLarge(std::int64_t limit) { return {Kind::tooLarge, {}, limit}; }
    static StoreError http(std::int64_t status) { return {Kind::http, {}, status}; }
    static StoreError network(std::string message) { return {Kind::network, std::move(message), 0}; }
    static StoreError unsupportedSchema(std::int64_t schema) { return {Kind::unsupportedSchema, {}, schema}; }
    static StoreError formatChanged() { return {Kind::formatChanged, {}, 0}; }
    static StoreError integrity() { return {Kind::integrity, {}, 0}; }

    // The user-facing text in the interface language.
    std::string description() const;

    friend bool operator==(const StoreError&, const StoreError&) = default;
};

// The parts of an absolute URL as written, for the store's address rules.
struct StoreURLParts {
    std::string scheme; // as written
    std::optional<std::string> user;
    std::string host;
    std::optional<std::string> port; // present when the authority names one, even empty
    std::string path;                // still percent-encoded
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    // Nothing unless `url` is an absolute URL with an authority and only characters a URL may
    // hold (valid percent escapes, no blank or control character).
    static std::optional<StoreURLParts> parse(std::string_view url);
};

namespace StoreEndpoint {

// The store host: VELMO_STORE_HOST when set and not empty, else the program's own store.
const std::string& host();
// "https://<host>/velmo-extensions/index.json".
const std::string& indexURL();
// Scheme exactly "https", no explicit port (not even 443), no user part, host exactly the store's.
bool isAllowed(std::string_view url);

} // namespace StoreEndpoint

} // namespace velmo

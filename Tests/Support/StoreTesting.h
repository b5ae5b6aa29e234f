/*
 * A test builds a package and its listing with the free functions, gives the store a reply for
 * each path, and points a client at it with `configuration`. Each GET goes to `serve`, which
 * counts it, notes its headers and sends the reply set for its path, or 404 if there is none. The
 * test and the server's handlers share the maps under one lock. The listing's digest and size come
 * from the package bytes, so a download matches its entry when the same bytes are served.
 */
#pragma once

// A loopback HTTPS store for the store client's tests and benchmarks: it answers for the tests'
// store host ("store.test") with whatever each path is given, counts the requests of every path
// and keeps the last request's header fields.

#include "Base/Digest.h"
#include "Base/JSON.h"
#include "Store/StoreEntry.h"
#include "Store/StoreError.h"
#include "Storefront/StoreClient.h"
#include "Support/TLSLoopbackServer.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace velmo {

class LoopbackStore {
public:
    // The body forms exclude one another: `abort` wins over `chunked`, and `chunked` over a plain
    // body. Status and location apply to each form.
    struct Reply {
        int status = 200;
        std::string body;
        bool chunked = false;                // no Content-Length
        std::optional<std::string> location; // a redirect
        bool abort = false;                  // the connection ends before the body

        static Reply ok(std::string body, bool chunked = false) {
            Reply reply;
            reply.body = std::move(body);
            reply.chunked = chunked;
            return reply;
        }
        static Reply withStatus(int status) {
            Reply reply;
            reply.status = status;
            return reply;
        }
        static Reply redirect(int status, std::string location) {
            Reply reply;
            reply.status = status;
            reply.location = std::move(location);
            return reply;
        }
        static Reply aborted() {
            Reply reply;
            reply.abort = true;
            return reply;
        }
    };

    LoopbackStore()
        : server_(StoreEndpoint::host(), [this](httplib::Server& server) {
              server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
                  serve(request, response);
              });
          }) {}

    void set(const std::string& path, Reply reply) {
        std::lock_guard lock(lock_);
        // Replaces an earlier reply for the path, from the next request on; a request being served
        // works from its own copy.
        replies_[path] = std::move(reply);
    }
    int hits(const std::string& path) const {
        // Requests for a path without a reply count as well. A path never asked for gives 0 and is
        // not added to the map.
        std::lock_guard lock(lock_);
        const auto found = hits_.find(path);
        return found == hits_.end() ? 0 : found->second;
    }
    int totalHits() const {
        std::lock_guard lock(lock_);
        int total = 0;
        for (const auto& [path, count] : hits_)
            total += count;
        return total;
    }
    std::optional<std::string> lastHeader(const std::string& name) const {
        std::lock_guard lock(lock_);
        // The lookup is case-sensitive, so `name` must be spelled as the client sent it. Nothing
        // means that the last request, on whatever path, did not carry it.
        const auto found = lastHeaders_.find(name);
        if (found == lastHeaders_.end()) return std::nullopt;
        return found->second;
    }

    StoreClient::Configuration configuration() const {
        StoreClient::Configuration configuration;
        // The client goes on using the store's host name; these settings lead it to the loopback
        // server and let it accept that server's certificate.
        configuration.connectTo = {server_.connectTo()};
        configuration.certificateAuthorities = server_.certificateFile();
        return configuration;
    }
    const TLSLoopbackServer& server() const { return server_; }

private:
    void serve(const httplib::Request& request, httplib::Response& response) {
        Reply reply;
        {
            std::lock_guard lock(lock_);
            // Counted before the lookup, so that a 404 is a hit too.
            ++hits_[request.path];
            // Cleared so that no field of an earlier request remains; of a field sent twice, the
            // last value read is kept.
            lastHeaders_.clear();
            for (const auto& [name, value] : request.headers)
                lastHeaders_[name] = value;
            const auto found = replies_.find(request.path);
            if (found == replies_.end()) {
                response.status = 404;
                return;
            }
            // Copied so that the lock is released before the response is built, and a later `set`
            // cannot change a body being sent.
            reply = found->second;
        }
        response.status = reply.status;
        if (reply.location) response.set_header("Location", *reply.location);
        if (reply.abort) {
            // A provider that returns false makes the server break off the response, so the client
            // sees a failed transfer and not an empty body.
            response.set_chunked_content_provider("application/octet-stream",
                                                  [](size_t, httplib::DataSink&) { return false; });
        } else if (reply.chunked) {
            // The provider runs after `serve` has returned, so the body is kept alive by shared
            // ownership and not by the local `reply`.
            auto body = std::make_shared<std::string>(std::move(reply.body));
            response.set_chunked_content_provider(
                "application/octet-stream", [body](size_t offset, httplib::DataSink& sink) {
                    if (offset >= body->size()) {
                        sink.done();
                        return true;
                    }
                    // A body of 150000 bytes goes out as 65536, 65536 and 18928; the next call
                    // finds the offset at the end and finishes. An empty body finishes on the
                    // first call.
                    const auto size = std::min<size_t>(65536, body->size() - offset);
                    return sink.write(body->data() + offset, size);
                });
        } else if (!reply.body.empty()) {
            response.set_content(reply.body, "application/octet-stream");
        }
    }

    mutable std::mutex lock_;
    std::map<std::string, Reply> replies_;
    std::map<std::string, int> hits_;
    std::map<std::string, std::string> lastHeaders_;
    // Declared last, so the lock and the maps exist before the server is built and outlive it: its
    // handlers use them through `this`.
    TLSLoopbackServer server_;
};

// A package of `size` bytes and a listing of it, served at
// /velmo-extensions/dl/<shortcode>-<version>.vizivaruzov.
inline std::string packageBytes(std::size_t size, char fill = 'p') {
    // The same size and fill give the same bytes and so the same digest; another `fill` makes a
    // package of equal size with a different digest.
    return std::string(size, fill);
}

inline std::string hexDigest(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string result;
    for (const char c : Digest::sha256(bytes)) {
        // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
        // 0xAF gives "a" and then "f", so the 32 bytes of a digest become 64 characters.
        result += digits[static_cast<unsigned char>(c) >> 4];
        result += digits[static_cast<unsigned char>(c) & 0xF];
    }
    return result;
}

inline std::string packagePath(const std::string& shortcode, const std::string& version) {
    return "/velmo-extensions/dl/" + shortcode + "-" + version + ".vizivaruzov";
}

inline StoreEntry listedPackage(const std::string& shortcode, const std::string& version,
                                const std::string& bytes) {
    StoreEntry::Fields fields;
    fields.shortcode = shortcode;
    fields.name = shortcode;
    fields.description = "";
    fields.version = version;
    // The path is the one `packagePath` gives, so a test serves the package by setting its reply
    // under that same path.
    fields.downloadURL = "https://" + StoreEndpoint::host() + packagePath(shortcode, version);
    fields.sha256 = hexDigest(bytes);
    fields.size = static_cast<std::int64_t>(bytes.size());
    fields.license = "MIT";
    return StoreEntry::make(std::move(fields));
}

// The index file listing `entries` (in the index's own form).
inline std::string indexJSON(const std::vector<StoreEntry>& entries) {
    JSONValue::Array list;
    for (const auto& entry : entries) {
        // A copy, taken while the temporary JSON value still exists, so that its members can be
        // changed.
        auto object = *entry.toJSON().objectPayload();
        object.erase("fileID");
        // The index calls the address "download": its value is copied to that key before the old
        // one is erased.
        object["download"] = object["downloadURL"];
        object.erase("downloadURL");
        list.emplace_back(std::move(object));
    }
    return JSON::write(JSONValue::Object{{"schema", 1}, {"extensions", std::move(list)}});
}

// A store that answers nothing: for views whose tests and benchmarks set the model's state themselves.
class QuietStore : public StoreService {
public:
    std::optional<StoreIndex> cachedIndex() const override { return std::nullopt; }
    // The arguments are ignored, and the load returned is a default one.
    StoreLoad index(bool, std::optional<double>, const Cancellation&) const override { return {}; }
    Expected<std::filesystem::path, StoreDownloadError>
    download(const StoreEntry&, const std::filesystem::path&, const Cancellation&) const override {
        // Fails at once as a cancelled download; the paths given are not touched.
        return unexpected(StoreDownloadError::cancelled());
    }
    Expected<StoreDownload, StoreDownloadError>
    downloadRefreshing(const StoreEntry&, const std::filesystem::path&, const Cancellation&) const override {
        return unexpected(StoreDownloadError::cancelled());
    }
};

} // namespace velmo

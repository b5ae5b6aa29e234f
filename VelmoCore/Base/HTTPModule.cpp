// The HTTP module: libcurl's multi interface and URL reader behind the plain table of
// Base/HTTPModule.h. Built as a shared object of its own (not into the core library).

#include "Base/HTTPModule.h"

#include <curl/curl.h>
#include <memory>
#include <new>
#include <string>

struct VelmoHTTPMulti {
    CURLM* multi = nullptr;
};

struct VelmoHTTPTransfer {
    CURL* easy = nullptr;
    curl_slist* fields = nullptr;
    curl_slist* connectTo = nullptr;
    void* context = nullptr;
    int (*headLine)(void*, long, const char*, std::size_t) = nullptr;
    int (*bodyBytes)(void*, const char*, std::size_t) = nullptr;
    void (*sent)(void*, std::int64_t) = nullptr;

    // Runs for a removed transfer and for one given up half built, so any member may still be
    // null. The easy handle goes first because libcurl keeps pointers to both lists rather than
    // copies of them.
    ~VelmoHTTPTransfer() {
        if (easy) curl_easy_cleanup(easy);
        if (fields) curl_slist_free_all(fields);
        if (connectTo) curl_slist_free_all(connectTo);
    }
};

namespace {

// libcurl takes any result other than the length it passed as an error and stops the transfer. A
// line of 40 bytes thus gives 40 to go on, or 0 when `headLine` refuses it; `onData` follows the
// same rule.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<VelmoHTTPTransfer*>(user);
    const std::size_t length = size * count;
    long status = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    return transfer->headLine(transfer->context, status, data, length) ? length : 0;
}

size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<VelmoHTTPTransfer*>(user);
    const std::size_t length = size * count;
    return transfer->bodyBytes(transfer->context, data, length) ? length : 0;
}

// Only the upload count is passed on. A non-zero result would abort the transfer, so progress
// alone never ends one.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto* transfer = static_cast<VelmoHTTPTransfer*>(user);
    transfer->sent(transfer->context, uploaded);
    return 0;
}

VelmoHTTPMulti* openMulti(long maxConnectionsPerHost) {
    // libcurl sets itself and its TLS library up once, before its first handle.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised) return nullptr;
    CURLM* handle = curl_multi_init();
    if (!handle) return nullptr;
    auto* multi = new (std::nothrow) VelmoHTTPMulti{handle};
    if (!multi) {
        curl_multi_cleanup(handle);
        return nullptr;
    }
    curl_multi_setopt(handle, CURLMOPT_MAX_HOST_CONNECTIONS, maxConnectionsPerHost);
    return multi;
}

void closeMulti(VelmoHTTPMulti* multi) {
    curl_multi_cleanup(multi->multi);
    delete multi;
}

// Builds the easy handle under a unique_ptr, so an early return or an exception from the string
// work frees the handle and the lists made so far. The callbacks get the transfer itself as user
// data, which is why it lives on the heap at a fixed address.
VelmoHTTPTransfer* addTransfer(VelmoHTTPMulti* multi, const VelmoHTTPTransferOptions* options) {
    auto transfer = std::make_unique<VelmoHTTPTransfer>();
    transfer->easy = curl_easy_init();
    CURL* easy = transfer->easy;
    if (!easy) return nullptr;
    transfer->context = options->context;
    transfer->headLine = options->headLine;
    transfer->bodyBytes = options->bodyBytes;
    transfer->sent = options->sent;
    curl_easy_setopt(easy, CURLOPT_URL, options->url);

    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals, which act on the whole process and do not suit a program
    // with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // An empty list offers every encoding libcurl can decode; the body is handed on decoded.
    if (options->acceptCompressed) curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    if (options->connectToCount > 0) {
        for (std::size_t i = 0; i < options->connectToCount; ++i)
            transfer->connectTo = curl_slist_append(transfer->connectTo, options->connectTo[i]);
        curl_easy_setopt(easy, CURLOPT_CONNECT_TO, transfer->connectTo);
    }
    if (options->certificateAuthorities)
        curl_easy_setopt(easy, CURLOPT_CAINFO, options->certificateAuthorities);
    curl_easy_setopt(easy, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    // `perform` gets only an easy handle from libcurl and finds its way back to the transfer
    // through this pointer.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());
    // libcurl leaves the progress callback uncalled unless this is switched off.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

    const std::string method = options->method;
    // A GET that carries a body takes the last branch: the body options make libcurl build a POST,
    // and the custom method then replaces the word sent. A DELETE without a body gets there too,
    // as a plain request under another word.
    if (method == "GET" && !options->body) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        // HEAD needs its own option; changing only the method word would leave libcurl waiting for
        // a body that never comes.
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        if (options->body) {
            // The explicit length lets a body hold NUL bytes; without it libcurl would measure the
            // text with strlen. The bytes themselves are not copied.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(options->bodyLength));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, options->body);
        }
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, options->method);
    }
    // A body goes at once, without waiting for the server to ask for it.
    transfer->fields = curl_slist_append(transfer->fields, "Expect:");
    if (!options->sendsDefaultAccept) transfer->fields = curl_slist_append(transfer->fields, "Accept:");
    // The first option passes over idle connections, the second keeps this one from being left for
    // a later transfer.
    if (options->freshConnection) {
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    }
    // The name "X-Mode" with the value "fast" gives "X-Mode: fast", and with an empty value
    // "X-Mode;". The list copies each line, so the temporary strings may go.
    for (std::size_t i = 0; i < options->fieldCount; ++i) {
        const std::string name = options->fields[i].name;
        const std::string value = options->fields[i].value;
        // libcurl sends "Name;" as a field with an empty value ("Name:" would remove the field).
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        transfer->fields = curl_slist_append(transfer->fields, line.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->fields);

    curl_multi_add_handle(multi->multi, easy);
    // From here the caller owns the transfer and gives it back through `remove`.
    return transfer.release();
}

// The callers reach this through a C table, so an exception has to stop here.
VelmoHTTPTransfer* add(VelmoHTTPMulti* multi, const VelmoHTTPTransferOptions* options) {
    try {
        return addTransfer(multi, options);
    } catch (...) {
        return nullptr; // out of memory while the fields were put together
    }
}

// The handle must leave the multi before the destructor cleans it up.
void remove(VelmoHTTPMulti* multi, VelmoHTTPTransfer* transfer) {
    curl_multi_remove_handle(multi->multi, transfer->easy);
    delete transfer;
}

// Ended transfers are reported but not freed; each stays in the multi until `remove` is called for
// it.
void perform(VelmoHTTPMulti* multi, VelmoHTTPEndSink ended, void* sinkContext) {
    int running = 0;
    curl_multi_perform(multi->multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi->multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        VelmoHTTPTransfer* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&transfer));
        if (!transfer) continue;
        // The result is read before the sink is called, because the message is libcurl's own and
        // does not outlive the removal of its handle.
        const CURLcode code = message->data.result;
        ended(sinkContext, transfer->context, code == CURLE_OK ? nullptr : curl_easy_strerror(code));
    }
}

long timeout(VelmoHTTPMulti* multi) {
    long milliseconds = -1;
    curl_multi_timeout(multi->multi, &milliseconds);
    return milliseconds;
}

// Unlike curl_multi_wait, this call sleeps for the full time even when there is no socket to
// watch, and `wakeup` can end it early.
void poll(VelmoHTTPMulti* multi, int milliseconds) {
    curl_multi_poll(multi->multi, nullptr, 0, milliseconds, nullptr);
}

void wakeup(VelmoHTTPMulti* multi) {
    curl_multi_wakeup(multi->multi);
}

// One part of a parsed URL, owned by the caller of `part`; NULL when it has none.
struct URLPart {
    char* text = nullptr;
    URLPart(CURLU* handle, CURLUPart part, unsigned flags = 0) {
        if (curl_url_get(handle, part, &text, flags) != CURLUE_OK) text = nullptr;
    }
    ~URLPart() { curl_free(text); }
    URLPart(const URLPart&) = delete;
    URLPart& operator=(const URLPart&) = delete;
};

int readURL(const char* base, const char* reference, int anyScheme, VelmoHTTPURLSink sink, void* context) {
    CURLU* handle = curl_url();
    if (!handle) return 1;
    const unsigned flags = anyScheme ? CURLU_NON_SUPPORT_SCHEME : 0;
    // With a URL already in the handle, setting another resolves it as a reference: the path
    // "/a/b" and the reference "c" give "/a/c". A base that cannot be read fails the whole call
    // before the reference is tried.
    bool read = !base || curl_url_set(handle, CURLUPART_URL, base, flags) == CURLUE_OK;
    read = read && curl_url_set(handle, CURLUPART_URL, reference, flags) == CURLUE_OK;
    if (read) {
        const URLPart url(handle, CURLUPART_URL);
        const URLPart scheme(handle, CURLUPART_SCHEME);
        const URLPart host(handle, CURLUPART_HOST);
        // The flag fills in the scheme's port when the URL names none, such as "443" for https.
        const URLPart port(handle, CURLUPART_PORT, CURLU_DEFAULT_PORT);
        const VelmoHTTPURL parts{url.text, scheme.text, host.text, port.text};
        // The strings live until the end of this block, so the sink has to copy what it wants to
        // keep.
        sink(context, &parts);
    }
    curl_url_cleanup(handle);
    return read ? 0 : 1;
}

// The entries are matched by position, so their order must be that of the fields in
// VelmoHTTPFunctions.
constexpr VelmoHTTPFunctions functions{openMulti, closeMulti, add,    remove, perform,
                                       timeout,   poll,       wakeup, readURL};

} // namespace

// Looked up by name at run time: C linkage keeps the name unmangled and the visibility attribute
// keeps it exported. Both it and `HTTPModule::entryName` must change together.
extern "C" __attribute__((visibility("default"))) const VelmoHTTPFunctions*
velmoHTTPFunctions(unsigned version) {
    return version == velmo::HTTPModule::version ? &functions : nullptr;
}

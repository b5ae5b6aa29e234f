#pragma once

// The boundary between the HTTP layer and the HTTP module (velmo-http.so), a shared object of ours
// that holds libcurl and is loaded with the first transfer or URL read: libcurl and what it pulls
// in (its TLS libraries, HTTP/2, SSH, LDAP, Kerberos) would otherwise be mapped and relocated by
// every start, though most runs fetch nothing. The module knows libcurl and nothing of ours; the
// HTTP layer (Base/HTTP.cpp) keeps every rule of a session (limits, bounds on a head, its
// delegates) and never names libcurl. Plain C, so no exception and no C++ object crosses.
//
// Thread rule: a multi and its transfers belong to one thread at a time, except `wakeup`, which
// any thread may call; `readURL` is safe from any thread.

#include <cstddef>
#include <cstdint>

extern "C" {

typedef struct VelmoHTTPMulti VelmoHTTPMulti;       // transfers driven together
typedef struct VelmoHTTPTransfer VelmoHTTPTransfer; // one transfer of a multi

typedef struct VelmoHTTPField {
    const char* name;
    const char* value; // an empty one is sent as an empty field
} VelmoHTTPField;

// One transfer: what is sent, and whom it tells. The strings are copied when the transfer is
// added, all but `body`, which must stay until the transfer is removed.
typedef struct VelmoHTTPTransferOptions {
    const char* url;
    const char* method; // as sent
    const VelmoHTTPField* fields;
    std::size_t fieldCount;
    const char* body; // NULL: no body
    std::size_t bodyLength;
    const char* const* connectTo; // "host:port:connect-host:connect-port" rules
    std::size_t connectToCount;
    const char* certificateAuthorities; // NULL: the system's
    int acceptCompressed;               // offers every encoding libcurl decodes
    int sendsDefaultAccept;             // 0 leaves out the "Accept" field libcurl adds
    int freshConnection;                // a connection of its own, closed after the transfer

    // Called while the multi performs, with `context`. `headLine` gets each line of every response
    // head (interim ones too) with the status read so far; `bodyBytes` each piece of the body,
    // decoded; returning 0 from either stops the transfer. `sent` gets the count of body bytes
    // sent so far whenever libcurl reports progress.
    void* context;
    int (*headLine)(void* context, long status, const char* line, std::size_t length);
    int (*bodyBytes)(void* context, const char* bytes, std::size_t length);
    void (*sent)(void* context, std::int64_t bytes);
} VelmoHTTPTransferOptions;

// A transfer that ended while the multi performed: its context, and NULL when the whole response
// arrived, else the transport's words for why it did not.
typedef void (*VelmoHTTPEndSink)(void* sinkContext, void* transferContext, const char* failure);

// The parts of a URL read; a part it lacks is NULL. `port` is the scheme's default when the URL
// names none.
typedef struct VelmoHTTPURL {
    const char* url; // the whole URL as libcurl normalises it
    const char* scheme;
    const char* host; // an IPv6 literal keeps its brackets
    const char* port;
} VelmoHTTPURL;
typedef void (*VelmoHTTPURLSink)(void* context, const VelmoHTTPURL* url);

typedef struct VelmoHTTPFunctions {
    // NULL when libcurl cannot start one.
    VelmoHTTPMulti* (*openMulti)(long maxConnectionsPerHost);
    // After every transfer of it has been removed.
    void (*closeMulti)(VelmoHTTPMulti* multi);
    // NULL when libcurl cannot make the transfer (out of memory).
    VelmoHTTPTransfer* (*add)(VelmoHTTPMulti* multi, const VelmoHTTPTransferOptions* options);
    // Ends the transfer wherever it is and frees it; its callbacks are not called again.
    void (*remove)(VelmoHTTPMulti* multi, VelmoHTTPTransfer* transfer);
    // Moves every transfer on as far as it goes without waiting, then reports those that ended.
    void (*perform)(VelmoHTTPMulti* multi, VelmoHTTPEndSink ended, void* sinkContext);
    // Milliseconds until libcurl wants to perform again; -1 when it has no timer running.
    long (*timeout)(VelmoHTTPMulti* multi);
    // Waits for a transfer's socket, a `wakeup` or `milliseconds`, whichever comes first.
    void (*poll)(VelmoHTTPMulti* multi, int milliseconds);
    void (*wakeup)(VelmoHTTPMulti* multi);
    // Reads `reference` against `base` (NULL: none) and gives its parts to `sink` once; non-zero
    // `anyScheme` accepts schemes libcurl does not speak. 0 when it was read.
    int (*readURL)(const char* base, const char* reference, int anyScheme, VelmoHTTPURLSink sink,
                   void* context);
} VelmoHTTPFunctions;

// The module's functions when it speaks interface `version`; NULL when it speaks another.
typedef const VelmoHTTPFunctions* (*VelmoHTTPEntry)(unsigned version);
}

namespace velmo {

namespace HTTPModule {

// The module's file name; it lies beside the program.
inline constexpr const char* fileName = "velmo-http.so";
// The name of its VelmoHTTPEntry.
inline constexpr const char* entryName = "velmoHTTPFunctions";
// The interface of this header; raised with every change to a type or function above.
inline constexpr unsigned version = 1;

} // namespace HTTPModule

} // namespace velmo

#include "Base/Digest.h"

#include <cerrno>
#include <glib.h>
#include <memory>
#include <sys/random.h>

namespace velmo {

std::string Digest::sha256(std::string_view bytes) {
    const std::unique_ptr<GChecksum, void (*)(GChecksum*)> checksum(g_checksum_new(G_CHECKSUM_SHA256),
                                                                    g_checksum_free);
    // GLib takes a signed length: long inputs go in pieces.
    constexpr std::size_t piece = std::size_t(1) << 30;
    for (std::size_t start = 0; start < bytes.size(); start += piece) {
        const std::string_view part = bytes.substr(start, piece);
        g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(part.data()),
                          static_cast<gssize>(part.size()));
    }
    std::string digest(32, '\0');
    gsize length = digest.size();
    g_checksum_get_digest(checksum.get(), reinterpret_cast<guint8*>(digest.data()), &length);
    return digest;
}

std::optional<std::string> Digest::randomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    std::size_t filled = 0;
    while (filled < count) {
        // The kernel's generator; a long request can come back in parts, a signal can cut one short.
        const ssize_t got = ::getrandom(bytes.data() + filled, count - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        filled += static_cast<std::size_t>(got);
    }
    return bytes;
}

} // namespace velmo

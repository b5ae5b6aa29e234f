#include "Base/Digest.h"

#include <climits>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace velmo {

std::string Digest::sha256(std::string_view bytes) {
    std::string digest(SHA256_DIGEST_LENGTH, '\0');
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
           reinterpret_cast<unsigned char*>(digest.data()));
    return digest;
}

std::optional<std::string> Digest::randomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    if (count == 0) return bytes;
    if (count > INT_MAX) return std::nullopt;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1)
        return std::nullopt;
    return bytes;
}

} // namespace velmo

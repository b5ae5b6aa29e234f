#pragma once

// The boundary between the scripts' digests and the digest module (velmo-digest.so), a shared
// object of ours that holds the cryptography library and loads it with the first digest a script
// asks for: the library's code and start-up tables would otherwise be mapped by every start,
// though only scripts need its algorithms. A plain C entry, so no exception and no C++ object
// crosses the boundary.
//
// Thread rule: the entry is safe from any thread.

#include <cstddef>

extern "C" {

// Writes into `out` the digest of `bytes` (`length` bytes) by `algorithm` ("MD5", "SHA1",
// "SHA224", "SHA256", "SHA384" or "SHA512"), or its HMAC under `key` when `key` is not NULL (an
// empty key is a key too). `out` holds at least velmo::DigestModule::maxDigestLength bytes.
// Returns the digest's length; 0 when the library cannot make it (an unknown algorithm too).
typedef std::size_t (*VelmoDigestFunction)(const char* algorithm, const void* key, std::size_t keyLength,
                                           const void* bytes, std::size_t length, unsigned char* out);
}

namespace velmo {

namespace DigestModule {

// The module's file name; it lies beside the program.
inline constexpr const char* fileName = "velmo-digest.so";
// The name of its VelmoDigestFunction.
inline constexpr const char* entryName = "velmoDigest";
// The longest digest of the algorithms above (SHA-512).
inline constexpr std::size_t maxDigestLength = 64;

} // namespace DigestModule

} // namespace velmo

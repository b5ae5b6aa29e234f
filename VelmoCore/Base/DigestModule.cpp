// The digest module: the cryptography library's digests and HMACs behind the plain entry of
// Base/DigestModule.h. Built as a shared object of its own (not into the core library).

#include "Base/DigestModule.h"

#include <memory>
#include <openssl/evp.h>

static_assert(velmo::DigestModule::maxDigestLength <= EVP_MAX_MD_SIZE);

extern "C" __attribute__((visibility("default"))) std::size_t
velmoDigest(const char* algorithm, const void* key, std::size_t keyLength, const void* bytes,
            std::size_t length, unsigned char* out) {
    if (key) {
        // An empty key is still a key: the library needs a pointer to tell it from none.
        static const unsigned char noBytes = 0;
        std::size_t written = 0;
        if (!EVP_Q_mac(nullptr, "HMAC", nullptr, algorithm, nullptr, keyLength == 0 ? &noBytes : key,
                       keyLength, static_cast<const unsigned char*>(bytes), length, out,
                       velmo::DigestModule::maxDigestLength, &written))
            return 0;
        return written;
    }
    const std::unique_ptr<EVP_MD, void (*)(EVP_MD*)> method(EVP_MD_fetch(nullptr, algorithm, nullptr),
                                                            EVP_MD_free);
    if (!method || EVP_MD_get_size(method.get()) > int(velmo::DigestModule::maxDigestLength)) return 0;
    unsigned int written = 0;
    if (!EVP_Digest(bytes, length, out, &written, method.get(), nullptr)) return 0;
    return written;
}

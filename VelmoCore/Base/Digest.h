#pragma once

// The program's own SHA-256 and secure random bytes, from libraries every start maps anyway (GLib,
// the kernel's generator): neither ever loads the cryptography library. The digests scripts ask for
// come from Base/DigestEngine.h.
//
// Thread contract: pure functions; safe from any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

namespace Digest {

// The 32 bytes of the SHA-256 digest of `bytes`.
std::string sha256(std::string_view bytes);
// `count` bytes from the cryptographically secure generator; nothing when it cannot give them.
std::optional<std::string> randomBytes(std::size_t count);

} // namespace Digest

} // namespace velmo

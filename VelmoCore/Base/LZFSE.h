#pragma once

// The LZFSE compressed stream: a sequence of blocks, each opened by a four-byte magic ("bvx-"
// stored bytes, "bvxn" LZVN, "bvx1" and "bvx2" finite-state-entropy blocks) and closed by "bvx$".
// The icon collections among the resources are stored this way, and so are the compressed files of
// extension modules.
//
// Decoding never trusts the input: every size a header declares is checked against what is there
// and against the caller's output limit before anything is allocated or written, and a corrupt or
// truncated stream ends in an `LZFSEError`, never in a read or write outside the buffers.
//
// Thread contract: the free functions are safe from any thread; an LZFSEDecoder belongs to one
// thread at a time.

#include "Base/Expected.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace velmo {

struct LZFSEError {
    enum class Kind {
        truncated,   // the input ends before the end-of-stream block
        corrupt,     // a header, a table or a payload that no encoder writes
        outputLimit, // the stream decodes to more bytes than the caller allows
    };
    Kind kind;
    std::string_view detail; // which check failed, for logs and tests (static text)

    // Equal by kind: the detail only explains.
    friend bool operator==(const LZFSEError& a, const LZFSEError& b) { return a.kind == b.kind; }
};

// Incremental decoding: pieces of the stream in, decoded bytes out, with the output limit checked
// block by block. Matches reach back into earlier blocks, so the decoder keeps the last 256 KiB of
// output; pending input is held only until its block is complete (a stored block is passed
// through piece by piece).
class LZFSEDecoder {
public:
    explicit LZFSEDecoder(std::size_t outputLimit);
    ~LZFSEDecoder();
    LZFSEDecoder(const LZFSEDecoder&) = delete;
    LZFSEDecoder& operator=(const LZFSEDecoder&) = delete;

    // Decodes every block that `input` completes and appends its bytes to `output`. After an error
    // every later call gives the same error. Bytes after the end-of-stream block are ignored.
    Expected<void, LZFSEError> feed(std::string_view input, std::string& output);
    // Whether the end-of-stream block has been read.
    bool isFinished() const;
    // After the last piece: `truncated` unless the stream was complete.
    Expected<void, LZFSEError> finish() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

namespace LZFSE {

// The biggest output any caller gets unless it says otherwise (the icon collections are far
// smaller).
inline constexpr std::size_t defaultOutputLimit = std::size_t{1} << 30;

// The whole stream at once; `truncated` when it has no end-of-stream block.
Expected<std::string, LZFSEError> decode(std::string_view compressed,
                                         std::size_t outputLimit = defaultOutputLimit);

// A complete stream for `bytes`: entropy-coded blocks, and stored blocks where coding does not
// pay. The output decodes to `bytes` exactly.
std::string encode(std::string_view bytes);

} // namespace LZFSE

} // namespace velmo

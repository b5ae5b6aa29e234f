#pragma once

// Reads the server-sent events of an answer as its bytes come in and collects the text of its
// deltas. Lines end at LF, CR or CR LF (even when a CR LF is split between two pieces), and at
// nothing else: a U+2028 inside a delta is part of the answer. A line or an answer beyond the
// bounds below makes the answer unusable.
//
// Thread contract: one reader serves one answer, used by one thread at a time.

#include <cstddef>
#include <string>
#include <string_view>

namespace velmo {

class ChatGPTEventReader {
public:
    enum class Progress {
        more,   // go on reading
        done,   // the answer is complete
        failed, // the answer failed, or broke the bounds
    };

    static constexpr std::size_t maxLineBytes = 4 << 20;
    static constexpr std::size_t maxAnswerBytes = 64 << 20;

    // Reads the next piece of the body.
    Progress feed(std::string_view bytes);
    // The body has ended: reads the last line when it had no line break.
    Progress finish();
    // The deltas collected so far, joined.
    const std::string& text() const { return text_; }
    Progress progress() const { return progress_; }

private:
    Progress line(std::string_view line);

    std::string partial_;
    bool afterCR_ = false;
    std::string text_;
    Progress progress_ = Progress::more;
};

} // namespace velmo

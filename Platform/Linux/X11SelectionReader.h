#pragma once

// Reads another program's content of one X selection (CLIPBOARD, PRIMARY) over a connection of its
// own, since a read blocks for the owner's answer. The same rules hold for every selection:
//
// - The owner must answer within the time-out given to the read; content sent in parts (ICCCM's
//   INCR) must bring each part within that time-out of the one before, and the whole transfer
//   within `wholeTransferTimeouts` time-outs.
// - Content above the read's limit (at most `sizeLimit`) is refused whole and reported as too
//   large, however it was sent, as soon as the limit is passed; a transfer in parts whose announced
//   size (a lower bound) is above the limit is refused at the announcement, and a smaller announced
//   size is not trusted.
// - Atom lists (TARGETS) come back as one atom name per line.
// - Text under the type STRING is Latin-1 (ICCCM): `text` turns it into UTF-8.
//
// Thread contract: one thread at a time (the pasteboard's and the primary selection's main thread).

#include "Base/Expected.h"

#include <chrono>
#include <cstddef>
#include <string>

struct _XDisplay;
union _XEvent;

namespace velmo {

namespace Platform {

class X11SelectionReader {
public:
    static constexpr std::size_t sizeLimit = 64u << 20;
    static constexpr int wholeTransferTimeouts = 8;

    // An owner's answer: the X type it named and its bytes.
    struct Answer {
        std::string type;
        std::string bytes;
    };
    enum class Failure {
        refused,    // the owner has no such target, or there is no owner
        unanswered, // no answer, or a part, within the time-out, or the read broke off
        tooLarge,   // more than `sizeLimit` bytes
    };

    // Connects to the display `shared` is connected to; without it `connected()` is false and
    // every read is unanswered.
    X11SelectionReader(_XDisplay* shared, std::string selection);
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    bool connected() const { return display_ != nullptr; }
    // The reading connection and its window, for the owner's other questions to the server.
    _XDisplay* display() const { return display_; }
    unsigned long window() const { return window_; }

    // The selection's current owner window, 0 for none.
    unsigned long owner() const;
    // The owner's content for `target`; more than `limit` bytes is too large.
    Expected<Answer, Failure> read(const std::string& target, std::chrono::milliseconds timeout,
                                   std::size_t limit = sizeLimit);
    // The server's time now, for owning a selection; CurrentTime (0) when it does not say in time.
    unsigned long serverTime(std::chrono::milliseconds timeout);

    // An answer as UTF-8 text: Latin-1 under STRING is converted, any other type is kept as sent.
    static std::string text(const Answer& answer);

private:
    Expected<Answer, Failure> readInParts(unsigned long property, std::chrono::milliseconds timeout,
                                          std::size_t limit);
    // Waits for an event of the reading window that `wanted` takes.
    bool awaitEvent(_XEvent& event, bool (*wanted)(const _XEvent&, unsigned long), unsigned long argument,
                    std::chrono::steady_clock::time_point deadline);

    std::string selection_;
    _XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
};

} // namespace Platform

} // namespace velmo

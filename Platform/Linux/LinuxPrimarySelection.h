#pragma once

// Counts the owner changes of the X PRIMARY selection through XFixes notices on the shared
// connection: every application that selects text (Qt, GTK, browsers) takes PRIMARY. A deselect
// may leave the old owner and its stale text in place, so only a moved count says "new selection".
//
// The text is read through the X11 selection reader of PRIMARY, under the clipboard's rules: an
// answer sent in parts (INCR, long texts) is taken part by part, each within the time-out, and one
// above the reader's size limit is reported as too large. The text is asked as UTF8_STRING, then as
// Latin-1 STRING from owners that have no UTF-8.
//
// Thread contract: main thread only. The notices are counted by the connection's dispatch;
// `changeCount` first takes in those the server sent before the call. Without an X server or XFixes
// the count stays 0.

#include "Base/Mutex.h"
#include "Platform/Linux/X11Connection.h"
#include "Platform/Linux/X11SelectionReader.h"
#include "Platform/PrimarySelection.h"

#include <memory>

namespace velmo {

namespace Platform {

class LinuxPrimarySelection : public PrimarySelection {
public:
    explicit LinuxPrimarySelection(std::shared_ptr<X11Connection> connection);
    ~LinuxPrimarySelection() override;
    LinuxPrimarySelection(const LinuxPrimarySelection&) = delete;
    LinuxPrimarySelection& operator=(const LinuxPrimarySelection&) = delete;

    std::int64_t changeCount() override EXCLUDES(lock_);
    std::optional<std::int32_t> ownerProcessIdentifier() override;
    Expected<std::string, SelectionTextFailure> text(std::chrono::milliseconds timeout,
                                                     std::size_t largest) override;

private:
    void noteOwner(const _XEvent& event) EXCLUDES(lock_);

    std::shared_ptr<X11Connection> connection_;
    _XDisplay* display_ = nullptr; // the connection's, nothing without XFixes
    unsigned long window_ = 0;     // receives the notices
    int noticeType_ = 0;
    X11Connection::Registration notices_;
    std::unique_ptr<X11SelectionReader> reader_; // made at the first text read
    Mutex lock_;
    std::int64_t changeCount_ GUARDED_BY(lock_) = 0;
};

} // namespace Platform

} // namespace velmo

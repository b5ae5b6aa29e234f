#pragma once

// Counts the owner changes of the X PRIMARY selection through XFixes notices on the shared
// connection: every application that selects text (Qt, GTK, browsers) takes PRIMARY. A deselect
// may leave the old owner and its stale text in place, so only a moved count says "new selection".
//
// The text is asked of the owner as UTF8_STRING over a connection of the reader's own, since the
// read blocks for the owner's answer; an answer sent in parts (INCR, very long texts) is not taken.
//
// Thread contract: main thread only. The notices are counted by the connection's dispatch;
// `changeCount` first takes in those the server sent before the call. Without an X server or XFixes
// the count stays 0.

#include "Base/Mutex.h"
#include "Platform/Linux/X11Connection.h"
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
    std::optional<std::string> text(std::chrono::milliseconds timeout) override;

private:
    void noteOwner(const _XEvent& event) EXCLUDES(lock_);

    std::shared_ptr<X11Connection> connection_;
    _XDisplay* display_ = nullptr; // the connection's, nothing without XFixes
    unsigned long window_ = 0;     // receives the notices
    int noticeType_ = 0;
    X11Connection::Registration notices_;
    _XDisplay* reading_ = nullptr; // opened at the first text read
    unsigned long readingWindow_ = 0;
    Mutex lock_;
    std::int64_t changeCount_ GUARDED_BY(lock_) = 0;
};

} // namespace Platform

} // namespace velmo

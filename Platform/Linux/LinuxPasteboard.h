#pragma once

// The general pasteboard over the X11 CLIPBOARD selection. X holds one item: a write keeps the
// first item and serves it from the handlers of the shared connection, run by whatever dispatches
// its events (the application's main loop, or an X11EventPump), so the caller never waits for the
// programs that paste. Reading another owner's content asks it over a second connection of the
// pasteboard's own, since that read blocks for the answer, and gives up after `answerTimeout`. The
// change count moves on each of the program's own changes at once, and on every change of owner by
// another program: reading the count first takes in every XFixes notice the server sent until
// then, and checks the owner (for a server without XFixes).
//
// Types: the program's own identifiers become MIME types ("public.utf8-plain-text" is
// UTF8_STRING and "text/plain;charset=utf-8", "public.html" is "text/html" and so on); the
// concealed marker is KDE's "x-kde-passwordManagerHint" with "secret". Types without a MIME
// counterpart keep their identifier as target name. Data larger than one X request is not served.
//
// Thread contract: the pasteboard operations from the main thread only; the handlers, on any
// thread that dispatches the connection, share item_, targets_, owned_ and changeCount_ with them
// under lock_. Without an X server the pasteboard is empty and writes go nowhere.

#include "Base/Mutex.h"
#include "Platform/Linux/X11Connection.h"
#include "Platform/Pasteboard.h"

#include <chrono>
#include <map>
#include <memory>

namespace velmo {

namespace Platform {

class LinuxPasteboard : public Pasteboard {
public:
    explicit LinuxPasteboard(std::shared_ptr<X11Connection> connection,
                             std::chrono::milliseconds answerTimeout = std::chrono::milliseconds(1000));
    ~LinuxPasteboard() override;
    LinuxPasteboard(const LinuxPasteboard&) = delete;
    LinuxPasteboard& operator=(const LinuxPasteboard&) = delete;

    bool connected() const { return serving_ != nullptr; }

    std::int64_t changeCount() override EXCLUDES(lock_);
    std::vector<std::vector<std::string>> itemTypes() override EXCLUDES(lock_);
    std::optional<std::string> data(std::size_t item, const std::string& type) override EXCLUDES(lock_);
    void clearContents() override EXCLUDES(lock_);
    void writeItems(std::vector<PasteboardItemData> items) override EXCLUDES(lock_);

    // The X target names a pasteboard type is offered under, first the preferred one.
    static std::vector<std::string> targetsFor(const std::string& type);
    // The pasteboard type of an X target, nothing for targets that only describe the selection.
    static std::optional<std::string> typeFor(const std::string& target);

private:
    // The handlers of the shared connection's events.
    void answer(const _XEvent& request) EXCLUDES(lock_);
    void lose(const _XEvent& clear) EXCLUDES(lock_);
    void noteOwner(const _XEvent& notice) EXCLUDES(lock_);
    // Another owner's content for one target, over the reading connection.
    std::optional<std::string> convert(const std::string& target);
    // Claims the selection for the item (none after a clear).
    void own(std::optional<PasteboardItemData> item) EXCLUDES(lock_);
    // True when the program owns the selection; notes a loss it had not seen yet.
    bool ownsSelection() EXCLUDES(lock_);

    std::shared_ptr<X11Connection> connection_;
    std::chrono::milliseconds answerTimeout_;
    _XDisplay* serving_ = nullptr; // the shared connection's: owns the selection, answers, is notified
    _XDisplay* reading_ = nullptr; // the pasteboard's own: asks other owners; main thread only
    unsigned long servingWindow_ = 0;
    unsigned long readingWindow_ = 0;
    std::vector<X11Connection::Registration> handlers_;
    std::vector<int> eventTypes_; // the types the handlers take

    Mutex lock_;
    // The written item as it was given, and the data it is served with under each X target.
    std::optional<PasteboardItemData> item_ GUARDED_BY(lock_);
    std::map<std::string, std::string> targets_ GUARDED_BY(lock_);
    bool owned_ GUARDED_BY(lock_) = false;
    std::int64_t changeCount_ GUARDED_BY(lock_) = 0;
};

} // namespace Platform

} // namespace velmo

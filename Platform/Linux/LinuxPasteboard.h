#pragma once

// The general pasteboard over the X11 CLIPBOARD selection. X holds one item: a write keeps the
// first item and owns the selection on a connection of the pasteboard's own, whose events a serving
// thread handles, so other programs are answered whatever the main thread does and the caller never
// waits for the programs that paste. Reading another owner's content goes through the X11 selection
// reader of the CLIPBOARD selection (its own connection, its time-out and size rules). The change count moves
// on each of the program's own changes at once, and on every change of owner by another program:
// the XFixes notices come on the shared connection, and reading the count first takes in every
// notice the server sent until then, and checks the owner (for a server without XFixes). Each notice
// of another owner is told to the change handler, on the thread that dispatches the shared
// connection (the main loop in the program); a server without XFixes tells nothing.
//
// Types: the program's own identifiers become MIME types ("public.utf8-plain-text" is
// UTF8_STRING and "text/plain;charset=utf-8", and STRING when the text fits Latin-1, which is
// also the last target plain text is read under, as Latin-1;
// "public.html" is "text/html" and so on); the concealed marker is KDE's
// "x-kde-passwordManagerHint" with "secret". Types without a MIME counterpart keep their
// identifier as target name. TARGETS, TIMESTAMP and MULTIPLE are answered as ICCCM asks.
//
// Large content goes in parts (ICCCM's INCR) both ways. Served: content above one X request is
// announced with its size and sent a chunk each time the requestor deletes the property, each
// requestor with a transfer of its own; a requestor that goes away or reads nothing for
// `requestorTimeout` loses its transfer, and the others are served meanwhile. Read: each part must
// come within `answerTimeout` of the one before, and content above the reader's size limit (64 MiB)
// is refused whole.
//
// When the pasteboard goes away while it owns the selection, it hands the content to the desktop's
// clipboard manager (SAVE_TARGETS on CLIPBOARD_MANAGER), waiting at most one second for it.
//
// Thread contract: the pasteboard operations from the main thread only; the serving thread shares
// item_, targets_, owned_ and ownedTime_ with them under lock_, and the shared connection's
// dispatching thread shares owned_ and changeCount_. Without an X server the pasteboard is empty
// and writes go nowhere.

#include "Base/Mutex.h"
#include "Platform/Linux/X11Connection.h"
#include "Platform/Linux/X11SelectionReader.h"
#include "Platform/Pasteboard.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>

namespace velmo {

namespace Platform {

class LinuxPasteboard : public Pasteboard {
public:
    explicit LinuxPasteboard(std::shared_ptr<X11Connection> connection,
                             std::chrono::milliseconds answerTimeout = std::chrono::milliseconds(1000),
                             std::chrono::milliseconds requestorTimeout = std::chrono::milliseconds(5000));
    ~LinuxPasteboard() override;
    LinuxPasteboard(const LinuxPasteboard&) = delete;
    LinuxPasteboard& operator=(const LinuxPasteboard&) = delete;

    bool connected() const { return serving_ != nullptr; }

    std::int64_t changeCount() override EXCLUDES(lock_);
    // The owner window's client, as the server's resource extension names it.
    std::optional<std::int32_t> ownerProcessIdentifier() override;
    std::vector<std::vector<std::string>> itemTypes() override EXCLUDES(lock_);
    std::optional<std::string> data(std::size_t item, const std::string& type) override EXCLUDES(lock_);
    void clearContents() override EXCLUDES(lock_);
    void writeItems(std::vector<PasteboardItemData> items) override EXCLUDES(lock_);
    void setOnChange(std::function<void()> onChange) override EXCLUDES(lock_);

    // Transfers in parts to other programs under way.
    std::size_t transfersInProgress() const { return transferCount_; }

    // The X target names a pasteboard type is offered under, first the preferred one.
    static std::vector<std::string> targetsFor(const std::string& type);
    // The pasteboard type of an X target, nothing for targets that only describe the selection.
    static std::optional<std::string> typeFor(const std::string& target);

private:
    using Content = std::shared_ptr<const std::string>;
    // One requestor's transfer in parts: the next chunk goes when it deletes `property`.
    struct Transfer {
        unsigned long requestor;
        unsigned long property;
        unsigned long type;
        Content content;
        std::size_t offset;
        std::chrono::steady_clock::time_point deadline;
    };

    // The serving thread and its event handling.
    void serve();
    void handle(const _XEvent& event) EXCLUDES(lock_);
    void answer(const _XEvent& request) EXCLUDES(lock_);
    // Puts the content of `target` into the requestor's property; false when there is none.
    bool put(unsigned long requestor, unsigned long target, unsigned long property) EXCLUDES(lock_);
    void sendChunk(Transfer& transfer);
    void endTransfers(unsigned long requestor);
    void expireTransfers();
    void wakeServing();
    // Hands the content to the clipboard manager, if there is one and the selection is still ours.
    void handOver() EXCLUDES(lock_);

    // The handler of the shared connection's XFixes notices.
    void noteOwner(const _XEvent& notice) EXCLUDES(lock_);
    // Claims the selection for the item (none after a clear).
    void own(std::optional<PasteboardItemData> item) EXCLUDES(lock_);
    // True when the program owns the selection, whose owner on the server is `owner` (an X window);
    // notes a loss it had not seen yet.
    bool ownsSelection(unsigned long owner) EXCLUDES(lock_);

    std::shared_ptr<X11Connection> connection_;
    std::chrono::milliseconds answerTimeout_;
    std::chrono::milliseconds requestorTimeout_;
    _XDisplay* serving_ = nullptr; // the pasteboard's own: owns the selection and answers, serving thread
    std::unique_ptr<X11SelectionReader> reader_; // asks other owners; main thread only
    unsigned long servingWindow_ = 0;
    unsigned long watchWindow_ = 0; // on the shared connection, for the XFixes notices
    std::size_t wholeLimit_ = 0;    // the most sent in one piece, or one part
    std::vector<X11Connection::Registration> handlers_;
    std::vector<int> eventTypes_; // the types the handlers take

    std::thread servingThread_;
    int wakePipe_[2] = {-1, -1};
    std::atomic<bool> stopping_{false};
    std::vector<Transfer> transfers_; // serving thread only
    std::atomic<std::size_t> transferCount_{0};

    Mutex lock_;
    ConditionVariable handedOver_;
    // The written item as it was given, and the data it is served with under each X target.
    std::optional<PasteboardItemData> item_ GUARDED_BY(lock_);
    std::map<unsigned long, Content> targets_ GUARDED_BY(lock_);
    bool owned_ GUARDED_BY(lock_) = false;
    unsigned long ownedTime_ GUARDED_BY(lock_) = 0;
    bool managerAnswered_ GUARDED_BY(lock_) = false;
    std::int64_t changeCount_ GUARDED_BY(lock_) = 0;
    std::shared_ptr<const std::function<void()>> onChange_ GUARDED_BY(lock_);
};

} // namespace Platform

} // namespace velmo

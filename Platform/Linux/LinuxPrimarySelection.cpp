/*
 * Counts changes of the PRIMARY selection's owner from XFixes notices sent to a small window of
 * its own. A request for the count first runs the pending notices through the handler, so the
 * number is up to date when it is read. Reading the text and finding the owner's process use the
 * connection's display directly and do not depend on the notices.
 */
#include "Platform/Linux/LinuxPrimarySelection.h"

#include "Platform/Linux/X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace velmo {

namespace Platform {

LinuxPrimarySelection::LinuxPrimarySelection(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)) {
    const X11Extension& fixes = connection_->xFixes();
    // display_ stays null here, which the count and the destructor test; text reads test the
    // connection's display and so go on without XFixes.
    if (!connection_->display() || !fixes.present) return;
    display_ = connection_->display();
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    noticeType_ = fixes.eventBase + XFixesSelectionNotify;
    // Registered before the notices are asked for, so the first one already finds its handler.
    notices_ = connection_->onEvent(noticeType_, [this](const XEvent& event) { noteOwner(event); });
    // A destroyed owner window or a closed owner client moves the count too, not just a new owner.
    XFixesSelectSelectionInput(display_, window_, XA_PRIMARY,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    XFlush(display_);
}

LinuxPrimarySelection::~LinuxPrimarySelection() {
    if (!display_) return;
    notices_ = {};
    XDestroyWindow(display_, window_);
    XFlush(display_);
}

void LinuxPrimarySelection::noteOwner(const XEvent& event) {
    const auto& notice = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
    if (notice.window != window_ || notice.selection != XA_PRIMARY) return;
    MutexLock lock(lock_);
    ++changeCount_;
}

std::int64_t LinuxPrimarySelection::changeCount() {
    if (display_) {
        connection_->catchUp();
        connection_->dispatchPending({noticeType_});
    }
    // Locked only after the dispatch, because noteOwner takes the same lock.
    MutexLock lock(lock_);
    return changeCount_;
}

std::optional<std::int32_t> LinuxPrimarySelection::ownerProcessIdentifier() {
    return X11Windows::selectionOwnerProcess(connection_->display(), "PRIMARY");
}

Expected<std::string, SelectionTextFailure> LinuxPrimarySelection::text(std::chrono::milliseconds timeout,
                                                                        std::size_t largest) {
    if (!connection_->display()) return unexpected(SelectionTextFailure::unreadable);
    if (!reader_) reader_ = std::make_unique<X11SelectionReader>(connection_->display(), "PRIMARY");
    // STRING is tried only after UTF8_STRING was refused; when both are refused the loop runs out
    // and the text is unreadable.
    for (const char* target : {"UTF8_STRING", "STRING"}) {
        auto answer = reader_->read(target, timeout, largest);
        if (answer) return X11SelectionReader::text(*answer);
        if (answer.error() == X11SelectionReader::Failure::tooLarge)
            return unexpected(SelectionTextFailure::tooLarge);
        // An owner that does not answer in time does not for the other target either.
        if (answer.error() != X11SelectionReader::Failure::refused) break;
    }
    return unexpected(SelectionTextFailure::unreadable);
}

} // namespace Platform

} // namespace velmo

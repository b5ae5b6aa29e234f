/*
 * Turns the callback-driven transfers of a NetworkSession into calls that block. `fetch` and
 * `stream` both go through `streamWith`, which starts a transfer with a delegate, ties the
 * optional cancellation to it and sleeps until the delegate is told of the end. That end then
 * becomes a head or an error; `fetch` also gathers the body and puts the whole reply together.
 */
#include "Base/HTTPClient.h"

namespace velmo {

// Setting the flag and taking the actions under one lock means that an action is either taken here
// or finds the flag set in `onCancel`, so none is lost and none runs twice. They run after the
// lock is released, so an action may call back into this object.
void HTTPCancellation::cancel() {
    std::map<std::uint64_t, std::function<void()>> actions;
    {
        MutexLock held(lock_);
        if (cancelled_) return;
        cancelled_ = true;
        actions.swap(actions_);
    }
    for (auto& [id, action] : actions)
        action();
}

bool HTTPCancellation::isCancelled() const {
    MutexLock held(lock_);
    return cancelled_;
}

// An action that comes too late for the map runs outside the lock and gets 0. Stored actions count
// from 1, so passing that 0 to `removeAction` erases nothing.
std::uint64_t HTTPCancellation::onCancel(std::function<void()> action) {
    {
        MutexLock held(lock_);
        if (!cancelled_) {
            auto id = nextID_++;
            actions_.emplace(id, std::move(action));
            return id;
        }
    }
    action();
    return 0;
}

void HTTPCancellation::removeAction(std::uint64_t id) {
    MutexLock held(lock_);
    actions_.erase(id);
}

namespace {

// Hands the worker's callbacks to the caller's handlers and wakes the caller at the end.
class BlockingDelegate : public TransferDelegate {
public:
    BlockingDelegate(HTTPClient::HeadHandler onHead, HTTPClient::DataHandler onData)
        : onHead_(std::move(onHead)), onData_(std::move(onData)) {}

    // The head is stored before the handler is asked, so a handler that returns false still leaves
    // it for `waitForEnd`.
    bool didReceiveHead(const TransferHead& head) override {
        {
            MutexLock held(lock_);
            head_ = head;
        }
        return onHead_ ? onHead_(head) : true;
    }
    bool didReceiveData(std::string_view bytes) override { return onData_ ? onData_(bytes) : true; }
    void didComplete(const TransferEnd& end) override {
        MutexLock held(lock_);
        end_ = end;
        changed_.notifyAll();
    }

    std::pair<TransferHead, TransferEnd> waitForEnd() {
        MutexLock held(lock_);
        while (!end_)
            changed_.wait(lock_);
        return {head_, *end_};
    }

private:
    HTTPClient::HeadHandler onHead_;
    HTTPClient::DataHandler onData_;
    Mutex lock_;
    ConditionVariable changed_;
    TransferHead head_ GUARDED_BY(lock_);
    std::optional<TransferEnd> end_ GUARDED_BY(lock_);
};

// Only a whole-body request gets a deadline when `totalTimeout` is absent: with a `timeout` of 60
// s, `fetch` ends 60 s after this call, while `stream` may run on as long as bytes keep coming.
TransferSpec specOf(const HTTPRequest& request, bool wholeBody) {
    TransferSpec spec;
    spec.url = request.url;
    spec.method = request.method;
    spec.headers = request.headers;
    if (request.body) spec.body = std::make_shared<const std::string>(*request.body);
    spec.idleTimeout = request.timeout;
    if (request.totalTimeout)
        spec.deadline = std::chrono::steady_clock::now() + *request.totalTimeout;
    else if (wholeBody)
        spec.deadline = std::chrono::steady_clock::now() + request.timeout;
    spec.acceptCompressed = request.acceptCompressed;
    spec.connectTo = request.connectTo;
    spec.certificateAuthorities = request.certificateAuthorities;
    return spec;
}

} // namespace

HTTPClient::HTTPClient(std::shared_ptr<NetworkSession> session) : session_(std::move(session)) {}

Expected<TransferHead, HTTPError>
HTTPClient::stream(const HTTPRequest& request, HeadHandler onHead, DataHandler onData,
                   const std::shared_ptr<HTTPCancellation>& cancellation) const {
    return streamWith(request, std::move(onHead), std::move(onData), cancellation, false);
}

Expected<TransferHead, HTTPError>
HTTPClient::streamWith(const HTTPRequest& request, HeadHandler onHead, DataHandler onData,
                       const std::shared_ptr<HTTPCancellation>& cancellation, bool wholeBody) const {
    if (cancellation && cancellation->isCancelled())
        return unexpected(HTTPError{HTTPError::Kind::cancelled, {}});
    auto delegate = std::make_shared<BlockingDelegate>(std::move(onHead), std::move(onData));
    auto transfer = session_->start(specOf(request, wholeBody), delegate);
    std::uint64_t action = 0;
    if (cancellation) {
        std::weak_ptr<NetworkSession> session = session_;
        // Registered after the start because it needs the transfer; a cancellation raised in
        // between makes `onCancel` run the action at once. The weak pointer keeps a stored action
        // from holding the session alive.
        action = cancellation->onCancel([session, transfer] {
            if (auto alive = session.lock()) alive->cancel(transfer);
        });
    }
    auto [head, end] = delegate->waitForEnd();
    if (cancellation) cancellation->removeAction(action);
    switch (end.kind) {
    case TransferEnd::Kind::finished:
    case TransferEnd::Kind::refused:
        return head;
    case TransferEnd::Kind::idleTimeout:
    case TransferEnd::Kind::deadline:
        return unexpected(HTTPError{HTTPError::Kind::timeout, end.message});
    case TransferEnd::Kind::cancelled:
        return unexpected(HTTPError{HTTPError::Kind::cancelled, end.message});
    case TransferEnd::Kind::failed:
        break;
    }
    return unexpected(HTTPError{HTTPError::Kind::network, end.message});
}

Expected<HTTPResponse, HTTPError>
HTTPClient::fetch(const HTTPRequest& request, std::size_t maxBodyBytes,
                  const std::shared_ptr<HTTPCancellation>& cancellation) const {
    // Filled on the worker, read here only after the transfer has completed.
    auto body = std::make_shared<std::string>();
    auto tooLarge = std::make_shared<bool>(false);
    auto head = streamWith(
        request, nullptr,
        [body, tooLarge, maxBodyBytes](std::string_view bytes) {
            // The body never grows past the limit, so the subtraction cannot wrap. With a limit of
            // 10 and 8 bytes held, a piece of 2 is appended and a piece of 3 is refused whole.
            if (bytes.size() > maxBodyBytes - body->size()) {
                *tooLarge = true;
                return false;
            }
            body->append(bytes);
            return true;
        },
        cancellation, true);
    if (!head) return unexpected(head.error());
    // A refused transfer still yields a head, so only this flag tells a cut-off body from a whole
    // one.
    if (*tooLarge) return unexpected(HTTPError{HTTPError::Kind::network, "reply body too large"});
    return HTTPResponse{head->status, std::move(head->fields), std::move(*body)};
}

} // namespace velmo

/*
 * Runs one HTTP request hop by hop until it yields an outcome or is cancelled. Task::resume builds
 * the first TransferSpec and startHop gives it to the session, which reports back through
 * didReceiveHead, didReceiveData and didComplete. didReceiveHead may store a redirect or a failure
 * and refuse the rest; didComplete then starts the next hop or settles the request. done_, set
 * under lock_, decides who settles: the first to set it wins, and later callbacks deliver nothing.
 * lock_ is let go before the session or a closure is called.
 */
#include "JS/Engine/NetworkRequest.h"

#include "Base/HTTPEngine.h"
#include "Base/Text.h"
#include "JS/Engine/HTTPStatusText.h"
#include "Locale/L10n.h"

#include <algorithm>
#include <arpa/inet.h>

namespace velmo {

namespace {

// Empty when there is no shared HTTP engine, the text cannot be read or it has no scheme. Scheme
// and host are lower-cased here so that isAllowed and sameOrigin can compare them directly.
std::optional<NetworkURL> parsed(std::string_view base, std::string_view reference) {
    const auto& engine = HTTPEngine::shared();
    if (!engine) return std::nullopt;
    auto parts = engine->readURL(base, reference, true);
    if (!parts || parts->url.empty() || parts->scheme.empty()) return std::nullopt;
    NetworkURL url;
    url.text = std::move(parts->url);
    url.scheme = Text::asciiLowercased(parts->scheme);
    url.host = Text::asciiLowercased(parts->host);
    // "[::1]" becomes "::1", the form inet_pton accepts.
    if (url.host.size() >= 2 && url.host.front() == '[' && url.host.back() == ']')
        url.host = url.host.substr(1, url.host.size() - 2);
    url.port = parts->port.empty() ? 0 : std::strtol(parts->port.c_str(), nullptr, 10);
    return url;
}

// Other 3xx answers, such as 304, reach the script as ordinary responses.
bool isRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isCredentialField(std::string_view name) {
    const std::string lowered = Text::asciiLowercased(name);
    return lowered == "authorization" || lowered == "cookie" || lowered == "proxy-authorization";
}

// These fields describe a body, so they go with it when a redirect turns into a GET.
bool isBodyField(std::string_view name) {
    const std::string lowered = Text::asciiLowercased(name);
    return lowered == "content-type" || lowered == "content-length";
}

std::string timedOutText() {
    return "request timed out";
}

} // namespace

std::optional<NetworkURL> NetworkURL::parse(std::string_view text) {
    return parsed({}, text);
}

std::optional<NetworkURL> NetworkURL::resolve(std::string_view reference) const {
    return parsed(text, reference);
}

bool NetworkRequest::isAllowed(const NetworkURL& url) {
    if (url.scheme == "https") return !url.host.empty();
    if (url.scheme != "http" || url.host.empty()) return false;
    const std::string& host = url.host;
    if (host.find('.') == std::string::npos || host.ends_with(".local") || host.ends_with(".localhost"))
        return true;
    // The host is parsed, not looked up, so no DNS query is made. A dotted IPv4 literal passes,
    // while "example.com" parses as neither family and is refused.
    unsigned char address[16];
    return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// The request must be owned by a shared_ptr, since makeTask and startHop call shared_from_this.
std::shared_ptr<NetworkRequest> NetworkRequest::make(Options options) {
    return std::make_shared<NetworkRequest>(std::move(options));
}

// Starts the first hop when the tracker resumes it; the request does the rest.
class NetworkRequest::Task : public NetworkTask {
public:
    Task(std::shared_ptr<NetworkRequest> request, std::shared_ptr<NetworkSession> session, Spec spec,
         std::chrono::steady_clock::time_point deadline)
        : request_(std::move(request)), session_(std::move(session)), spec_(std::move(spec)),
          deadline_(deadline) {}

    // With a minimumTime of 50 ms, a deadline that passed 2 s ago becomes now plus 50 ms, while
    // one 10 s ahead stays as it is.
    void resume() override {
        TransferSpec first;
        first.url = spec_.url.text;
        first.method = spec_.method;
        first.headers = spec_.headers;
        first.body = spec_.body;
        first.idleTimeout = spec_.idleTimeout;
        // Time spent waiting for a turn counts against the deadline, yet a late start gets a moment.
        first.deadline = std::max(deadline_, std::chrono::steady_clock::now() + minimumTime);
        {
            // Stored before startHop, which does nothing without a session; redirectFrom later
            // compares origins with firstURL_.
            MutexLock guard(request_->lock_);
            request_->session_ = session_;
            request_->firstURL_ = spec_.url;
        }
        request_->startHop(std::move(first), spec_.url);
    }

    // Works before resume as well: done_ is then set, and startHop returns at once.
    void cancel() override { request_->markCancelled(); }

private:
    std::shared_ptr<NetworkRequest> request_;
    std::shared_ptr<NetworkSession> session_;
    Spec spec_;
    std::chrono::steady_clock::time_point deadline_;
};

std::shared_ptr<NetworkTask> NetworkRequest::makeTask(std::shared_ptr<NetworkSession> session, Spec spec,
                                                      std::chrono::steady_clock::time_point deadline) {
    return std::make_shared<Task>(shared_from_this(), std::move(session), std::move(spec), deadline);
}

void NetworkRequest::setSlot(std::uint64_t slot) {
    MutexLock guard(lock_);
    slot_ = slot;
}

void NetworkRequest::startHop(TransferSpec spec, NetworkURL url) {
    std::shared_ptr<NetworkSession> session;
    {
        MutexLock guard(lock_);
        if (done_) return;
        session = session_.lock();
        if (!session) return;
        // Copied before `spec` is moved into the session, because redirectFrom derives the next
        // hop from it.
        current_ = spec;
        currentURL_ = std::move(url);
        buffer_.clear();
        response_.reset();
        // Zero tells markCancelled that there is no transfer to cancel yet.
        transfer_ = 0;
    }
    const std::uint64_t transfer = session->start(std::move(spec), shared_from_this());
    bool cancelled = false;
    {
        MutexLock guard(lock_);
        transfer_ = transfer;
        // Closes the gap while transfer_ was 0: a cancel in that time set done_ but had nothing to
        // stop, so it is done here. A cancel that comes after the number is stored stops the
        // transfer itself.
        cancelled = done_ || failure_.has_value();
    }
    // Cancelled or failed while it started: the transfer ends at once and reports that.
    if (cancelled) session->cancel(transfer);
}

// Delivers no outcome and does not release the slot; didComplete does the latter when the transfer
// ends.
void NetworkRequest::markCancelled() {
    std::shared_ptr<NetworkSession> session;
    std::uint64_t transfer = 0;
    {
        MutexLock guard(lock_);
        done_ = true;
        session = session_.lock();
        transfer = transfer_;
    }
    if (session && transfer) session->cancel(transfer);
}

void NetworkRequest::failTooLarge() {
    std::uint64_t slot = 0;
    {
        MutexLock guard(lock_);
        if (done_) return;
        // Claims the outcome: a cancel that came earlier has already won, and didComplete will
        // find the request settled.
        done_ = true;
        buffer_.clear();
        buffer_.shrink_to_fit();
        slot = slot_;
    }
    // The transfer is stopped by the caller's refusal.
    completeWithError(L10n::f("error.net.responseTooLargeBytes", {std::int64_t{options_.maxBody}}), false);
    // The outcome goes out before the release here, but after it in didComplete, so `complete`
    // cannot count on either order. didComplete releases the same slot again when the refused
    // transfer ends, so `release` has to accept a repeat.
    if (options_.release) options_.release(slot);
}

bool NetworkRequest::didReceiveHead(const TransferHead& head) {
    {
        MutexLock guard(lock_);
        if (done_ || failure_) return false;
        if (isRedirectStatus(head.status)) {
            std::optional<std::string> location;
            // Without a break, the last of several Location fields counts. A redirect status with
            // none is treated as an ordinary response.
            for (const auto& [name, value] : head.fields)
                if (Text::asciiLowercased(name) == "location") location = value;
            if (location) {
                auto next = redirectFrom(head, *location);
                if (auto* redirect = std::get_if<Redirect>(&next)) {
                    // The redirect's own body is not wanted: the next hop starts when this one ends.
                    redirect_ = std::move(*redirect);
                    return false;
                }
                // Kept for didComplete to deliver, so no closure is called under lock_.
                failure_ = std::get<Failure>(std::move(next));
                return false;
            }
        }
        // A body of exactly maxBody passes. One with no announced length passes too and is
        // measured by didReceiveData as it arrives.
        if (!head.contentLength || *head.contentLength <= options_.maxBody) {
            response_ = head;
            // An announced length is trusted only up to the cap, so growing the buffer stays cheap.
            if (head.contentLength) buffer_.reserve(static_cast<std::size_t>(*head.contentLength));
            return true;
        }
    }
    // Outside the block because failTooLarge takes lock_ itself.
    failTooLarge();
    return false;
}

std::variant<NetworkRequest::Redirect, NetworkRequest::Failure>
NetworkRequest::redirectFrom(const TransferHead& head, const std::string& location) {
    // hops_ counts the redirects already followed: the sixteenth sees 15 and goes ahead, the
    // seventeenth sees 16 and fails.
    if (hops_ >= maxRedirects) return Failure{L10n::t("error.net.tooManyRedirects")};
    // A relative Location is read against the hop that sent it, not against the first URL.
    auto url = currentURL_ ? currentURL_->resolve(location) : std::nullopt;
    if (!url || !isAllowed(*url)) return Failure{L10n::t("error.net.redirectBlocked")};
    // Copying the last hop carries its absolute deadline along, so redirects gain no extra time,
    // and fields removed earlier stay removed.
    TransferSpec next = *current_;
    next.url = url->text;
    // A form answered with "see other", or a POST moved as browsers do, is fetched again with GET.
    const bool toGet = (head.status == 303 && next.method != "HEAD") ||
                       ((head.status == 301 || head.status == 302) && next.method == "POST");
    // A 303 answer to a PUT becomes a GET without a body; a 307 or 308, or a 301 answer to a PUT,
    // repeats method and body.
    if (toGet) {
        next.method = "GET";
        next.body.reset();
        std::erase_if(next.headers, [](const auto& field) { return isBodyField(field.first); });
    }
    // Credentials stay with the origin they were given for: the same scheme, host and port as the
    // first request. Once dropped they stay dropped for the rest of the chain.
    if (!firstURL_ || !url->sameOrigin(*firstURL_))
        std::erase_if(next.headers, [](const auto& field) { return isCredentialField(field.first); });
    return Redirect{std::move(next), std::move(*url)};
}

// With a cap of 10 and 8 bytes held, a chunk of 2 is appended; a chunk of 3 would make 11 and
// fails the whole request, so no shortened body is delivered.
bool NetworkRequest::didReceiveData(std::string_view bytes) {
    {
        MutexLock guard(lock_);
        if (done_ || failure_) return false;
        // Refused before it is appended, so the buffer never holds more than the cap.
        if (buffer_.size() + bytes.size() <= static_cast<std::uint64_t>(options_.maxBody)) {
            buffer_.append(bytes);
            return true;
        }
    }
    failTooLarge();
    return false;
}

void NetworkRequest::didComplete(const TransferEnd& end) {
    std::optional<Redirect> redirect;
    bool wasDone = false;
    std::optional<Failure> failure;
    std::optional<TransferHead> response;
    std::string buffer;
    std::uint64_t slot = 0;
    std::string url;
    {
        MutexLock guard(lock_);
        transfer_ = 0;
        // A cancel that arrives after the redirect was stored leads to the other branch, so no
        // further hop starts.
        if (redirect_ && !done_ && !failure_) {
            redirect = std::move(redirect_);
            // Moving from an optional leaves it engaged; without the reset the next hop's end
            // would follow this redirect again.
            redirect_.reset();
            ++hops_;
        } else {
            // Read before done_ is overwritten, to tell a request already cancelled or failed from
            // one that still owes an outcome.
            wasDone = done_;
            done_ = true;
            failure = std::move(failure_);
            response = std::move(response_);
            buffer = std::move(buffer_);
            buffer_.clear();
            slot = slot_;
            // The last hop's URL, so the script sees where the redirects led.
            if (currentURL_) url = currentURL_->text;
        }
    }
    if (redirect) {
        // Returning before the release keeps the slot across hops.
        startHop(std::move(redirect->next), std::move(redirect->url));
        return;
    }
    // Done for cancelled requests too, as markCancelled leaves it to this call.
    if (options_.release) options_.release(slot);
    if (wasDone) return;
    // Comes before the switch: the stored message says why the request was refused, which the
    // transfer's end does not.
    if (failure) {
        completeWithError(std::move(failure->message), false);
        return;
    }
    switch (end.kind) {
    case TransferEnd::Kind::finished:
        if (response)
            options_.complete(success(*response, url, std::move(buffer)));
        else
            completeWithError(L10n::t("error.net.generic"), false);
        return;
    case TransferEnd::Kind::idleTimeout:
    case TransferEnd::Kind::deadline:
        completeWithError(timedOutText(), true);
        return;
    case TransferEnd::Kind::failed:
        completeWithError(end.message, false);
        return;
    // No stored failure explains this end, so the script gets the general message.
    case TransferEnd::Kind::cancelled:
    case TransferEnd::Kind::refused:
        completeWithError(L10n::t("error.net.generic"), false);
        return;
    }
}

void NetworkRequest::completeWithError(std::string message, bool timedOut) {
    NetworkOutcome outcome;
    outcome.meta["error"] = JSONValue(std::move(message));
    outcome.meta["timeout"] = JSONValue(timedOut);
    if (options_.complete) options_.complete(std::move(outcome));
}

NetworkOutcome NetworkRequest::success(const TransferHead& head, const std::string& url,
                                       std::string bytes) const {
    NetworkOutcome outcome;
    outcome.meta["status"] = JSONValue(static_cast<double>(head.status));
    outcome.meta["statusText"] = JSONValue(std::string(HTTPStatusText::phrase(head.status)));
    outcome.meta["url"] = JSONValue(url);
    JSONValue::Object headers;
    // Of two fields whose names differ only in case, the later one wins.
    for (const auto& [name, value] : head.fields)
        headers[Text::asciiLowercased(name)] = JSONValue(Text::repairUTF8(value));
    outcome.meta["headers"] = JSONValue(std::move(headers));
    // Text alone from well-formed bytes is the bytes themselves.
    if (options_.wantText && !options_.wantBody && Text::isValidUTF8(bytes)) {
        outcome.text = std::move(bytes);
        return outcome;
    }
    // Made before `bytes` is moved into the body; in the other order the text would be read from a
    // moved-from string. The body keeps the raw bytes, even ill-formed ones.
    if (options_.wantText) outcome.text = Text::repairUTF8(bytes);
    if (options_.wantBody) outcome.body = std::move(bytes);
    return outcome;
}

} // namespace velmo

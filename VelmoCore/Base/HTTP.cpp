#include "Base/HTTP.h"

#include "Base/Mutex.h"
#include "Base/Queue.h"
#include "Base/Text.h"

#include <algorithm>
#include <charconv>
#include <curl/curl.h>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

namespace velmo {

using SteadyClock = std::chrono::steady_clock;

// One running transfer with its libcurl handle; worker thread only.
struct SessionTransfer {
    std::uint64_t id = 0;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    curl_slist* connectTo = nullptr;
    std::shared_ptr<const std::string> body;
    std::shared_ptr<TransferDelegate> delegate;
    std::chrono::nanoseconds idleTimeout{0};
    SteadyClock::time_point deadline;
    SteadyClock::time_point lastActivity;
    curl_off_t lastUploaded = 0;
    // The head being read and whether the delegate has had it.
    TransferHead head;
    std::size_t headBytes = 0;
    bool headDelivered = false;
    // The delegate or a bound on the head stopped the transfer.
    bool refused = false;

    ~SessionTransfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headerList) curl_slist_free_all(headerList);
        if (connectTo) curl_slist_free_all(connectTo);
    }
};

namespace {

void initialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string_view trimmedBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

std::optional<std::int64_t> announcedLength(const TransferHead& head) {
    for (const auto& [name, value] : head.fields) {
        if (Text::asciiLowercased(name) != "content-length") continue;
        std::int64_t length = 0;
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
        if (error == std::errc() && end == value.data() + value.size() && length >= 0) return length;
    }
    return std::nullopt;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<SessionTransfer*>(user);
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    transfer->lastActivity = SteadyClock::now();
    if (line.rfind("HTTP/", 0) == 0) {
        // A new head begins (after an interim 1xx one).
        transfer->head = TransferHead();
        transfer->headBytes = 0;
        return length;
    }
    transfer->headBytes += length;
    if (transfer->headBytes > NetworkSession::maxHeadBytes) {
        transfer->refused = true;
        return 0;
    }
    if (trimmedBlanks(line).empty()) {
        long status = 0;
        curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200 || transfer->headDelivered) return length;
        transfer->head.status = status;
        transfer->head.contentLength = announcedLength(transfer->head);
        transfer->headDelivered = true;
        if (!transfer->delegate->didReceiveHead(transfer->head)) {
            transfer->refused = true;
            return 0;
        }
        return length;
    }
    if ((line.front() == ' ' || line.front() == '\t') && !transfer->head.fields.empty()) {
        // A folded line continues the previous field.
        auto& value = transfer->head.fields.back().second;
        value += ' ';
        value += trimmedBlanks(line);
        return length;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return length;
    if (transfer->head.fields.size() >= NetworkSession::maxHeadFields) {
        transfer->refused = true;
        return 0;
    }
    transfer->head.fields.emplace_back(std::string(trimmedBlanks(line.substr(0, colon))),
                                       std::string(trimmedBlanks(line.substr(colon + 1))));
    return length;
}

size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<SessionTransfer*>(user);
    const std::size_t length = size * count;
    transfer->lastActivity = SteadyClock::now();
    if (!transfer->delegate->didReceiveData(std::string_view(data, length))) {
        transfer->refused = true;
        return 0;
    }
    return length;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto* transfer = static_cast<SessionTransfer*>(user);
    if (uploaded != transfer->lastUploaded) {
        transfer->lastUploaded = uploaded;
        transfer->lastActivity = SteadyClock::now();
    }
    return 0;
}

} // namespace

// Thread contract: `start`, `cancel` and `stop` from any thread; everything else on the worker
// thread. lock_ guards what the two sides share.
class NetworkSession::Worker {
public:
    Worker() {
        initialiseCurl();
        multi_ = curl_multi_init();
        curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, maxConnectionsPerHost);
    }
    ~Worker() { curl_multi_cleanup(multi_); }

    std::uint64_t start(TransferSpec spec, std::shared_ptr<TransferDelegate> delegate) EXCLUDES(lock_);
    void cancel(std::uint64_t transfer) EXCLUDES(lock_);
    void stop() EXCLUDES(lock_);
    void run() EXCLUDES(lock_);

    // Signalled once the worker thread has left `run`.
    Semaphore finished;
    std::thread::id thread;

private:
    struct Command {
        std::uint64_t id = 0;
        std::optional<TransferSpec> spec; // none: cancel
        std::shared_ptr<TransferDelegate> delegate;
    };

    void wake() { curl_multi_wakeup(multi_); }
    void begin(Command command);
    void end(std::uint64_t id, TransferEnd how);
    void finishDone();
    void enforceLimits();
    int waitMilliseconds();

    CURLM* multi_ = nullptr;
    std::map<std::uint64_t, std::unique_ptr<SessionTransfer>> transfers_;

    Mutex lock_;
    std::uint64_t nextID_ GUARDED_BY(lock_) = 0;
    std::vector<Command> commands_ GUARDED_BY(lock_);
    bool stopping_ GUARDED_BY(lock_) = false;
};

NetworkSession::NetworkSession() = default;

NetworkSession::~NetworkSession() {
    if (!worker_) return;
    worker_->stop();
    if (std::this_thread::get_id() != worker_->thread) worker_->finished.wait();
}

const std::shared_ptr<NetworkSession::Worker>& NetworkSession::worker() {
    std::call_once(workerMade_, [this] {
        worker_ = std::make_shared<Worker>();
        // The thread owns the worker too, so a session ended on the worker thread leaves it intact.
        std::thread thread([worker = worker_] {
            worker->run();
            worker->finished.signal();
        });
        worker_->thread = thread.get_id();
        thread.detach();
    });
    return worker_;
}

std::shared_ptr<NetworkSession> NetworkSession::shared() {
    // Kept for the life of the process: hosts of every extension share its connections.
    static const auto session = std::make_shared<NetworkSession>();
    return session;
}

std::uint64_t NetworkSession::start(TransferSpec spec, std::shared_ptr<TransferDelegate> delegate) {
    return worker()->start(std::move(spec), std::move(delegate));
}

void NetworkSession::cancel(std::uint64_t transfer) {
    worker()->cancel(transfer);
}

void NetworkSession::Worker::stop() {
    {
        MutexLock guard(lock_);
        stopping_ = true;
    }
    wake();
}

std::uint64_t NetworkSession::Worker::start(TransferSpec spec, std::shared_ptr<TransferDelegate> delegate) {
    std::uint64_t id = 0;
    {
        MutexLock guard(lock_);
        id = ++nextID_;
        commands_.push_back({id, std::move(spec), std::move(delegate)});
    }
    wake();
    return id;
}

void NetworkSession::Worker::cancel(std::uint64_t transfer) {
    {
        MutexLock guard(lock_);
        commands_.push_back({transfer, std::nullopt, nullptr});
    }
    wake();
}

void NetworkSession::Worker::run() {
    CURLM* multi = multi_;
    for (;;) {
        std::vector<Command> commands;
        {
            MutexLock guard(lock_);
            if (stopping_) break;
            commands.swap(commands_);
        }
        for (auto& command : commands) {
            if (command.spec)
                begin(std::move(command));
            else
                end(command.id, {TransferEnd::Kind::cancelled, {}});
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        finishDone();
        enforceLimits();
        curl_multi_poll(multi, nullptr, 0, waitMilliseconds(), nullptr);
    }
    // Transfers never started are dropped with their commands; the running ones end here.
    while (!transfers_.empty())
        end(transfers_.begin()->first, {TransferEnd::Kind::cancelled, {}});
}

void NetworkSession::Worker::begin(Command command) {
    auto transfer = std::make_unique<SessionTransfer>();
    TransferSpec& spec = *command.spec;
    transfer->id = command.id;
    transfer->delegate = std::move(command.delegate);
    transfer->body = spec.body;
    transfer->idleTimeout = spec.idleTimeout;
    transfer->deadline = spec.deadline;
    transfer->lastActivity = SteadyClock::now();
    transfer->easy = curl_easy_init();
    CURL* easy = transfer->easy;
    if (!easy) {
        auto delegate = transfer->delegate;
        delegate->didComplete({TransferEnd::Kind::failed, curl_easy_strerror(CURLE_OUT_OF_MEMORY)});
        return;
    }
    curl_easy_setopt(easy, CURLOPT_URL, spec.url.c_str());

    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Every encoding libcurl can decode is offered unless the caller wants the bytes as sent; the
    // body reaches the delegate decoded.
    if (spec.acceptCompressed) curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    if (!spec.connectTo.empty()) {
        for (const auto& rule : spec.connectTo)
            transfer->connectTo = curl_slist_append(transfer->connectTo, rule.c_str());
        curl_easy_setopt(easy, CURLOPT_CONNECT_TO, transfer->connectTo);
    }
    if (spec.certificateAuthorities)
        curl_easy_setopt(easy, CURLOPT_CAINFO, spec.certificateAuthorities->c_str());
    curl_easy_setopt(easy, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

    if (spec.method == "GET" && !spec.body) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (spec.method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        if (spec.body) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(spec.body->size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, spec.body->data());
        }
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, spec.method.c_str());
    }
    // A body goes at once, without waiting for the server to ask for it.
    transfer->headerList = curl_slist_append(transfer->headerList, "Expect:");
    if (!spec.sendsDefaultAccept) transfer->headerList = curl_slist_append(transfer->headerList, "Accept:");
    if (spec.freshConnection) {
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    }
    for (const auto& [name, value] : spec.headers) {
        // libcurl sends "Name;" as a field with an empty value ("Name:" would remove the field).
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        transfer->headerList = curl_slist_append(transfer->headerList, line.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headerList);

    curl_multi_add_handle(multi_, easy);
    transfers_.emplace(transfer->id, std::move(transfer));
}

void NetworkSession::Worker::end(std::uint64_t id, TransferEnd how) {
    auto found = transfers_.find(id);
    if (found == transfers_.end()) return;
    std::unique_ptr<SessionTransfer> transfer = std::move(found->second);
    transfers_.erase(found);
    curl_multi_remove_handle(multi_, transfer->easy);
    auto delegate = std::move(transfer->delegate);
    transfer.reset();
    delegate->didComplete(how);
}

void NetworkSession::Worker::finishDone() {
    CURLM* multi = multi_;
    int left = 0;
    std::vector<std::pair<std::uint64_t, TransferEnd>> ended;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        SessionTransfer* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&transfer));
        if (!transfer) continue;
        const CURLcode code = message->data.result;
        if (code == CURLE_OK)
            ended.emplace_back(transfer->id, TransferEnd{TransferEnd::Kind::finished, {}});
        else if (transfer->refused)
            ended.emplace_back(transfer->id, TransferEnd{TransferEnd::Kind::refused, {}});
        else
            ended.emplace_back(transfer->id,
                               TransferEnd{TransferEnd::Kind::failed, curl_easy_strerror(code)});
    }
    for (auto& [id, how] : ended)
        end(id, std::move(how));
}

void NetworkSession::Worker::enforceLimits() {
    const auto now = SteadyClock::now();
    std::vector<std::pair<std::uint64_t, TransferEnd::Kind>> late;
    for (const auto& [id, transfer] : transfers_) {
        if (now >= transfer->deadline)
            late.emplace_back(id, TransferEnd::Kind::deadline);
        else if (now - transfer->lastActivity >= transfer->idleTimeout)
            late.emplace_back(id, TransferEnd::Kind::idleTimeout);
    }
    for (const auto& [id, kind] : late)
        end(id, {kind, {}});
}

int NetworkSession::Worker::waitMilliseconds() {
    long curlWait = -1;
    curl_multi_timeout(multi_, &curlWait);
    // Idle, the thread sleeps until a command wakes it: nothing runs while no transfer does.
    if (curlWait < 0 && transfers_.empty()) return std::numeric_limits<int>::max();
    auto wait = std::chrono::milliseconds(curlWait < 0 ? 1000 : curlWait);
    const auto now = SteadyClock::now();
    for (const auto& [id, transfer] : transfers_) {
        const auto next = std::min(transfer->deadline, transfer->lastActivity + transfer->idleTimeout);
        const auto until = std::chrono::ceil<std::chrono::milliseconds>(next - now);
        wait = std::min(wait, std::max(until, std::chrono::milliseconds(0)));
    }
    return static_cast<int>(std::min<std::int64_t>(wait.count(), 1000));
}

} // namespace velmo

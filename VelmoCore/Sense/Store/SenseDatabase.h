#pragma once

// One SQLite connection with the serial queue that runs every statement on it and the cache of its
// prepared statements. The file is opened on the queue ahead of everything else, in SQLite's
// serialised mode, with write-ahead logging; `prepare` then sets up its schema. A file that cannot
// be opened, that SQLite opens read-only, or whose schema cannot be set up leaves the database
// closed: statements are then empty and transactions do not begin.
//
// Thread rule: `sync`, `async` and `isOpen` from any thread (`sync` and `isOpen` never from work
// running on the queue); everything else only from work running on the queue.

#include "Base/Queue.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace velmo {

class SenseDatabase {
public:
    using Bind = std::variant<std::int64_t, double, std::string, std::monostate>;
    class Statement;

    // Returns at once: the file is opened on the queue, then `prepare` runs there; false from it
    // closes the database again.
    SenseDatabase(std::filesystem::path url, int busyTimeoutMs, std::function<bool(SenseDatabase&)> prepare);
    // Runs every queued piece of work, then closes the connection.
    ~SenseDatabase();
    SenseDatabase(const SenseDatabase&) = delete;
    SenseDatabase& operator=(const SenseDatabase&) = delete;

    const std::filesystem::path& url() const { return url_; }

    // Runs `work` on the queue and waits for its result.
    template <typename Work> auto sync(Work work) -> decltype(work()) {
        using Result = decltype(work());
        std::promise<Result> promise;
        std::future<Result> future = promise.get_future();
        queue_->async([&] {
            if constexpr (std::is_void_v<Result>) {
                work();
                promise.set_value();
            } else {
                promise.set_value(work());
            }
        });
        return future.get();
    }
    // Queues `work` and returns at once.
    void async(std::function<void()> work) { queue_->async(std::move(work)); }
    bool isOpen();

    // --- On the queue ---------------------------------------------------------------------------
    // The open connection, or null.
    sqlite3* handle() const { return db_; }
    void exec(const char* sql);
    // The cached statement for `sql` with `binds` bound from the first parameter on; empty when
    // the database is closed or the text does not compile.
    Statement statement(std::string_view sql, const std::vector<Bind>& binds = {});
    // Runs `work` inside BEGIN IMMEDIATE … COMMIT; false when the transaction could not begin.
    bool transaction(const std::function<void()>& work);

private:
    void open(const std::function<bool(SenseDatabase&)>& prepare);
    void close();

    const std::filesystem::path url_;
    const int busyTimeoutMs_;
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> cache_; // prepared statements, by SQL text
    std::unique_ptr<SerialQueue> queue_;                   // last: destroyed first, running what is queued
};

} // namespace velmo

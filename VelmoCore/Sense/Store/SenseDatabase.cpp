#include "Sense/Store/SenseDatabase.h"

#include "Sense/Store/SenseStoreStatement.h"

#include <sqlite3.h>
#include <system_error>

namespace velmo {

SenseDatabase::SenseDatabase(std::filesystem::path url, int busyTimeoutMs,
                             std::function<bool(SenseDatabase&)> prepare)
    : url_(std::move(url)), busyTimeoutMs_(busyTimeoutMs), queue_(std::make_unique<SerialQueue>()) {
    // Opening (and setting up the schema of) the file waits on the disk: the caller goes on at
    // once, and every operation runs after it on the same queue.
    queue_->async([this, prepare = std::move(prepare)] { open(prepare); });
}

SenseDatabase::~SenseDatabase() {
    queue_.reset();
    close();
}

void SenseDatabase::open(const std::function<bool(SenseDatabase&)>& prepare) {
    std::error_code error;
    if (url_.has_parent_path()) {
        std::filesystem::create_directories(url_.parent_path(), error);
        if (error) return;
    }
    sqlite3* handle = nullptr;
    int result = sqlite3_open_v2(url_.c_str(), &handle,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    // A file the user may not write is opened read-only by SQLite; the store treats it as closed.
    if (result != SQLITE_OK || sqlite3_db_readonly(handle, "main") == 1) {
        sqlite3_close_v2(handle);
        return;
    }
    db_ = handle;
    sqlite3_busy_timeout(db_, busyTimeoutMs_);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    if (!prepare(*this)) close();
}

void SenseDatabase::close() {
    for (auto& [sql, statement] : cache_)
        sqlite3_finalize(statement);
    cache_.clear();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool SenseDatabase::isOpen() {
    return sync([this] { return db_ != nullptr; });
}

void SenseDatabase::exec(const char* sql) {
    if (db_) sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
}

SenseDatabase::Statement SenseDatabase::statement(std::string_view sql, const std::vector<Bind>& binds) {
    if (!db_) return Statement();
    std::string key(sql);
    sqlite3_stmt* prepared = nullptr;
    if (auto found = cache_.find(key); found != cache_.end()) {
        prepared = found->second;
    } else {
        if (sqlite3_prepare_v2(db_, key.c_str(), static_cast<int>(key.size()), &prepared, nullptr) !=
                SQLITE_OK ||
            !prepared) {
            sqlite3_finalize(prepared);
            return Statement();
        }
        cache_.emplace(std::move(key), prepared);
    }
    int index = 1;
    for (const Bind& bind : binds) {
        if (auto* integer = std::get_if<std::int64_t>(&bind))
            sqlite3_bind_int64(prepared, index, *integer);
        else if (auto* real = std::get_if<double>(&bind))
            sqlite3_bind_double(prepared, index, *real);
        else if (auto* text = std::get_if<std::string>(&bind))
            sqlite3_bind_text(prepared, index, text->data(), static_cast<int>(text->size()),
                              SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(prepared, index);
        ++index;
    }
    return Statement(prepared);
}

bool SenseDatabase::transaction(const std::function<void()>& work) {
    if (!db_ || sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    work();
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return true;
}

} // namespace velmo

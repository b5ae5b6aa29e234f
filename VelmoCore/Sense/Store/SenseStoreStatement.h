#pragma once

// The case database's statements, shared by the files that implement the database and the store's
// tables; nothing else includes it. A statement is reset and its bindings cleared when it goes out of scope,
// so no statement stays active past its operation.

#include "Base/JSON.h"
#include "Sense/Store/SenseDatabase.h"

#include <optional>
#include <sqlite3.h>
#include <string>
#include <utility>

namespace velmo {

class SenseDatabase::Statement {
public:
    explicit Statement(sqlite3_stmt* statement = nullptr) : statement_(statement) {}
    ~Statement() {
        if (statement_) {
            sqlite3_reset(statement_);
            sqlite3_clear_bindings(statement_);
        }
    }
    Statement(Statement&& other) noexcept : statement_(std::exchange(other.statement_, nullptr)) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    explicit operator bool() const { return statement_ != nullptr; }
    // SQLITE_ROW, SQLITE_DONE or an error; SQLITE_MISUSE without a statement.
    int step() { return statement_ ? sqlite3_step(statement_) : SQLITE_MISUSE; }
    bool isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
    double real(int column) const { return sqlite3_column_double(statement_, column); }
    std::optional<std::string> text(int column) const {
        const unsigned char* bytes = sqlite3_column_text(statement_, column);
        if (!bytes) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(bytes),
                           static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
    }
    std::string textOr(int column, std::string fallback) const {
        return text(column).value_or(std::move(fallback));
    }

private:
    sqlite3_stmt* statement_;
};

// A text parameter, or NULL.
inline SenseDatabase::Bind bindOptional(const std::optional<std::string>& text) {
    if (text) return *text;
    return std::monostate{};
}

// Compact JSON with sorted keys and plain slashes, the form of every JSON text the store writes.
inline std::string storeJSON(const JSONValue& value) {
    return JSON::write(value, {.pretty = false, .sortedKeys = true, .escapeSlashes = false});
}

} // namespace velmo

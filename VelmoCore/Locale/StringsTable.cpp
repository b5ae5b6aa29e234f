/*
 * Parses the text of a .strings table into a map from key to value. The bytes are first brought to
 * UTF-8, then a Reader walks over them with one position that only moves forward. Its main loop
 * skips blanks and comments and reads an entry; when that fails, it drops the text up to the next
 * ";" or line break and carries on, so a malformed entry does not cost the ones already read.
 */
#include "Locale/StringsTable.h"

#include "Base/Text.h"

#include <optional>

namespace velmo {

namespace {

// The table as UTF-8: a UTF-16 byte-order mark selects UTF-16, a UTF-8 one is dropped.
std::string decoded(std::string_view bytes) {
    // A plain char may be signed, and 0xFF would then compare as -1.
    auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 &&
        ((byteAt(0) == 0xFF && byteAt(1) == 0xFE) || (byteAt(0) == 0xFE && byteAt(1) == 0xFF))) {
        bool little = byteAt(0) == 0xFF;
        std::u16string units;
        units.reserve(bytes.size() / 2);
        // Starts behind the byte-order mark; the bound leaves out an odd last byte.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            unsigned first = byteAt(i), second = byteAt(i + 1);
            // The bytes 41 00 give 0x0041 in little-endian order, and 00 41 gives the same in
            // big-endian order.
            units.push_back(static_cast<char16_t>(little ? (second << 8) | first : (first << 8) | second));
        }
        return Text::fromUTF16(units);
    }
    if (bytes.size() >= 3 && byteAt(0) == 0xEF && byteAt(1) == 0xBB && byteAt(2) == 0xBF)
        bytes.remove_prefix(3);
    return Text::repairUTF8(bytes);
}

// The characters a text without quotes may hold. A slash is among them, but comments are skipped
// before a text starts, so "//" opens a comment there while a//b reads as one word.
bool isWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_$+/:.-").find(c) != std::string_view::npos;
}

// The -1 for any other character is what ends a \U escape in readQuoted.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    StringsTable::Entries entries() {
        StringsTable::Entries result;
        while (skipSpaceAndComments()) {
            // readEntry can fail without moving, for instance on a stray "=". recover() then takes
            // at least one character, so the loop is sure to end.
            if (!readEntry(result)) recover();
        }
        return result;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;

    bool atEnd() const { return at_ >= text_.size(); }

    // Moves past blanks, line breaks and comments; false at the end of the text.
    bool skipSpaceAndComments() {
        while (!atEnd()) {
            char c = text_[at_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++at_;
            } else if (text_.substr(at_, 2) == "//") {
                auto end = text_.find('\n', at_);
                at_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else if (text_.substr(at_, 2) == "/*") {
                auto end = text_.find("*/", at_ + 2);
                at_ = end == std::string_view::npos ? text_.size() : end + 2;
            } else {
                return true;
            }
        }
        return false;
    }

    // Skips the rest of a malformed entry.
    void recover() {
        while (!atEnd()) {
            char c = text_[at_++];
            if (c == ';' || c == '\n') return;
        }
    }

    bool readEntry(StringsTable::Entries& result) {
        auto key = readString();
        if (!key) return false;
        if (!skipSpaceAndComments()) return false;
        // A key without a value stands for itself: "Cancel"; stores Cancel under Cancel.
        if (text_[at_] == ';') {
            ++at_;
            result[*key] = *key;
            return true;
        }
        if (text_[at_] != '=') return false;
        ++at_;
        if (!skipSpaceAndComments()) return false;
        auto value = readString();
        if (!value) return false;
        // A missing ";" still keeps the entry: the next one starts with its own key.
        if (skipSpaceAndComments() && text_[at_] == ';') ++at_;
        // Assignment through the index makes the last of several equal keys win.
        result[*key] = std::move(*value);
        return true;
    }

    std::optional<std::string> readString() {
        if (atEnd()) return std::nullopt;
        if (text_[at_] == '"') return readQuoted();
        std::size_t start = at_;
        while (!atEnd() && isWordCharacter(text_[at_]))
            ++at_;
        // Nothing means that no text starts here; a quoted empty text is a valid, empty result
        // instead.
        if (at_ == start) return std::nullopt;
        return std::string(text_.substr(start, at_ - start));
    }

    // A quoted text with its escapes; nothing when the closing quote is missing.
    std::optional<std::string> readQuoted() {
        ++at_;
        std::string result;
        std::u16string pending; // UTF-16 units of \U escapes, joined into pairs before use
        // Has to run before anything else is added to the result, or the escaped characters would
        // land behind text that follows them. Units are gathered because one character may need
        // two: \UD83D\UDE00 is the single code point U+1F600.
        auto flush = [&] {
            if (!pending.empty()) result += Text::fromUTF16(pending);
            pending.clear();
        };
        while (!atEnd()) {
            char c = text_[at_++];
            if (c == '"') {
                flush();
                return result;
            }
            if (c != '\\') {
                flush();
                // Copies byte by byte, line breaks included. This cannot split a UTF-8 character,
                // since the bytes of a multi-byte one never equal a quote or a backslash.
                result += c;
                continue;
            }
            if (atEnd()) break;
            char escape = text_[at_++];
            if (escape == 'U' || escape == 'u') {
                unsigned unit = 0;
                int digits = 0;
                while (digits < 4 && !atEnd() && hexValue(text_[at_]) >= 0) {
                    unit = unit * 16 + static_cast<unsigned>(hexValue(text_[at_++]));
                    ++digits;
                }
                if (digits == 0) {
                    // Without a digit the escape yields just its own letter.
                    flush();
                    result += escape;
                } else {
                    pending.push_back(static_cast<char16_t>(unit));
                }
                continue;
            }
            flush();
            if (escape >= '0' && escape <= '7') {
                unsigned code = static_cast<unsigned>(escape - '0');
                // Up to three octal digits, the first already taken: \101 goes 1, 8, 65 and gives
                // "A". The largest, \777, is 511, hence a code point rather than a byte.
                for (int digits = 1; digits < 3 && !atEnd() && text_[at_] >= '0' && text_[at_] <= '7';
                     ++digits) {
                    code = code * 8 + static_cast<unsigned>(text_[at_++] - '0');
                }
                result += Text::fromCodePoint(code);
                continue;
            }
            switch (escape) {
            case 'n':
                result += '\n';
                break;
            case 't':
                result += '\t';
                break;
            case 'r':
                result += '\r';
                break;
            case 'a':
                result += '\a';
                break;
            case 'b':
                result += '\b';
                break;
            case 'f':
                result += '\f';
                break;
            case 'v':
                result += '\v';
                break;
            default:
                result += escape;
                break; // \" \\ \' and any other character stand for themselves
            }
        }
        // By now the position is at the end of the text, so a missing closing quote ends the table
        // there; entries read earlier stay.
        return std::nullopt;
    }
};

} // namespace

namespace StringsTable {

Entries parse(std::string_view bytes) {
    // The Reader keeps only a view, so the decoded text needs a variable that outlives it.
    std::string text = decoded(bytes);
    return Reader(text).entries();
}

} // namespace StringsTable

} // namespace velmo

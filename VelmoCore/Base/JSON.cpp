/*
 * Turns JSON text into a JSONValue and a JSONValue back into text. For reading, `read` refuses raw
 * NUL bytes, then lets nlohmann's event parser drive a `Builder`, which keeps the open containers
 * on a stack of its own and attaches each one to its parent when it closes. The first failure is
 * recorded in the builder, stops the parse and becomes the `ReadError`. For writing, `write` runs
 * a `Writer` that walks the value recursively and appends to one string, with the nesting depth
 * passed along for the indent.
 */
#include "Base/JSON.h"

#include "Base/Numbers.h"
#include "Base/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace velmo {

namespace JSON {

namespace {

// The exact value of a JSON number written with a fraction or an exponent ("2.50e1") when that
// value is a whole number within the 64-bit range; decided on the digits, never on a double.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
    // Works on a digit string and a power of ten. "2.50e1" gives digits "250" and exponent 1 - 2 =
    // -1; dropping the trailing zero leaves "25" and exponent 0, so the result is 25.
    const bool negative = text.starts_with('-');
    if (negative) text.remove_prefix(1);
    const auto exponentAt = text.find_first_of("eE");
    long long exponent = 0;
    if (exponentAt != std::string_view::npos) {
        std::string_view digits = text.substr(exponentAt + 1);
        const bool down = digits.starts_with('-');
        if (down || digits.starts_with('+')) digits.remove_prefix(1);
        for (const char c : digits) {
            if (!Text::isASCIIDigit(c)) return std::nullopt;
            // Far past any 64-bit integer either way; stop counting before it overflows.
            if (exponent < 100'000) exponent = exponent * 10 + (c - '0');
        }
        if (down) exponent = -exponent;
        text = text.substr(0, exponentAt);
    }
    std::string digits;
    if (const auto point = text.find('.'); point != std::string_view::npos) {
        digits = std::string(text.substr(0, point)) + std::string(text.substr(point + 1));
        exponent -= static_cast<long long>(text.size() - point - 1);
    } else {
        digits = std::string(text);
    }
    // Trailing zeros move into the exponent, so that a negative exponent afterwards means a real
    // fraction: "2.0" becomes "2" with exponent 0, while "2.5" stays "25" with exponent -1. A zero
    // loses all its digits here, which the next test recognises.
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    const auto first = digits.find_first_not_of('0');
    // Negative zero stays a double, keeping its sign.
    if (first == std::string::npos) return negative ? std::nullopt : std::optional<std::int64_t>(0);
    digits.erase(0, first);
    // The largest 64-bit integer has 19 digits. Checking the length first also keeps the append
    // below short: "1e99999" is refused here instead of growing a string of that many zeros. A
    // 19-digit number can still be out of range, which is left to the decimal parser.
    if (exponent < 0 || static_cast<long long>(digits.size()) + exponent > 19) return std::nullopt;
    digits.append(static_cast<std::size_t>(exponent), '0');
    return Numbers::parseDecimalInt64(negative ? "-" + digits : digits);
}

// Whether `number` is exactly `integer` (2^63 and beyond are no 64-bit integer).
bool holdsExactly(double number, std::int64_t integer) {
    // The range test must come before the cast, which is undefined for a double outside the 64-bit
    // range. The upper bound is exclusive because 9223372036854775807 itself rounds to the double
    // 2^63; the answer for it is false, and the writer then prints its digits.
    return number >= -9223372036854775808.0 && number < 9223372036854775808.0 &&
           static_cast<std::int64_t>(number) == integer;
}

// Builds JSONValue straight from nlohmann's event parser, which is itself iterative: with the
// depth bound below no input can exhaust the stack, neither while reading nor when the value is
// destroyed.
class Builder {
public:
    using json = nlohmann::json;

    bool null() { return add(JSONValue()); }
    bool boolean(bool flag) { return add(JSONValue(flag)); }
    // Whole numbers within the 64-bit range keep their exact value next to the nearest double.
    bool number_integer(json::number_integer_t number) {
        return add(JSONValue(static_cast<long long>(number)));
    }
    bool number_unsigned(json::number_unsigned_t number) {
        // Above 2^63 - 1 the value fits no signed integer, so only the nearest double is kept.
        if (number <= static_cast<json::number_unsigned_t>(std::numeric_limits<std::int64_t>::max()))
            return add(JSONValue(static_cast<long long>(number)));
        return add(JSONValue(static_cast<double>(number)));
    }
    bool number_float(json::number_float_t number, const json::string_t& text) {
        if (auto whole = wholeNumber(text)) return add(JSONValue(static_cast<long long>(*whole)));
        return add(JSONValue(number));
    }
    // nlohmann hands over its string buffer as a mutable reference, so the text can be moved out
    // without a copy.
    bool string(json::string_t& text) { return add(JSONValue(std::move(text))); }
    bool binary(json::binary_t&) { return fail("binary values are not JSON"); }
    bool start_object(std::size_t) { return open(JSONValue(JSONValue::Object{})); }
    // The name waits in the frame of its object until the value is complete. In {"a":{"b":1}} the
    // outer frame holds "a" while the inner frame, with a key of its own, collects "b".
    bool key(json::string_t& name) {
        frames_.back().key = std::move(name);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(JSONValue(JSONValue::Array{})); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        return fail(error.what());
    }

    std::optional<std::string> error;
    JSONValue root;

private:
    struct Frame {
        JSONValue container;
        std::string key;
    };

    bool fail(std::string description) {
        // The first description wins. The false return travels back through the event method and
        // makes nlohmann stop parsing.
        if (!error) error = std::move(description);
        return false;
    }

    bool open(JSONValue container) {
        // Tested before the push, so 512 open containers are accepted and the 513th is refused.
        if (frames_.size() >= static_cast<std::size_t>(maxDepth)) {
            return fail("JSON nested deeper than " + std::to_string(maxDepth) + " levels");
        }
        frames_.push_back(Frame{std::move(container), {}});
        return true;
    }

    bool close() {
        // The container is moved out before its frame is destroyed, and the pop must precede
        // `add`, which then finds the parent on top. For "[[1]]" the inner array is appended to
        // the outer one, and the outer one, closing on an empty stack, becomes the root.
        JSONValue done = std::move(frames_.back().container);
        frames_.pop_back();
        return add(std::move(done));
    }

    bool add(JSONValue value) {
        if (frames_.empty()) {
            root = std::move(value);
            return true;
        }
        Frame& top = frames_.back();
        // Frames are opened only with an array or an object, so whatever is not an array has an
        // object payload.
        if (auto* array = top.container.arrayPayload()) {
            array->push_back(std::move(value));
        } else {
            // A repeated member name keeps the last value, as the platform's reader does.
            (*top.container.objectPayload())[top.key] = std::move(value);
        }
        return true;
    }

    // The open containers, innermost last. A parent does not contain an open child yet, so no
    // frame points into another and the vector may reallocate freely.
    std::vector<Frame> frames_;
};

class Writer {
public:
    explicit Writer(const WriteOptions& options) : options_(options) {}

    void value(const JSONValue& value, int depth) {
        switch (value.kind()) {
        case JSONValue::Kind::null:
            out += "null";
            break;
        case JSONValue::Kind::boolean:
            out += *value.boolPayload() ? "true" : "false";
            break;
        case JSONValue::Kind::number:
            // A whole number that no double holds (past 2^53) keeps all its digits; every other
            // number prints from its double, as before.
            if (const auto* integer = value.integerPayload();
                integer && !holdsExactly(*value.numberPayload(), *integer))
                out += std::to_string(*integer);
            else
                number(*value.numberPayload());
            break;
        case JSONValue::Kind::string:
            string(*value.stringPayload());
            break;
        case JSONValue::Kind::array:
            array(*value.arrayPayload(), depth);
            break;
        case JSONValue::Kind::object:
            object(*value.objectPayload(), depth);
            break;
        }
    }

    std::string out;

private:
    void number(double number) {
        if (!std::isfinite(number)) {
            out += "null";
        } else if (auto integral = Numbers::integralText(number)) {
            out += *integral;
        } else {
            out += Numbers::shortestText(number);
        }
    }

    // Used for member names as well as values, so both get the same escapes and the same repair.
    void string(const std::string& text) {
        // Valid text is escaped in place; only ill-formed text pays for a repaired copy.
        if (Text::isASCII(text) || Text::isValidUTF8(text)) {
            escaped(text);
        } else {
            escaped(Text::repairUTF8(text));
        }
    }

    static bool needsEscape(unsigned char byte, bool escapeSlashes) {
        return byte < 0x20 || byte == '"' || byte == '\\' || (byte == '/' && escapeSlashes);
    }

    void escaped(std::string_view text) {
        static constexpr char hex[] = "0123456789abcdef";
        out += '"';
        std::size_t plainStart = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Unsigned, because a signed char would make the bytes of non-ASCII characters
            // negative and thus less than 0x20; they are copied as they are.
            auto byte = static_cast<unsigned char>(text[i]);
            if (!needsEscape(byte, options_.escapeSlashes)) continue;
            // Runs of characters that need nothing are copied whole.
            out.append(text, plainStart, i - plainStart);
            // The next plain run starts after the escaped byte. For a"b the quote at index 1 first
            // flushes "a", then writes its escape, and the append after the loop adds "b".
            plainStart = i + 1;
            switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '/':
                out += "\\/";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                out += "\\u00";
                out += hex[byte >> 4];
                out += hex[byte & 0xF];
            }
        }
        out.append(text, plainStart, text.size() - plainStart);
        out += '"';
    }

    void newline(int depth) {
        out += '\n';
        out.append(static_cast<std::size_t>(depth) * 2, ' ');
    }

    void array(const JSONValue::Array& elements, int depth) {
        if (elements.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const auto& element : elements) {
            if (!first) out += ',';
            first = false;
            if (options_.pretty) newline(depth + 1);
            value(element, depth + 1);
        }
        // The closing bracket lines up with the line that opened the array, one level left of the
        // elements. At depth 0, [1] prints as "[", then "1" indented by two spaces, then "]" at
        // the margin.
        if (options_.pretty) newline(depth);
        out += ']';
    }

    void object(const JSONValue::Object& members, int depth) {
        if (members.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (const auto* member : ordered(members)) {
            if (!first) out += ',';
            first = false;
            if (options_.pretty) newline(depth + 1);
            string(member->first);
            out += options_.pretty ? " : " : ":";
            value(member->second, depth + 1);
        }
        if (options_.pretty) newline(depth);
        out += '}';
    }

    using Member = JSONValue::Object::value_type;

    // The map is in byte order, which for UTF-8 is code-point order: that is already ascending
    // text order unless a name changes under NFC. Only names outside ASCII are normalised.
    std::vector<const Member*> ordered(const JSONValue::Object& members) const {
        // Pointers into the map, so no member is copied; they are valid only while `members` is
        // alive and unchanged.
        std::vector<const Member*> result;
        result.reserve(members.size());
        bool needsNormalising = false;
        for (const auto& member : members) {
            result.push_back(&member);
            // Without `sortedKeys` the flag stays false and the names come out in the map's byte
            // order.
            if (!needsNormalising && options_.sortedKeys) {
                needsNormalising = !Text::isASCII(member.first);
            }
        }
        if (!needsNormalising) return result;
        // Each name is normalised once here rather than in every comparison. An "e" followed by a
        // combining acute accent sorts before "f" by its bytes, but its composed form starts with
        // 0xC3 and moves behind "z". The original spelling is still what gets written.
        std::vector<std::pair<std::string, const Member*>> keyed;
        keyed.reserve(result.size());
        for (const auto* member : result)
            keyed.emplace_back(Text::nfc(member->first), member);
        // Stable, so canonically equivalent names stay in byte order.
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < keyed.size(); ++i)
            result[i] = keyed[i].second;
        return result;
    }

    // Held by reference, so the options must outlive the writer; in `write` they are the caller's
    // argument, which does.
    const WriteOptions& options_;
};

} // namespace

std::optional<ReadError> unreadableText(std::string_view text) {
    if (auto nul = text.find('\0'); nul != std::string_view::npos) {
        return ReadError{"NUL byte at offset " + std::to_string(nul)};
    }
    return std::nullopt;
}

Expected<JSONValue, ReadError> read(std::string_view text) {
    if (auto problem = unreadableText(text)) return unexpected(std::move(*problem));
    Builder builder;
    bool accepted = false;
    // Exceptions thrown while parsing or building are turned into a `ReadError`, so callers have
    // one way of failing to handle.
    try {
        // By default nlohmann also demands the end of the input after the value, so "[1] 2" is an
        // error, as is empty text.
        accepted = nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &builder);
    } catch (const std::exception& exception) {
        return unexpected(ReadError{exception.what()});
    }
    if (!accepted) return unexpected(ReadError{builder.error.value_or("invalid JSON")});
    // Reached only after the whole text was accepted, so a partly built value is never returned.
    return std::move(builder.root);
}

std::string write(const JSONValue& value, const WriteOptions& options) {
    Writer writer(options);
    writer.value(value, 0);
    // A member of a local is not moved implicitly on return; without the move the whole text would
    // be copied.
    return std::move(writer.out);
}

} // namespace JSON

} // namespace velmo

#include "Extension/ConfigJSONReader.h"

#include "Base/JSON.h"
#include "Base/Text.h"
#include "Extension/ConfigBounds.h"

#include <cstdint>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace velmo {

namespace ConfigJSONReader {

namespace {

// nlohmann's SAX interface builds the generic tree directly, with the nesting bounded so that a
// deeply nested document is refused instead of exhausting the stack when the tree is converted.
class JSONBuilder : public nlohmann::json_sax<nlohmann::json> {
public:
    bool null() override { return add(AnyValue::null()); }
    bool boolean(bool value) override { return add(AnyValue::flag(value)); }
    bool number_integer(number_integer_t value) override { return add(AnyValue::integer(value)); }
    bool number_unsigned(number_unsigned_t value) override {
        // Integers beyond the signed 64-bit range are kept as the nearest double.
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return add(AnyValue::floating(static_cast<double>(value)));
        }
        return add(AnyValue::integer(static_cast<std::int64_t>(value)));
    }
    bool number_float(number_float_t value, const string_t&) override {
        return add(AnyValue::floating(value));
    }
    bool string(string_t& value) override { return add(AnyValue::text(std::move(value))); }
    bool binary(binary_t&) override { return add(AnyValue::null()); } // not produced by JSON text
    bool start_object(std::size_t) override { return open(AnyValue::map({})); }
    bool key(string_t& value) override {
        stack_.back().pendingKey = std::move(value);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(AnyValue::list({})); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& error) override {
        failure = error.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 2: ..." -> from "parse error".
        if (!failure.empty() && failure.front() == '[') {
            auto end = failure.find("] ");
            if (end != std::string::npos) failure.erase(0, end + 2);
        }
        return false;
    }

    AnyValue root;
    std::string failure;

private:
    struct Frame {
        AnyValue container;
        std::string pendingKey;
    };

    bool add(AnyValue value) {
        if (stack_.empty()) {
            root = std::move(value);
        } else if (AnyValue::List* list = stack_.back().container.listPayload()) {
            list->push_back(std::move(value));
        } else {
            stack_.back().container.mapPayload()->push_back(
                {AnyValue::text(std::move(stack_.back().pendingKey)), std::move(value)});
        }
        return true;
    }
    bool open(AnyValue container) {
        if (stack_.size() >= ConfigParser::maxNestingDepth) {
            failure = ConfigBounds::tooDeep("the document");
            return false;
        }
        stack_.push_back({std::move(container), {}});
        return true;
    }
    bool close() {
        AnyValue container = std::move(stack_.back().container);
        stack_.pop_back();
        return add(std::move(container));
    }

    std::vector<Frame> stack_;
};

} // namespace

Expected<AnyValue, std::string> read(std::string_view bytes) {
    // nlohmann would stop at a NUL byte and take what came before it for the whole text.
    if (auto problem = JSON::unreadableText(bytes)) return unexpected(std::move(problem->description));
    JSONBuilder builder;
    bool accepted = false;
    try {
        accepted = nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &builder);
    } catch (const std::exception& error) {
        builder.failure = error.what();
    }
    if (!accepted) {
        if (builder.failure.empty()) builder.failure = "unreadable JSON";
        // The reader quotes the bytes it stopped at, which need not be UTF-8.
        return unexpected(Text::repairUTF8(builder.failure));
    }
    return std::move(builder.root);
}

} // namespace ConfigJSONReader

} // namespace velmo

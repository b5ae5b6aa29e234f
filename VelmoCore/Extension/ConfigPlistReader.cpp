#include "Extension/ConfigPlistReader.h"

#include "Base/Numbers.h"
#include "Base/Text.h"
#include "Base/Time.h"
#include "Extension/ConfigBounds.h"
#include "Extension/ConfigOtherValues.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <plist/plist.h>
#include <vector>

namespace velmo {

namespace ConfigPlistReader {

namespace {

using ConfigParser::maxNestingDepth;

// libplist reads XML and binary property lists. Before it runs, the bytes are checked for what
// it does not bound itself: nesting (it frees trees recursively), and in binary lists objects
// that several containers share, which it copies out once per reference, so a few hundred bytes
// can name a tree of billions of nodes.

std::string plistUnreadable() {
    return "the data is not a readable XML or binary property list";
}

constexpr std::string_view subject = "the property list";

std::string plistTooDeep() {
    return ConfigBounds::tooDeep(subject);
}

// The nesting of <array> and <dict> elements of an XML property list, without reading the rest.
bool xmlNestingWithinBounds(std::string_view xml) {
    std::size_t depth = 0;
    std::size_t i = 0;
    auto skipPast = [&](std::string_view terminator) {
        std::size_t end = xml.find(terminator, i);
        i = end == std::string_view::npos ? xml.size() : end + terminator.size();
    };
    auto isName = [&](std::size_t at, std::string_view name) {
        if (xml.compare(at, name.size(), name) != 0) return false;
        std::size_t after = at + name.size();
        return after >= xml.size() || xml[after] == '>' || xml[after] == '/' || xml[after] == ' ' ||
               xml[after] == '\t' || xml[after] == '\n' || xml[after] == '\r';
    };
    while (i < xml.size()) {
        std::size_t open = xml.find('<', i);
        if (open == std::string_view::npos) break;
        i = open;
        if (xml.compare(i, 4, "<!--") == 0) {
            i += 4;
            skipPast("-->");
        } else if (xml.compare(i, 9, "<![CDATA[") == 0) {
            i += 9;
            skipPast("]]>");
        } else if (xml.compare(i, 2, "<?") == 0 || xml.compare(i, 2, "<!") == 0) {
            i += 2;
            skipPast(">");
        } else if (xml.compare(i, 2, "</") == 0) {
            if ((isName(i + 2, "array") || isName(i + 2, "dict")) && depth > 0) --depth;
            i += 2;
            skipPast(">");
        } else {
            bool container = isName(i + 1, "array") || isName(i + 1, "dict");
            i += 1;
            std::size_t close = xml.find('>', i);
            if (close == std::string_view::npos) break;
            bool selfClosing = xml[close - 1] == '/';
            i = close + 1;
            if (container && !selfClosing && ++depth > maxNestingDepth) return false;
        }
    }
    return true;
}

// The structure of a binary property list: for every container reachable from the top object,
// the nodes and text bytes it expands to once shared references are copied out, and its
// nesting. Refuses cycles, unreadable structure, nesting beyond `maxNestingDepth` and expansion
// beyond `maxExpandedNodes` or beyond `maxExpandedTextBytes` more than the list's own size; the
// contents of the objects are left to libplist.
std::optional<std::string> binaryPlistProblem(std::string_view data) {
    constexpr std::size_t trailerSize = 32;
    auto readBE = [&](std::size_t at, std::size_t width) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i)
            value = value << 8 | static_cast<unsigned char>(data[at + i]);
        return value;
    };
    if (data.size() < 8 + trailerSize) return plistUnreadable();
    const std::size_t trailer = data.size() - trailerSize;
    const std::size_t offsetSize = static_cast<unsigned char>(data[trailer + 6]);
    const std::size_t refSize = static_cast<unsigned char>(data[trailer + 7]);
    const std::uint64_t objectCount = readBE(trailer + 8, 8);
    const std::uint64_t topObject = readBE(trailer + 16, 8);
    const std::uint64_t offsetTable = readBE(trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8) return plistUnreadable();
    if (objectCount == 0 || topObject >= objectCount || offsetTable < 8 || offsetTable > trailer) {
        return plistUnreadable();
    }
    if (objectCount > (trailer - offsetTable) / offsetSize) return plistUnreadable();

    struct Object {
        bool isContainer = false;
        std::size_t refs = 0;    // where a container's references start
        std::uint64_t count = 0; // how many references it holds
        std::uint64_t keys = 0;  // how many of them are a dictionary's keys (the first ones)
        std::uint64_t bytes = 0; // text or data bytes of a scalar, as UTF-8 at most
        bool holdsNUL = false;   // a text with a U+0000 character
    };
    // Reads the marker (and the length that may follow it) of object `index`.
    auto objectAt = [&](std::uint64_t index) -> std::optional<Object> {
        std::uint64_t offset = readBE(offsetTable + index * offsetSize, offsetSize);
        if (offset < 8 || offset >= offsetTable) return std::nullopt;
        unsigned char marker = static_cast<unsigned char>(data[offset]);
        unsigned type = marker >> 4;
        // 0x4 data, 0x5 ASCII text, 0x6 UTF-16 text, 0x7 UTF-8 text; 0xA array, 0xB ordered
        // set, 0xC set, 0xD dictionary (keys, then values). Other types have no length.
        bool container = type == 0xA || type == 0xB || type == 0xC || type == 0xD;
        bool sized = type == 0x4 || type == 0x5 || type == 0x6 || type == 0x7;
        if (!container && !sized) return Object{false, 0, 0, 0, 8, false};
        std::uint64_t count = marker & 0x0F;
        std::size_t at = offset + 1;
        if (count == 0x0F) {
            if (at >= offsetTable) return std::nullopt;
            unsigned char lengthMarker = static_cast<unsigned char>(data[at]);
            std::size_t width = std::size_t{1} << (lengthMarker & 0x0F);
            if ((lengthMarker >> 4) != 0x1 || width > 8 || at + 1 + width > offsetTable) return std::nullopt;
            count = readBE(at + 1, width);
            at += 1 + width;
        }
        if (sized) {
            // UTF-16 units become at most three UTF-8 bytes each; the bytes must be present.
            std::uint64_t unit = type == 0x6 ? 2 : 1;
            if (count > (offsetTable - at) / unit) return std::nullopt;
            bool holdsNUL = false;
            if (type == 0x5 || type == 0x7) {
                holdsNUL = data.substr(at, count).find('\0') != std::string_view::npos;
            } else if (type == 0x6) {
                for (std::uint64_t unit16 = 0; unit16 < count && !holdsNUL; ++unit16)
                    holdsNUL = readBE(at + 2 * unit16, 2) == 0;
            }
            return Object{false, 0, 0, 0, count * (type == 0x6 ? 3 : 1), holdsNUL};
        }
        std::uint64_t keys = 0;
        if (type == 0xD) {
            if (count > std::numeric_limits<std::uint64_t>::max() / 2) return std::nullopt;
            keys = count;
            count *= 2;
        }
        if (count > (offsetTable - at) / refSize) return std::nullopt;
        return Object{true, at, count, keys, 0, false};
    };

    const ConfigBounds::ExpansionLimit limit(data.size());
    enum class State : unsigned char { unvisited, open, done };
    std::vector<State> states(objectCount, State::unvisited);
    std::vector<ConfigBounds::Expansion> sizes(objectCount, ConfigBounds::Expansion{1, 0});
    std::vector<std::uint32_t> heights(objectCount, 0);
    struct Frame {
        std::uint64_t index;
        Object object;
        std::uint64_t next = 0;
        ConfigBounds::Expansion size{1, 0};
        std::uint32_t height = 1;
    };
    std::vector<Frame> stack;
    auto addToParent = [&](ConfigBounds::Expansion childSize, std::uint32_t childHeight) {
        Frame& parent = stack.back();
        parent.size = limit.sum(parent.size, childSize);
        parent.height = std::max(parent.height, childHeight + 1);
    };
    // Opens a container's frame, or settles a scalar at once.
    auto visit = [&](std::uint64_t index) -> std::optional<std::string> {
        auto object = objectAt(index);
        if (!object) return plistUnreadable();
        if (!object->isContainer) {
            states[index] = State::done;
            sizes[index].bytes = object->bytes;
            return std::nullopt;
        }
        if (stack.size() >= maxNestingDepth) return plistTooDeep();
        states[index] = State::open;
        stack.push_back({index, *object});
        return std::nullopt;
    };
    if (auto problem = visit(topObject)) return problem;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.object.count) {
            std::uint64_t child = readBE(frame.object.refs + frame.next * refSize, refSize);
            ++frame.next;
            if (child >= objectCount) return plistUnreadable();
            if (frame.next <= frame.object.keys) {
                // libplist reads keys as C texts and stops the program on a key with U+0000 in it.
                auto key = objectAt(child);
                if (!key || key->holdsNUL)
                    return std::string("a key of the property list holds a U+0000 character");
            }
            if (states[child] == State::open) return std::string("the property list refers to itself");
            if (states[child] == State::unvisited) {
                if (auto problem = visit(child)) return problem;
                if (states[child] == State::open) continue; // added to its parent when it closes
            }
            addToParent(sizes[child], heights[child]);
            continue;
        }
        Frame finished = frame;
        stack.pop_back();
        states[finished.index] = State::done;
        sizes[finished.index] = finished.size;
        heights[finished.index] = finished.height;
        if (auto problem = limit.problem(finished.size, subject)) return problem;
        if (!stack.empty()) addToParent(finished.size, finished.height);
    }
    return std::nullopt;
}

std::string plistText(const char* text, std::size_t length) {
    // libplist passes XML text through unchecked; texts are UTF-8 everywhere else.
    return Text::repairUTF8(std::string_view(text ? text : "", text ? length : 0));
}

AnyValue plistInteger(plist_t node) {
    std::uint64_t raw = 0;
    plist_get_uint_val(node, &raw);
    if (raw <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return AnyValue::integer(static_cast<std::int64_t>(raw));
    }
    // The same 64 bits hold both a negative integer and an unsigned one beyond the signed range;
    // only libplist's own writer tells which, so ask it for this node's text. An unsigned value
    // beyond the signed range is kept as the nearest double.
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    std::string text = xml ? std::string(xml, length) : std::string();
    if (xml) plist_to_xml_free(xml);
    if (text.find("<integer>-") != std::string::npos)
        return AnyValue::integer(static_cast<std::int64_t>(raw));
    return AnyValue::floating(static_cast<double>(raw));
}

bool convertPlist(plist_t node, std::size_t depth, AnyValue& out) {
    if (depth > maxNestingDepth) return false;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        out = AnyValue::flag(flag != 0);
        return true;
    }
    case PLIST_UINT:
        out = plistInteger(node);
        return true;
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        out = AnyValue::floating(value);
        return true;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        std::uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        out = AnyValue::text(plistText(text, length));
        return true;
    }
    case PLIST_ARRAY: {
        AnyValue::List elements;
        std::uint32_t count = plist_array_get_size(node);
        elements.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            AnyValue element;
            if (!convertPlist(plist_array_get_item(node, i), depth + 1, element)) return false;
            elements.push_back(std::move(element));
        }
        out = AnyValue::list(std::move(elements));
        return true;
    }
    case PLIST_DICT: {
        AnyValue::Map entries;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        bool ok = true;
        while (iterator) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iterator, &key, &value);
            if (!value) {
                std::free(key);
                break;
            }
            AnyValue converted;
            ok = convertPlist(value, depth + 1, converted);
            if (ok)
                entries.push_back(
                    {AnyValue::text(plistText(key, key ? std::strlen(key) : 0)), std::move(converted)});
            std::free(key);
            if (!ok) break;
        }
        std::free(iterator);
        out = AnyValue::map(std::move(entries));
        return ok;
    }
    case PLIST_DATE: {
        // Whole seconds since the platform's reference date; the fraction does not print.
        std::int32_t seconds = 0, microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        out = ConfigOtherValues::date(std::chrono::floor<std::chrono::seconds>(
            Time::fromSecondsSinceReferenceDate(static_cast<double>(seconds))));
        return true;
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        plist_get_data_ptr(node, &length);
        out = ConfigOtherValues::data(length);
        return true;
    }
    case PLIST_UID: {
        std::uint64_t uid = 0;
        plist_get_uid_val(node, &uid);
        out = AnyValue::other("UID(" + Numbers::decimalText(uid) + ")");
        return true;
    }
    case PLIST_NONE:
        out = AnyValue::null();
        return true;
    }
    out = AnyValue::null();
    return true;
}

} // namespace

Expected<AnyValue, std::string> read(std::string_view bytes) {
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) return unexpected(plistUnreadable());
    auto length = static_cast<std::uint32_t>(bytes.size());
    if (plist_is_binary(bytes.data(), length)) {
        if (auto problem = binaryPlistProblem(bytes)) return unexpected(std::move(*problem));
    } else if (!xmlNestingWithinBounds(bytes)) {
        return unexpected(plistTooDeep());
    }
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), length, &root);
    if (!root) return unexpected(plistUnreadable());
    AnyValue tree;
    bool converted = convertPlist(root, 0, tree);
    plist_free(root);
    if (!converted) return unexpected(plistTooDeep());
    return tree;
}

} // namespace ConfigPlistReader

} // namespace velmo

#include "Extension/AnyValue.h"

#include "Base/Numbers.h"

namespace velmo {

namespace {

// Texts inside containers are quoted but not escaped: a printed map can be the key of another
// map, and escaping at every level of such keys would double their length per level.
void appendQuoted(std::string& out, const std::string& text) {
    out += '"';
    out += text;
    out += '"';
}

} // namespace

std::string AnyValue::description() const {
    std::string out;
    print(out, false);
    return out;
}

void AnyValue::print(std::string& out, bool nested) const {
    switch (kind()) {
    case Kind::text:
        if (nested) {
            appendQuoted(out, *textPayload());
        } else {
            out += *textPayload();
        }
        break;
    case Kind::integer:
        out += Numbers::decimalText(*integerPayload());
        break;
    case Kind::floating:
        out += Numbers::shortestText(*floatingPayload());
        break;
    case Kind::flag:
        out += *flagPayload() ? "true" : "false";
        break;
    case Kind::list: {
        out += '[';
        bool first = true;
        for (const AnyValue& element : *listPayload()) {
            if (!first) out += ", ";
            first = false;
            element.print(out, true);
        }
        out += ']';
        break;
    }
    case Kind::map: {
        out += '{';
        bool first = true;
        for (const Entry& entry : *mapPayload()) {
            if (!first) out += ", ";
            first = false;
            entry.key.print(out, true);
            out += ": ";
            entry.value.print(out, true);
        }
        out += '}';
        break;
    }
    case Kind::null:
        out += "null";
        break;
    case Kind::other:
        out += *otherPayload();
        break;
    }
}

} // namespace velmo

#pragma once

// An icon text parsed: what to draw (a symbol name, text, a file of the package, an Iconify icon,
// inline SVG or a data URL) and how to draw it (shape, flags, rotation, scale, offsets). Icon texts
// come from extension configurations, store entries and the program's own buttons; parsing never
// fails, it only gives no icon when nothing is left to draw. Drawing is the icon view's job.
//
// Thread contract: a plain value; every function is pure and safe from any thread.

#include <optional>
#include <string>
#include <string_view>

namespace velmo {

struct IconSpec {
    // What to draw. `value` is the payload of every case; an Iconify icon keeps its set there and
    // its icon name in `name` (empty for the other cases).
    struct Base {
        enum class Kind { symbol, text, file, iconify, svg, data };
        Kind kind = Kind::text;
        std::string value;
        std::string name;

        static Base symbol(std::string name) { return {Kind::symbol, std::move(name), {}}; }
        static Base text(std::string text) { return {Kind::text, std::move(text), {}}; }
        // A path relative to the package folder.
        static Base file(std::string path) { return {Kind::file, std::move(path), {}}; }
        static Base iconify(std::string set, std::string name) {
            return {Kind::iconify, std::move(set), std::move(name)};
        }
        static Base svg(std::string source) { return {Kind::svg, std::move(source), {}}; }
        // The whole "data:" URL, prefix included.
        static Base data(std::string url) { return {Kind::data, std::move(url), {}}; }

        friend bool operator==(const Base&, const Base&) = default;
    };

    Base base;
    bool square = false;
    bool circle = false;
    bool search = false;
    bool strike = false;
    bool filled = false;
    bool monospaced = false;
    bool flipX = false;
    bool flipY = false;
    std::optional<bool> preserveColor;
    bool preserveAspect = false;
    double rotate = 0;
    double scale = 100;
    double moveX = 0;
    double moveY = 0;

    explicit IconSpec(Base base) : base(std::move(base)) {}

    // A system symbol with every modifier at its default (the program's own buttons and rows).
    static IconSpec symbol(std::string name) { return IconSpec(Base::symbol(std::move(name))); }

    // Leading modifier words ("square", "rotate=90", ...) and then the base text; nothing when no
    // base text is left.
    static std::optional<IconSpec> parse(std::string_view text);

    // The same spec without the shapes a tile draws itself (square, circle, filled).
    IconSpec forTile() const;

    // Text that holds an emoji presented as such, or a regional indicator (flags).
    bool isEmoji() const;

    // The remote address of an Iconify icon; nothing unless set and name are non-empty and made
    // of lower-case ASCII letters, digits and "-" (which also keeps them usable as file names).
    static std::optional<std::string> iconifyURL(std::string_view set, std::string_view name);

    // The bytes of a "data:" URL: strict Base64 when the header ends in ";base64", else the
    // percent-decoded text; nothing when the URL or its payload is malformed.
    static std::optional<std::string> dataURLPayload(std::string_view text);

    friend bool operator==(const IconSpec&, const IconSpec&) = default;
};

} // namespace velmo

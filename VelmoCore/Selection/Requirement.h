#pragma once

// What an action needs of the selection before it may appear on the bar. Extensions write
// requirements as words ("text", "urls", "!paste", "option-mode=fast"); built-in actions also use
// cases that have no written form (misspelled, word, fileRefs).

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

class SelectionContext;

class Requirement {
public:
    // `not_` negates another requirement (`not` is reserved in C++).
    enum class Kind {
        option,
        not_,
        text,
        copy,
        cut,
        paste,
        url,
        isurl,
        urls,
        email,
        emails,
        path,
        html,
        formatting,
        misspelled,
        word,
        fileRefs,
    };

    static Requirement option(std::string id, std::string value);
    static Requirement not_(Requirement inner);
    static Requirement text() { return Requirement(Kind::text); }
    static Requirement copy() { return Requirement(Kind::copy); }
    static Requirement cut() { return Requirement(Kind::cut); }
    static Requirement paste() { return Requirement(Kind::paste); }
    static Requirement url() { return Requirement(Kind::url); }
    static Requirement isurl() { return Requirement(Kind::isurl); }
    static Requirement urls() { return Requirement(Kind::urls); }
    static Requirement email() { return Requirement(Kind::email); }
    static Requirement emails() { return Requirement(Kind::emails); }
    static Requirement path() { return Requirement(Kind::path); }
    static Requirement html() { return Requirement(Kind::html); }
    static Requirement formatting() { return Requirement(Kind::formatting); }
    static Requirement misspelled() { return Requirement(Kind::misspelled); }
    static Requirement word() { return Requirement(Kind::word); }
    static Requirement fileRefs() { return Requirement(Kind::fileRefs); }

    // A written requirement, or nothing for a text that names none.
    static std::optional<Requirement> parse(std::string_view text);

    // Whether the requirement holds for `context`, given the extension's option values by option
    // identifier. Never fails.
    bool isSatisfied(const SelectionContext& context,
                     const std::map<std::string, std::string>& options) const;

    Kind kind() const { return kind_; }
    // The option's name and expected value; empty for the other cases.
    const std::string& optionId() const { return id_; }
    const std::string& optionValue() const { return value_; }
    // The negated requirement of `not_`; null for the other cases.
    const Requirement* inner() const { return inner_.get(); }

    Requirement(const Requirement&) = default;
    Requirement(Requirement&&) noexcept = default;
    Requirement& operator=(const Requirement&) = default;
    Requirement& operator=(Requirement&&) noexcept = default;
    // Unlinks a chain of negations one link at a time: a text of many "!" nests deeply, and
    // releasing it recursively could exhaust the stack.
    ~Requirement();

    // Same case with equal payloads; negation chains are compared without recursion.
    friend bool operator==(const Requirement& a, const Requirement& b);

    std::size_t hashValue() const;

private:
    explicit Requirement(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::string id_;
    std::string value_;
    // Requirements are immutable, so negations share their inner requirement.
    std::shared_ptr<Requirement> inner_;
};

} // namespace velmo

template <> struct std::hash<velmo::Requirement> {
    std::size_t operator()(const velmo::Requirement& requirement) const { return requirement.hashValue(); }
};

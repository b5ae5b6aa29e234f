#pragma once

// Whether an action fits a selection and what part of it the action acts on. Extension actions
// are tested on the front application, their requirements and their regular expression; the
// subject they act on may be narrowed to a detected link, address, path or file reference.
//
// Thread contract: pure functions apart from reading the clock and writing one diagnostics line
// when an expression runs out of time; safe from any thread.

#include "Base/Regex.h"
#include "Base/Time.h"
#include "Run/ActionMatch.h"
#include "Selection/Requirement.h"
#include "Selection/SelectionContext.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

namespace ActionFilter {

// One selection's text made ready once for all actions of a bar: matches that act on the whole
// selection share one copy of it, and regular expressions that search it share its searched part.
// It refers to the context, which must outlive it; used on one thread at a time.
class SharedSelection {
public:
    explicit SharedSelection(const SelectionContext& context)
        : context_(context), text_(std::make_shared<const std::string>(context.text)) {}

    const SelectionContext& context() const { return context_; }
    const std::shared_ptr<const std::string>& text() const { return text_; }
    // The first searchLimit characters of the text in UTF-16, made on first use.
    const std::u16string& searched() const;

private:
    const SelectionContext& context_;
    std::shared_ptr<const std::string> text_;
    mutable std::optional<std::u16string> searched_;
};

// Characters of the subject a regular expression searches.
inline constexpr std::size_t searchLimit = 20000;
// Time one expression may take on one selection before its action is left off the bar.
inline constexpr std::chrono::milliseconds timeLimit{100};

// The match of an extension action, or nothing when it does not fit. `options` are the
// extension's option values by identifier. The time limit is measured on `clock`'s monotonic time.
std::optional<ActionMatch>
match(const std::vector<Requirement>& requirements, const std::optional<Regex>& regex,
      const std::vector<std::string>& requiredApps, const std::vector<std::string>& excludedApps,
      const SelectionContext& context, const std::map<std::string, std::string>& options,
      const Time::Clock& clock = Time::systemClock());
// The same for one action of a bar, over the bar's shared selection.
std::optional<ActionMatch>
match(const std::vector<Requirement>& requirements, const std::optional<Regex>& regex,
      const std::vector<std::string>& requiredApps, const std::vector<std::string>& excludedApps,
      const SharedSelection& selection, const std::map<std::string, std::string>& options,
      const Time::Clock& clock = Time::systemClock());

} // namespace ActionFilter

} // namespace velmo

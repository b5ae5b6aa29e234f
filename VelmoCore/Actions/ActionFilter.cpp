/*
 * Decides whether an action fits a selection and which part of the text it receives. The tests run
 * in a fixed order: front application, requirements, choice of subject, then the regular
 * expression, and the first one that fails ends the match with nothing. The chosen subject travels
 * as a reference, and its address tells the whole selection from a detected value. The whole
 * selection reuses the copy and the UTF-16 text kept by SharedSelection, while a narrowed subject
 * gets strings of its own. A finished match owns its strings through shared pointers, so it may
 * outlive the context.
 */
#include "Actions/ActionFilter.h"

#include "Base/Diagnostics.h"
#include "Base/Text.h"

#include <algorithm>

namespace velmo {

namespace {

// Only the list entries are lowercased here, so the caller must pass the name already lowercased
// or nothing with capitals will match.
bool listsApp(const std::vector<std::string>& apps, const std::string& lowered) {
    return std::any_of(apps.begin(), apps.end(),
                       [&lowered](const std::string& app) { return Text::lowercased(app) == lowered; });
}

bool appAllows(const std::optional<std::string>& appBundleID, const std::vector<std::string>& requiredApps,
               const std::vector<std::string>& excludedApps) {
    // Without a front application only a limitation to some applications matters.
    if (!appBundleID) return requiredApps.empty();
    const std::string lowered = Text::lowercased(*appBundleID);
    // Exclusion is tested first, so an application named in both lists is refused. An empty
    // required list admits every application that is not excluded.
    if (listsApp(excludedApps, lowered)) return false;
    return requiredApps.empty() || listsApp(requiredApps, lowered);
}

// Points into the given list instead of copying, so the list must outlive the pointer.
const std::string* firstOf(const std::vector<std::string>& list) {
    return list.empty() ? nullptr : &list.front();
}

// The requirements that name a detected value narrow the subject to it; the last one wins.
const std::string& subjectOf(const std::vector<Requirement>& requirements, const SelectionContext& context) {
    // Starts at the whole text and moves only when a requirement has a detected value. With a url
    // and then an email requirement and both detected, the first email is the subject; without an
    // email, the first link stays. The result refers into the context.
    const std::string* subject = &context.text;
    const DetectedContent& detected = context.detected;
    for (const Requirement& requirement : requirements) {
        const std::string* replacement = nullptr;
        switch (requirement.kind()) {
        case Requirement::Kind::url:
        case Requirement::Kind::isurl:
            replacement = firstOf(detected.webURLs);
            break;
        case Requirement::Kind::email:
            replacement = firstOf(detected.emails);
            break;
        case Requirement::Kind::path:
            replacement = detected.path ? &*detected.path : nullptr;
            break;
        case Requirement::Kind::fileRefs:
            replacement = firstOf(detected.fileRefs);
            break;
        default:
            break;
        }
        if (replacement) subject = replacement;
    }
    return *subject;
}

// The first searchLimit characters. A text of no more bytes than that has no more characters, so
// the usual selection is taken whole without walking its graphemes.
std::u16string searchedText(const std::string& subject) {
    if (subject.size() <= ActionFilter::searchLimit && Text::isValidUTF8(subject))
        return Text::toUTF16(subject);
    // Reached by long texts and by any text that is not valid UTF-8, whatever its length. The
    // limit counts graphemes here, so the cut never splits one.
    return Text::toUTF16(Text::graphemePrefix(subject, ActionFilter::searchLimit));
}

void reportTimeOut() {
    // The number is the limit in milliseconds, written without a fraction.
    Diagnostics::report("Velmo: regex 시간 초과 — 확장 정규식이 " +
                            std::to_string(std::chrono::milliseconds(ActionFilter::timeLimit).count()) +
                            "ms 안에 끝나지 않아 매치 없음으로 처리합니다",
                        "ActionFilter");
}

} // namespace

ActionMatch::ActionMatch(std::string text, std::string fullText, std::vector<std::string> regexGroups)
    : ActionMatch(std::make_shared<const std::string>(std::move(text)),
                  std::make_shared<const std::string>(std::move(fullText)), std::move(regexGroups)) {}

ActionMatch::ActionMatch(std::shared_ptr<const std::string> text, std::shared_ptr<const std::string> fullText,
                         std::vector<std::string> regexGroups)
    : text_(std::move(text)), fullText_(std::move(fullText)), regexGroups_(std::move(regexGroups)) {}

// One copy of the text serves as both the part acted on and the full text.
ActionMatch ActionMatch::whole(const SelectionContext& context) {
    auto text = std::make_shared<const std::string>(context.text);
    return ActionMatch(text, text);
}

namespace ActionFilter {

const std::u16string& SharedSelection::searched() const {
    // Converts on the first call only, so a bar without regular expressions never pays for it and
    // later expressions reuse the same string.
    if (!searched_) searched_ = searchedText(*text_);
    return *searched_;
}

std::optional<ActionMatch>
match(const std::vector<Requirement>& requirements, const std::optional<Regex>& regex,
      const std::vector<std::string>& requiredApps, const std::vector<std::string>& excludedApps,
      const SelectionContext& context, const std::map<std::string, std::string>& options,
      const Time::Clock& clock) {
    // The temporary selection lives until this call returns, which is enough because the match
    // shares ownership of the text.
    return match(requirements, regex, requiredApps, excludedApps, SharedSelection(context), options, clock);
}

std::optional<ActionMatch>
match(const std::vector<Requirement>& requirements, const std::optional<Regex>& regex,
      const std::vector<std::string>& requiredApps, const std::vector<std::string>& excludedApps,
      const SharedSelection& selection, const std::map<std::string, std::string>& options,
      const Time::Clock& clock) {
    const SelectionContext& context = selection.context();
    if (!appAllows(context.appBundleID, requiredApps, excludedApps)) return std::nullopt;
    for (const Requirement& requirement : requirements) {
        if (!requirement.isSatisfied(context, options)) return std::nullopt;
    }
    const std::string& subject = subjectOf(requirements, context);
    // Compares addresses, not contents: a detected link equal to the entire selection still counts
    // as narrowed and takes the copying path.
    const bool wholeSelection = &subject == &context.text;
    if (!regex) {
        auto text = wholeSelection ? selection.text() : std::make_shared<const std::string>(subject);
        return ActionMatch(std::move(text), selection.text());
    }

    std::u16string narrowed;
    if (!wholeSelection) narrowed = searchedText(subject);
    const std::u16string& searched = wholeSelection ? selection.searched() : narrowed;
    const Time::Nanoseconds start = clock.monotonicNow();
    // The clock counts in nanoseconds, so the limit of 100 ms becomes 100,000,000 here.
    const Time::Nanoseconds limit = std::chrono::nanoseconds(timeLimit).count();
    // The callback lets the search go on while it returns true; exactly 100 ms is still within the
    // limit.
    auto found = regex->firstMatchWhile(searched, TextRange{0, searched.size()},
                                        [&] { return clock.monotonicNow() - start <= limit; });
    // Two layers are unpacked: an error means the search did not finish, and only a time-out is
    // reported; an empty value inside a good result means no match was found. Both leave the
    // action off.
    if (!found) {
        if (found.error().timedOut) reportTimeOut();
        return std::nullopt;
    }
    if (!*found) return std::nullopt;
    std::vector<std::string> groups;
    groups.reserve((*found)->texts.size());
    // A group that took no part becomes an empty string instead of being dropped, so later groups
    // keep their numbers. For (a)|(b) on "b" the list is "b", "", "b".
    for (const std::optional<std::string>& group : (*found)->texts)
        groups.push_back(group.value_or(""));
    // Group 0, the matched part, becomes the text. It is copied before the list is moved into the
    // match below.
    auto text = std::make_shared<const std::string>(groups.front());
    return ActionMatch(std::move(text), selection.text(), std::move(groups));
}

} // namespace ActionFilter

} // namespace velmo

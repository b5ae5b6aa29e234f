/*
 * Builds a list of positioned signals for one text by running fixed steps that append to one
 * shared vector, then prunes and sorts it. Facts computed beforehand come first, then patterns,
 * line checks and names, and the evidence engine last. The order matters because later steps read
 * what earlier ones added: media links look at urls and domains, name tagging avoids emails and
 * links, and the engine is told which ranges are blocked. Its verdicts can replace earlier signals
 * before the overlap rules run. Positions are UTF-16 offsets into the scanned text. The snippet
 * test is the only mutable state shared between calls, and a lock guards it.
 */
#include "Sense/Classifier/SenseSignalScanner.h"

#include "Base/Mutex.h"
#include "Base/Text.h"
#include "Detection/TextDetector.h"
#include "Sense/Classifier/SenseClassifierPatterns.h"
#include "Sense/Classifier/SenseSignalChecks.h"
#include "Sense/Classifier/SenseSignalKinds.h"
#include "Sense/Facts/Luhn.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <map>
#include <unicode/uchar.h>

namespace velmo {

namespace SenseIntentClassifier {

namespace {

// Six digits, a hyphen and seven more digits starting with 1 to 8 make 13 digits, enough to pass
// the card step's lower limit, so that step uses this shape to skip such a run.
const SensePattern residentShapePattern(R"(^\d{6}-[1-8]\d{6}$)");

Mutex snippetLock;
SnippetTest snippetTestHook GUARDED_BY(snippetLock);

// Returns a copy, so the lock is released before the test runs; a slow test blocks nobody, and one
// that calls setSnippetTest cannot deadlock.
SnippetTest currentSnippetTest() {
    MutexLock hold(snippetLock);
    return snippetTestHook;
}

// A signal of `kind` is dropped when it overlaps a signal of one of the `blockers` kinds; cleanUp
// applies the rules and makes one exception for cards.
struct CleanupRule {
    const char* kind;
    std::vector<std::string> blockers;
};

const std::vector<CleanupRule>& cleanupRules() {
    // Shared by "phone" and "phoneGuess", so both give way to the same number-like kinds.
    static const std::vector<std::string> numberBlockers = {
        "card",  "isbn", "rrn",      "iban",       "coordinate", "ipv4",       "hash", "uuid",
        "timer", "otp",  "tracking", "resolution", "ethAddress", "btcAddress", "jwt",  "sshKey"};
    static const std::vector<CleanupRule> table = {
        {"domain", {"url", "email", "markdownLink", "path"}},
        {"fileRef", {"url", "email", "markdownLink", "path", "domain"}},
        {"address", {"url", "email", "markdownLink"}},
        {"phone", numberBlockers},
        {"phoneGuess", numberBlockers},
        {"date", {"timer", "otp", "ipv4", "semver", "semverLoose"}},
        {"dateGuess",
         {"timer", "otp", "ipv4", "semver", "semverLoose", "phone", "card", "isbn", "rrn", "iban",
          "coordinate", "tracking"}},
        {"datePhrase", {"timer"}},
        {"amount", {"ipv4", "semver"}},
        {"quantity", {"ipv4", "uuid", "hash", "macAddress"}},
        {"quantityGuess", {"ipv4", "uuid", "hash", "macAddress", "color"}},
    };
    return table;
}

// One separator is enough to fail: "12345678" passes, "1234-5678" does not. An empty text passes,
// since there is no character to refuse.
bool allNumbers(std::string_view text) {
    const std::u32string points = Text::codePoints(text);
    return std::all_of(points.begin(), points.end(), [](char32_t c) { return Text::hasNumericType(c); });
}

// substr throws when the location lies past the end and silently shortens a length that is too
// long, so ranges from the facts are checked with `inside` first.
std::string textAt(std::u16string_view ns, TextRange range) {
    return Text::fromUTF16(ns.substr(range.location, range.length));
}

// Comparing the length with what remains after the location avoids the overflow that location +
// length could cause; the first test keeps the subtraction from wrapping below zero.
bool inside(std::u16string_view ns, TextRange range) {
    return range.location <= ns.size() && range.length <= ns.size() - range.location;
}

// Case-insensitive by lower-casing each BMP unit: the same length, so offsets carry over.
std::u16string foldedUnits(std::u16string_view text) {
    std::u16string folded(text);
    // Surrogate halves are not characters by themselves and stay as they are, so letters outside
    // the BMP match only in the same case.
    for (char16_t& unit : folded)
        if (!UTF16Walk::isLeadSurrogate(unit) && !UTF16Walk::isTrailSurrogate(unit))
            unit = static_cast<char16_t>(u_tolower(unit));
    return folded;
}

// The host of a link, lower-cased; empty when it has none.
std::string hostOf(std::string_view link) {
    const std::size_t scheme = link.find("://");
    if (scheme == std::string_view::npos) return {};
    std::string_view rest = link.substr(scheme + 3);
    // The path is cut off before the '@' is looked for, so an '@' in a path or query is not
    // mistaken for the end of the user part. After the scheme, "me@Host:80/a" becomes
    // "me@Host:80", then "Host:80", then "host".
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
    // A bracketed IPv6 host contains colons of its own, so it is left whole, including a port if
    // there is one.
    if (!rest.starts_with('[')) rest = rest.substr(0, rest.find(':'));
    return Text::lowercased(rest);
}

// Cheap pre-test for the Base64 step: true once 16 characters of the alphabet stand in a row.
// Anything else, '=' included, resets the count.
bool longBase64Run(std::u16string_view text) {
    std::size_t run = 0;
    for (char16_t c : text) {
        const bool member = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                            (c >= u'0' && c <= u'9') || c == u'+' || c == u'/';
        run = member ? run + 1 : 0;
        if (run >= 16) return true;
    }
    return false;
}

// A regex that is absent gives no ranges, so callers need no check of their own.
std::vector<TextRange> matchRanges(const std::optional<Regex>& regex, std::string_view text) {
    std::vector<TextRange> ranges;
    if (!regex) return ranges;
    for (const RegexMatch& match : regex->matches(text))
        ranges.push_back(match.range());
    return ranges;
}

bool overlapsKind(const std::vector<SenseSignal>& signals, TextRange range,
                  std::initializer_list<std::string_view> kinds) {
    return std::any_of(signals.begin(), signals.end(), [&](const SenseSignal& signal) {
        return std::find(kinds.begin(), kinds.end(), signal.kind) != kinds.end() &&
               overlaps(signal.range, range);
    });
}

// For each verdict, collects the signals it yields, removes the replaceable signals lying inside
// its range, then appends the new ones. Erasing before appending keeps a verdict from removing its
// own signals.
void addVerdictSignals(const std::vector<SenseVerdict>& verdicts, std::vector<SenseSignal>& signals) {
    for (const SenseVerdict& verdict : verdicts) {
        std::vector<SenseSignal> made;
        const auto make = [&](const std::string& kind, double score, bool certain,
                              std::optional<bool> validated) {
            made.push_back(
                SenseSignal{kind, verdict.chunk, verdict.range, verdict.coverage, validated, score, certain});
        };
        // Only the first certain hypothesis counts. A second certain one yields nothing, because
        // the candidate loop below skips certain hypotheses as well.
        const SenseHypothesisScore* top = nullptr;
        for (const SenseHypothesisScore& hypothesis : verdict.hypotheses)
            if (hypothesis.certain) {
                top = &hypothesis;
                break;
            }
        if (top) {
            if (auto kind = certainKinds().find(top->id); kind != certainKinds().end()) {
                std::optional<bool> validated;
                if (kind->second == "card" || kind->second == "bizno") validated = true;
                // A certain "rrn" may still have missed its checksum, so validated records whether
                // the passing check is among the evidence, while "card" and "bizno" are marked
                // validated outright.
                if (kind->second == "rrn")
                    validated =
                        std::any_of(top->items.begin(), top->items.end(), [](const SenseEvidenceItem& item) {
                            return item.ruleID == "rrn.check.pass";
                        });
                make(kind->second, top->score, true, validated);
            }
        }
        for (const SenseHypothesisScore& hypothesis : verdict.hypotheses) {
            if (hypothesis.certain || hypothesis.score < SenseEvidenceEngine::candidateScore) continue;
            if (auto kind = guessKinds().find(hypothesis.id); kind != guessKinds().end())
                make(kind->second, hypothesis.score, false, std::nullopt);
        }
        // Cards have no guess kind, so this is how a card-shaped number with a failed Luhn check
        // still shows up without a certain verdict. It is added whatever its score, with validated
        // false, which also stops it from blocking phones in cleanUp.
        if (!top) {
            for (const SenseHypothesisScore& hypothesis : verdict.hypotheses) {
                if (hypothesis.id != "card") continue;
                const auto has = [&](std::string_view id) {
                    return std::any_of(hypothesis.items.begin(), hypothesis.items.end(),
                                       [&](const SenseEvidenceItem& item) { return item.ruleID == id; });
                };
                if (has("card.fmt.shape") && has("card.check.luhnFail"))
                    make("card", hypothesis.score, false, false);
                break;
            }
        }
        // A verdict that yields no signal must not erase anything, or the text would lose its
        // earlier signals with nothing in their place.
        if (made.empty()) continue;
        // Containment is required, not mere overlap: a signal that sticks out of the verdict's
        // range on either side stays.
        std::erase_if(signals, [&](const SenseSignal& signal) {
            return verdictReplacedKinds().contains(signal.kind) &&
                   signal.range.location >= verdict.range.location &&
                   signal.range.end() <= verdict.range.end();
        });
        signals.insert(signals.end(), made.begin(), made.end());
    }
}

// Removes signals that overlap more specific ones, then sorts. The steps build on each other:
// links inside file names go first so that they cannot block anything as "url", and the phone test
// at the end sees only phones that survived the rules.
void cleanUp(std::vector<SenseSignal>& signals, std::string_view trimmedScan) {
    std::vector<TextRange> fileRefs;
    for (const SenseSignal& signal : signals)
        if (signal.kind == "fileRef") fileRefs.push_back(signal.range);
    std::erase_if(signals, [&](const SenseSignal& signal) {
        return signal.kind == "url" && signal.text.find("://") == std::string::npos &&
               TextDetector::isURLInsideFileRef(signal.range, signal.text, fileRefs);
    });
    // Blockers are read from this copy, so the outcome does not depend on the order of the table:
    // a domain removed because of a url still blocks a fileRef. It also keeps the search off the
    // live vector while erase_if is moving its elements.
    const std::vector<SenseSignal> snapshot = signals;
    for (const CleanupRule& rule : cleanupRules()) {
        std::erase_if(signals, [&](const SenseSignal& signal) {
            if (signal.kind != rule.kind) return false;
            return std::any_of(snapshot.begin(), snapshot.end(), [&](const SenseSignal& blocker) {
                if (std::find(rule.blockers.begin(), rule.blockers.end(), blocker.kind) ==
                    rule.blockers.end())
                    return false;
                // A card whose checksum failed is probably another number, so it does not push out
                // a phone. An absent validated is not equal to false, so such a card still blocks.
                if (blocker.kind == "card" && blocker.validated == false) return false;
                return overlaps(blocker.range, signal.range);
            });
        });
    }
    // A text that starts with 0 and is at least 80 percent phone number is read as a phone, so
    // every all-digit tracking guess is dropped.
    if (trimmedScan.starts_with('0')) {
        const bool wholePhone = std::any_of(signals.begin(), signals.end(), [](const SenseSignal& signal) {
            return signal.kind == "phone" && signal.coverage >= 0.8;
        });
        if (wholePhone)
            std::erase_if(signals, [](const SenseSignal& signal) { return signal.kind == "trackingGuess"; });
    }
    // The sort is stable, so signals starting at the same place keep the order in which the steps
    // added them.
    std::stable_sort(signals.begin(), signals.end(), [](const SenseSignal& a, const SenseSignal& b) {
        return a.range.location < b.range.location;
    });
}

} // namespace

// Passing an empty function turns the check off, since the scanner calls the test only when it
// holds a target.
void setSnippetTest(SnippetTest test) {
    MutexLock hold(snippetLock);
    snippetTestHook = std::move(test);
}

// `ns` must be exactly `scanText` in UTF-16: some patterns run over one and some over the other,
// and the ranges of both are used as positions in `ns`.
Scan scanSignals(std::string_view text, std::string_view scanText, const std::u16string& ns,
                 const SenseFacts& facts, std::size_t total, const std::optional<std::string>& region,
                 const SenseEvidenceEngine& engine, const Services& services) {
    Scan scan;
    auto& signals = scan.signals;
    const auto add = [&](std::string_view kind, TextRange range,
                         std::optional<bool> validated = std::nullopt) {
        addSignal(kind, range, validated, ns, total, signals);
    };
    const TextTraits traits(ns);
    // A rule without a pre-test always runs. A pre-test may let through texts the rule then fails
    // to match, but it must not refuse one the rule would match, or that signal is lost.
    const auto passes = [&](const PreTest& needs) { return !services.preTests || !needs || needs(traits); };

    // Step 0: the trimmed text and where it stands.
    const std::string trimmedScan = Text::trimmed(scanText, Text::Whitespace::whiteSpaceAndNewlines);
    // Stays {0, 0} for a blank text. Otherwise it skips the surrounding white space: "  abc "
    // gives location 2 and length 3.
    TextRange whole{0, 0};
    if (!trimmedScan.empty()) {
        const std::u16string trimmed16 = Text::toUTF16(trimmedScan);
        const std::size_t at = ns.find(trimmed16);
        if (at != std::u16string::npos) whole = TextRange{at, trimmed16.size()};
    }

    // Step 1: the detectors' findings.
    using DetectionKind = SenseFacts::Detection::Kind;
    for (const SenseFacts::Detection& detection : facts.detections) {
        if (!inside(ns, detection.range)) continue;
        const std::string found = textAt(ns, detection.range);
        switch (detection.kind) {
        case DetectionKind::url:
            add("url", detection.range);
            break;
        case DetectionKind::email:
            add("email", detection.range);
            break;
        case DetectionKind::address:
            add("address", detection.range);
            break;
        case DetectionKind::phone:
            // Bare digits without a leading 0 could be any number, so they are only a guess; a
            // leading 0 or a separator makes it a phone.
            add(allNumbers(found) && !found.starts_with('0') ? "phoneGuess" : "phone", detection.range);
            break;
        case DetectionKind::date:
            add(isDateLike(found) ? "date" : "dateGuess", detection.range);
            break;
        }
    }

    // Step 2: date phrases, every occurrence, ignoring case.
    if (!ns.empty() && !facts.datePhrases.empty()) {
        const std::u16string folded = foldedUnits(ns);
        for (const std::string& phrase : facts.datePhrases) {
            const std::u16string wanted = foldedUnits(Text::toUTF16(phrase));
            // An empty phrase would be found at the same place forever, since the search moves on
            // by the phrase's length.
            if (wanted.empty()) continue;
            for (std::size_t at = folded.find(wanted); at != std::u16string::npos;
                 at = folded.find(wanted, at + wanted.size()))
                add("datePhrase", TextRange{at, wanted.size()});
        }
    }

    // Step 3: tracking numbers at their first occurrence.
    for (const SenseFacts::Tracking& tracking : facts.tracking) {
        const std::u16string number = Text::toUTF16(tracking.number);
        // An empty number would be found at position 0, so it is treated as not found.
        const std::size_t at = number.empty() ? std::u16string::npos : ns.find(number);
        if (at == std::u16string::npos) continue;
        add(allNumbers(tracking.number) ? "trackingGuess" : "tracking", TextRange{at, number.size()});
    }

    // Steps 4 to 7.
    for (const SenseFacts::Amount& amount : facts.amounts)
        add("amount", amount.range);
    for (const SenseFacts::Quantity& quantity : facts.quantities) {
        if (!inside(ns, quantity.range)) continue;
        const bool letter =
            letterQuantityRegex() && letterQuantityRegex()->matchesWhole(textAt(ns, quantity.range));
        add(letter ? "quantityGuess" : "quantity", quantity.range);
    }
    for (const SenseFacts::ZonedTime& zone : facts.timeZones)
        add("timeZone", zone.range);
    for (const SenseFacts::ColorCode& color : facts.colors)
        add("color", color.range);

    // Step 8: the shape of the whole text.
    const auto looks = [&](SenseFacts::LooksLike shape) {
        // A text that looks like both JSON and code is reported as JSON only.
        return std::find(facts.looksLike.begin(), facts.looksLike.end(), shape) != facts.looksLike.end();
    };
    if (looks(SenseFacts::LooksLike::json))
        add("json", whole, true);
    else if (looks(SenseFacts::LooksLike::code))
        add("code", whole);

    // Step 9: keys and private keys. Their ranges index the whole text: one that runs past the
    // scanned part is cut at its end.
    for (const SenseFacts::Sensitive& sensitive : facts.sensitive) {
        const char* kind = sensitive.kind == SenseFacts::SensitiveKind::apiKey       ? "apiKey"
                           : sensitive.kind == SenseFacts::SensitiveKind::privateKey ? "privateKey"
                                                                                     : nullptr;
        if (!kind || sensitive.range.location >= ns.size()) continue;
        // With 2,000 scanned units, a key at 1,990 of length 40 is kept as location 1,990 and
        // length 10.
        const std::size_t end = std::min(sensitive.range.end(), ns.size());
        add(kind, TextRange{sensitive.range.location, end - sensitive.range.location});
    }

    // Step 10: card numbers.
    const auto numberCount = [&] {
        std::size_t count = 0;
        for (char32_t c : Text::codePoints(scanText))
            if (Text::hasNumericType(c)) ++count;
        return count;
    };
    // 13 is the smallest digit count accepted below, so a text with fewer cannot hold a card and
    // skips the regex.
    if (cardRunRegex() && (!services.preTests || (traits.number && numberCount() >= 13))) {
        for (const RegexMatch& match : cardRunRegex()->matches(scanText)) {
            TextRange range = match.range();
            std::u16string_view run = std::u16string_view(ns).substr(range.location, range.length);
            // Trailing separators are cut so that the signal ends on a digit: 16 digits with three
            // inner spaces and one trailing space shrink from 20 units to 19.
            while (!run.empty() && !Text::hasNumericType(UTF16Walk::codePointBefore(run, run.size())))
                run.remove_suffix(1);
            range.length = run.size();
            const std::string shortened = Text::fromUTF16(run);
            std::string digits;
            std::size_t digitCount = 0;
            for (char32_t c : Text::codePoints(shortened))
                if (Text::hasNumericType(c)) digits += Text::fromCodePoint(c), ++digitCount;
            if (digitCount < 13 || digitCount > 19) continue;
            // A 13-digit number starting with 978 or 979 with a valid ISBN check is a book number.
            // If the check fails, it goes on as a possible card.
            if (digitCount == 13 && (digits.starts_with("978") || digits.starts_with("979")) &&
                isValidISBN(digits))
                continue;
            if (residentShapePattern && residentShapePattern->matchesWhole(shortened)) continue;
            // A run that fails the Luhn check is still added, with validated false.
            add("card", range, Luhn::isValid(digits));
        }
    }

    // Step 11: the rule table.
    for (const Rule& rule : rules()) {
        if (!passes(rule.needs)) continue;
        // A rule with its own finder never uses its regex. In both branches `accept` decides
        // whether a match becomes a signal, while `validate` only sets the flag: a match that
        // fails it is still added.
        if (rule.find) {
            for (TextRange range : rule.find(ns)) {
                const std::string matched = textAt(ns, range);
                if (rule.accept && !rule.accept(matched)) continue;
                add(rule.kind, range,
                    rule.validate ? std::optional<bool>(rule.validate(matched)) : std::nullopt);
            }
            continue;
        }
        if (!rule.regex) continue;
        for (const RegexMatch& match : rule.regex->matches(ns)) {
            const std::string& matched = match.text();
            if (rule.accept && !rule.accept(matched)) continue;
            add(rule.kind, match.range(),
                rule.validate ? std::optional<bool>(rule.validate(matched)) : std::nullopt);
        }
    }

    // Step 12: Base64 that decodes to text.
    if (!services.preTests || longBase64Run(ns))
        if (base64Regex())
            for (const RegexMatch& match : base64Regex()->matches(scanText))
                if (isBase64Text(match.text())) add("base64", match.range(), true);

    // Step 13: IPv6 addresses.
    if (!services.preTests || std::count(ns.begin(), ns.end(), u':') >= 2)
        if (ipv6Regex())
            for (const RegexMatch& match : ipv6Regex()->matches(scanText)) {
                const std::string& candidate = match.text();
                if (std::count(candidate.begin(), candidate.end(), ':') < 2) continue;
                std::array<unsigned char, 16> address{};
                // The regex only proposes candidates; inet_pton decides, returning 1 only for a
                // well-formed address. The buffer is there because the call needs one and is not
                // read afterwards.
                if (inet_pton(AF_INET6, candidate.c_str(), address.data()) == 1)
                    add("ipv6", match.range(), true);
            }

    // Steps 14 and 15: flights.
    bool flights = false;
    if (!services.preTests || (traits.upper && traits.number))
        for (TextRange range : matchRanges(flightNumberRegex(), scanText)) {
            add("flight", range);
            flights = true;
        }
    // The looser code pattern is tried only when no flight number was found, and on the trimmed
    // text.
    if (!flights && found(flightCodeRegex(), trimmedScan)) add("flightCode", whole);

    // Step 16: playable links.
    const std::size_t present = signals.size();
    // The bound is fixed beforehand because `add` appends to the same vector; indexes stay valid
    // if it reallocates, where iterators would not.
    for (std::size_t i = 0; i < present; ++i) {
        if (signals[i].kind != "url" && signals[i].kind != "domain") continue;
        const std::string link =
            signals[i].text.starts_with("http") ? signals[i].text : "https://" + signals[i].text;
        const std::string host = hostOf(link);
        if (host.empty()) continue;
        // Matches a known host itself or a subdomain of it. The added dot matters: for a known
        // "b.c", "a.b.c" matches but "ab.c" does not.
        const bool media =
            std::any_of(mediaHosts().begin(), mediaHosts().end(), [&](const std::string& known) {
                return host == known || (host.size() > known.size() && host.ends_with("." + known));
            });
        if (media) add("media", signals[i].range);
    }
    if (!services.preTests || traits.hasWord("spotify:"))
        for (TextRange range : matchRanges(mediaURIRegex(), scanText))
            add("media", range);

    // Step 17: an extension snippet.
    if (text.size() <= 4 * 5000 && Text::lowercased(text).find("durador") != std::string::npos &&
        Text::graphemeCount(text) <= 5000) {
        // A test given in the services replaces the shared one, even when it is empty, which turns
        // the check off. The test reads the full text, although the signal covers only the trimmed
        // scanned part.
        const SnippetTest test = services.snippetTest ? *services.snippetTest : currentSnippetTest();
        if (test && test(text)) add("extensionCode", whole, true);
    }

    // Steps 18 to 23: the lines.
    const std::vector<Line> textLines = lines(ns);
    for (const Line& line : textLines)
        if (looksLikeShellCommand(line.text)) add("shell", line.range);

    // The flags are kept per line because whether a phrase line counts as an error depends on the
    // whole text, known only after the first pass.
    std::vector<bool> stack(textLines.size()), start(textLines.size()), phrase(textLines.size());
    bool anyStack = false, anyStart = false, anyPhrase = false;
    // Outside ASCII the error patterns read only their Korean words and what case-insensitive
    // matching folds to ASCII letters: K, ſ and the ligatures ("ﬁ" reads as "fi").
    const bool folds = traits.folding || std::any_of(ns.begin(), ns.end(), [](char16_t unit) {
                           return unit >= u'\uFB00' && unit <= u'\uFB06';
                       });
    // Gate for all three error patterns: a new alternative in one of them needs its word here too,
    // or it is missed while pre-tests are on.
    const bool errorish = !services.preTests || folds || traits.hasWord("에러:") || traits.hasWord("오류:") ||
                          traits.hasWord("err") || traits.hasWord("exception") || traits.hasWord("fatal") ||
                          traits.hasWord("fail") || traits.hasWord("fault") || traits.hasWord("panic") ||
                          traits.hasWord("caused by") || traits.hasWord("traceback") ||
                          traits.hasWord("unhandled") || traits.hasWord("cannot find module") ||
                          traits.hasWord("undefined is not");
    const bool stackish = !services.preTests || traits.hasWord("at") || traits.hasWord("file \"") ||
                          traits.hasWord("... ") || traits.has(u'#');
    for (std::size_t i = 0; i < textLines.size(); ++i) {
        if (stackish) anyStack |= stack[i] = found(stackLineRegex(), textLines[i].text);
        if (errorish) {
            anyStart |= start[i] = found(errorStartRegex(), textLines[i].text);
            anyPhrase |= phrase[i] = found(errorPhraseRegex(), textLines[i].text);
        }
    }
    // A stack or start line is proof enough, but a phrase needs at least two lines of text. Every
    // flagged line is then marked: one stack line and one phrase line give two errors. A single
    // line with only a phrase falls through to "errorWord", added once, for the first line that
    // fits.
    if (anyStack || anyStart || (textLines.size() >= 2 && anyPhrase)) {
        for (std::size_t i = 0; i < textLines.size(); ++i)
            if (stack[i] || start[i] || phrase[i]) add("error", textLines[i].range);
    } else if (errorish) {
        for (std::size_t i = 0; i < textLines.size(); ++i)
            if (phrase[i] || found(errorWordRegex(), textLines[i].text)) {
                add("errorWord", textLines[i].range);
                break;
            }
    }

    for (TextRange range : tableRows(textLines))
        add("table", range);

    std::vector<TextRange> listLines;
    for (const Line& line : textLines)
        if (found(listLineRegex(), line.text)) listLines.push_back(line.range);
    // One line with a list marker could be ordinary text, so at least two are needed before any is
    // marked.
    if (listLines.size() >= 2)
        for (TextRange range : listLines)
            add("list", range);

    if (auto broken = brokenLinesRange(textLines)) add("brokenLines", *broken);

    // Step 24: runs of blanks and hidden characters.
    const bool spaced = !services.preTests || ns.find(u"  ") != std::u16string::npos || traits.nonASCII;
    if (spaced && multiSpaceRegex()) {
        const std::vector<RegexMatch> runs = multiSpaceRegex()->matches(scanText);
        // A single run of two units starting with a plain space is taken for a typing slip and
        // adds nothing. Two runs, a longer one, or one starting with another character count, and
        // at most 40 are added.
        const bool telling =
            runs.size() >= 2 || std::any_of(runs.begin(), runs.end(), [](const RegexMatch& run) {
                return run.range().length > 2 || !run.text().starts_with(' ');
            });
        if (telling)
            for (std::size_t i = 0; i < runs.size() && i < 40; ++i)
                add("multiSpace", runs[i].range());
    }

    // Step 25: names in the first 500 characters.
    const NameTagger& tagger = services.tagger ? *services.tagger : nameTagger();
    // The head begins where `ns` begins, so token offsets in it are valid in `ns` without
    // shifting.
    const std::u16string head = Text::toUTF16(Text::graphemePrefix(scanText, 500));
    for (const NameTagger::Token& token : tagger.names(head)) {
        // Names inside emails, urls and domains are skipped, which works only because those
        // signals were added in earlier steps.
        if (!token.tag || overlapsKind(signals, token.range, {"email", "url", "domain"})) continue;
        if (*token.tag == NameTagger::Tag::personalName)
            add("personName", token.range);
        else if (*token.tag == NameTagger::Tag::organizationName)
            add("orgName", token.range);
    }

    // Step 26: the evidence engine's verdicts.
    std::vector<TextRange> blocked, others;
    // An email can go into both lists: `blocked` takes the kinds in engineBlockedKinds, `others`
    // takes emails alone.
    for (const SenseSignal& signal : signals) {
        if (engineBlockedKinds().contains(signal.kind)) blocked.push_back(signal.range);
        if (signal.kind == "email") others.push_back(signal.range);
    }
    // The verdicts are stored as judged; the cleanup below touches only the signals, so a verdict
    // can remain whose signal has been dropped.
    scan.verdicts = engine.judge(scanText, blocked, others, facts.detections, total, region);
    addVerdictSignals(scan.verdicts, signals);

    // Step 27.
    cleanUp(signals, trimmedScan);
    return scan;
}

} // namespace SenseIntentClassifier

} // namespace velmo

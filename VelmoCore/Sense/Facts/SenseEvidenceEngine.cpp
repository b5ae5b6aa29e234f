/*
 * Finds the number-like chunks of a text and scores which hypotheses each of them supports. The
 * constructors take rules, hypotheses and locale tables, read from the resource bundle when none
 * are passed in. judge() then cuts the text with chunkRanges(), builds one EvidenceContext per
 * chunk, and runs the rules' checks on it: those with a named hypothesis first, the wildcard ones
 * after. The weighted hits are summed into sorted scores. After construction, rules_ and the
 * compiled_ pattern cache are touched under lock_, while the hypotheses and locales are read
 * without it.
 */
#include "Sense/Facts/SenseEvidenceEngine.h"

#include "Base/Files.h"
#include "Base/JSON.h"
#include "Base/Resources.h"
#include "Base/Text.h"
#include "Base/VelmoLog.h"
#include "Sense/Facts/SenseDataDetector.h"
#include "Sense/Facts/SenseEvidenceChecks.h"
#include "Sense/Facts/SensePatterns.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace velmo {

namespace {

constexpr std::string_view logSource = "SenseEvidence";

// Joins the tables' own calling codes with those of their intl entries; the set folds a code that
// occurs in both into one.
std::set<std::string> callingCodesOf(const std::vector<SenseLocaleData>& locales) {
    std::set<std::string> codes;
    for (const SenseLocaleData& table : locales)
        codes.insert(table.callingCode);
    for (const SenseLocaleData& table : locales)
        for (const SenseIntlEntry& entry : table.intl)
            codes.insert(entry.cc);
    return codes;
}

// Gives nullopt when the file cannot be opened. An empty file gives an empty string instead:
// inserting nothing sets the fail bit on contents, which is not tested here.
std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return std::nullopt;
    std::ostringstream contents;
    contents << stream.rdbuf();
    if (stream.bad()) return std::nullopt;
    return contents.str();
}

// Ranges are half-open, so neighbours that merely touch do not intersect: for 0..4 and 4..6 the
// test is 4 < 4. An empty range intersects nothing.
bool intersects(const TextRange& a, const TextRange& b) {
    return std::max(a.location, b.location) < std::min(a.end(), b.end());
}

} // namespace

// Decodes the hypotheses and rules together or not at all. The reader's failures are looked at
// once, after both loops, so entries already collected are thrown away with the file if one of the
// fields was bad.
std::optional<SenseEvidenceEngine::LoadedResources>
SenseEvidenceEngine::decodeRuleFile(std::string_view text) {
    Expected<JSONValue, JSON::ReadError> value = JSON::read(text);
    if (!value) return std::nullopt;
    SenseDataReader reader;
    LoadedResources file;
    if (!reader.requireObject(*value, "the rule file")) return std::nullopt;
    for (const JSONValue* object : reader.objects(*value, "hypotheses", false)) {
        file.hypotheses.push_back({reader.string(*object, "id"), reader.string(*object, "ko"),
                                   reader.optionalBool(*object, "certain")});
    }
    for (const JSONValue* object : reader.objects(*value, "rules", false)) {
        SenseRule rule;
        rule.id = reader.string(*object, "id");
        rule.hypothesis = reader.string(*object, "hypothesis");
        const std::string kind = reader.string(*object, "kind");
        rule.check = reader.string(*object, "check");
        rule.description = reader.string(*object, "description");
        // Both weights start equal. apply() later replaces weight alone, so baseWeight keeps the
        // value from the file.
        rule.baseWeight = rule.weight = reader.number(*object, "weight");
        // A rule that leaves out "enabled" is on; one that leaves out "words" gets an empty list.
        rule.enabled = reader.optionalBool(*object, "enabled").value_or(true);
        rule.words = reader.optionalStrings(*object, "words").value_or(std::vector<std::string>{});
        rule.source = "default";
        // A rule of an unknown kind is left out alone; the file still loads.
        if (std::optional<SenseRuleKind> known = senseRuleKindFromRaw(kind)) {
            // The kind is tested after the other fields have been read, so a failure the reader
            // recorded in a rule of an unknown kind still rejects the file.
            rule.kind = *known;
            file.rules.push_back(std::move(rule));
        }
    }
    if (reader.failed()) return std::nullopt;
    return file;
}

// Two steps can fail, the JSON itself and its reading as a locale table; callers see nullopt for
// both and cannot tell them apart.
std::optional<SenseLocaleData> SenseEvidenceEngine::decodeLocaleFile(std::string_view text) {
    Expected<JSONValue, JSON::ReadError> value = JSON::read(text);
    if (!value) return std::nullopt;
    Expected<SenseLocaleData, SenseDataError> table = decodeSenseLocale(*value);
    if (!table) return std::nullopt;
    return std::move(*table);
}

// The checks a merged rule may name. Both work from data the rule carries, words or a pattern,
// which passesMergeChecks() tests for each. A check added here needs its own test there, since
// whatever is not "cue" is taken to need a pattern.
const std::set<std::string>& SenseEvidenceEngine::dataChecks() {
    static const std::set<std::string> checks = {"cue", "chunkPattern"};
    return checks;
}

// Without a bundle the engine starts empty, and judge() then returns no verdicts.
SenseEvidenceEngine::LoadedResources SenseEvidenceEngine::loadResources() {
    std::optional<std::filesystem::path> bundle = Resources::coreBundle();
    if (!bundle) return {};
    return loadResources(*bundle);
}

// Each file fails on its own: an unreadable rule file leaves rules and hypotheses empty but the
// locales still load, and a bad locale file is logged and skipped.
SenseEvidenceEngine::LoadedResources SenseEvidenceEngine::loadResources(const std::filesystem::path& bundle) {
    LoadedResources loaded;
    std::optional<std::string> rulesText = readFile(bundle / "sense-rules.json");
    std::optional<LoadedResources> ruleFile = rulesText ? decodeRuleFile(*rulesText) : std::nullopt;
    if (ruleFile) {
        loaded.rules = std::move(ruleFile->rules);
        loaded.hypotheses = std::move(ruleFile->hypotheses);
    } else {
        VelmoLog::shared().write("sense-rules.json을 읽지 못함", logSource);
    }

    std::vector<std::string> names;
    std::error_code error;
    // The error_code overloads keep a file system error from throwing. The loop ends at the first
    // error and goes on with the names found so far.
    for (std::filesystem::directory_iterator entry(bundle, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.starts_with("sense-locale-") && name.ends_with(".json")) names.push_back(name);
    }
    // Directory order is unspecified. Sorting fixes the order of the tables, which matters because
    // locale(), localeForCallingCode() and intlEntry() return the first match.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::optional<std::string> text = readFile(bundle / name);
        std::optional<SenseLocaleData> table = text ? decodeLocaleFile(*text) : std::nullopt;
        if (table) {
            loaded.locales.push_back(std::move(*table));
        } else {
            VelmoLog::shared().write(name + "을 읽지 못함", logSource);
        }
    }
    return loaded;
}

// The calling codes are taken from the member locales_, not from the parameter, which has been
// moved from by then. This relies on locales_ being declared before knownCallingCodes_ in the
// class, since members are initialised in declaration order.
SenseEvidenceEngine::SenseEvidenceEngine(std::vector<SenseRule> rules,
                                         std::vector<SenseHypothesisInfo> hypotheses,
                                         std::vector<SenseLocaleData> locales)
    : rules_(std::move(rules)), hypotheses_(std::move(hypotheses)), locales_(std::move(locales)),
      knownCallingCodes_(callingCodesOf(locales_)) {}

SenseEvidenceEngine::SenseEvidenceEngine() : SenseEvidenceEngine(loadResources()) {}

SenseEvidenceEngine::SenseEvidenceEngine(LoadedResources loaded)
    : SenseEvidenceEngine(std::move(loaded.rules), std::move(loaded.hypotheses), std::move(loaded.locales)) {}

// The engine is built, and the resource files read, on the first call. Initialisation of a local
// static is thread-safe, so concurrent first calls still build one engine.
const std::shared_ptr<SenseEvidenceEngine>& SenseEvidenceEngine::shared() {
    static const std::shared_ptr<SenseEvidenceEngine> engine = std::make_shared<SenseEvidenceEngine>();
    return engine;
}

std::string SenseEvidenceEngine::currentRegion() {
    return SenseDataDetector::currentRegion();
}

// Returns a copy made under the lock, so a caller can walk it without holding the lock while
// merge() or apply() change the original.
std::vector<SenseRule> SenseEvidenceEngine::rules() const {
    MutexLock held(lock_);
    return rules_;
}

// A rule must name a data check, aim at a known hypothesis or at "*", and carry what its check
// needs: at least one word for "cue", a pattern that compiles for "chunkPattern". Call it without
// holding lock_, because regex() takes that lock.
bool SenseEvidenceEngine::passesMergeChecks(const SenseRule& rule) const {
    if (!dataChecks().count(rule.check)) return false;
    if (rule.hypothesis != "*" &&
        std::none_of(hypotheses_.begin(), hypotheses_.end(),
                     [&](const SenseHypothesisInfo& info) { return info.id == rule.hypothesis; }))
        return false;
    if (rule.check == "cue") return !rule.words.empty();
    return rule.pattern && regex(*rule.pattern).has_value();
}

// Applies the same test as merge() but does not look for a known id, so merge() may still add
// nothing for a rule accepted here.
bool SenseEvidenceEngine::wouldAccept(const SenseRule& rule) const {
    return passesMergeChecks(rule);
}

// Returns how many rules were added. A rule whose id is already present is skipped, never
// overwritten.
std::size_t SenseEvidenceEngine::merge(const std::vector<SenseRule>& incoming) {
    // Validation compiles patterns, which takes the lock itself: it runs before the lock is held.
    std::vector<const SenseRule*> kept;
    for (const SenseRule& rule : incoming)
        if (passesMergeChecks(rule)) kept.push_back(&rule);
    MutexLock held(lock_);
    std::size_t added = 0;
    for (const SenseRule* rule : kept) {
        // The search covers rules added earlier in this same call too. Of two incoming rules
        // sharing a new id, the first is added and the second skipped, and the result is 1.
        const bool known = std::any_of(rules_.begin(), rules_.end(),
                                       [&](const SenseRule& present) { return present.id == rule->id; });
        if (known) continue;
        rules_.push_back(*rule);
        ++added;
    }
    return added;
}

// Overwrites weight, switch and counters with the stored state; hits and misses are replaced, not
// added up. Rules without a state stay as they are, and states for unknown ids are ignored.
void SenseEvidenceEngine::apply(const std::map<std::string, SenseRuleState>& states) {
    MutexLock held(lock_);
    for (SenseRule& rule : rules_) {
        auto state = states.find(rule.id);
        if (state == states.end()) continue;
        rule.weight = state->second.weight;
        rule.enabled = state->second.enabled;
        rule.hits = state->second.hits;
        rule.misses = state->second.misses;
    }
}

// Compiles a pattern once and answers later calls from the cache. Empty patterns, patterns longer
// than maxPatternLength graphemes and patterns that do not compile give nullopt, and none of these
// is cached. The lock is held during compilation, so two threads cannot compile the same pattern
// side by side. The result is a copy, usable after the lock is released.
std::optional<Regex> SenseEvidenceEngine::regex(std::string_view pattern) const {
    if (pattern.empty() || Text::graphemeCount(pattern) > maxPatternLength) return std::nullopt;
    MutexLock held(lock_);
    if (auto cached = compiled_.find(pattern); cached != compiled_.end()) return cached->second;
    Expected<Regex, RegexError> made = Regex::make(pattern);
    if (!made) return std::nullopt;
    compiled_.emplace(std::string(pattern), *made);
    return *made;
}

// Compares regions without regard to ASCII case, so "kr" finds a table for "KR". The pointer leads
// into locales_ and is valid no longer than the engine.
const SenseLocaleData* SenseEvidenceEngine::locale(std::string_view region) const {
    const std::string wanted = Text::asciiUppercased(region);
    for (const SenseLocaleData& table : locales_)
        if (Text::asciiUppercased(table.region) == wanted) return &table;
    return nullptr;
}

// Several tables can share a calling code. The first pass prefers one that has phone entries; the
// second takes any with the code. If the first of two tables for "1" has no phone entries and the
// second does, the second is returned.
const SenseLocaleData* SenseEvidenceEngine::localeForCallingCode(std::string_view callingCode) const {
    for (const SenseLocaleData& table : locales_)
        if (table.callingCode == callingCode && !table.phone.empty()) return &table;
    for (const SenseLocaleData& table : locales_)
        if (table.callingCode == callingCode) return &table;
    return nullptr;
}

// Searches the intl lists alone. A code known merely as a table's own callingCode gives nullptr
// here, although callingCodesOf() includes it.
const SenseIntlEntry* SenseEvidenceEngine::intlEntry(std::string_view callingCode) const {
    for (const SenseLocaleData& table : locales_)
        for (const SenseIntlEntry& entry : table.intl)
            if (entry.cc == callingCode) return &entry;
    return nullptr;
}

// Counts ASCII digits in UTF-16 units, so digits of other scripts do not count. A range reaching
// past the text is cut at its end.
std::size_t SenseEvidenceEngine::digitCount(TextRange range, std::u16string_view text) {
    std::size_t count = 0;
    for (std::size_t i = range.location; i < range.end() && i < text.size(); ++i)
        if (text[i] >= u'0' && text[i] <= u'9') ++count;
    return count;
}

namespace {

// The run of number characters takes its closing parentheses itself, and the closing brackets
// after it start with "]": the same tokens as a run followed by any closing marks, but a token
// that ends in something else fails at once instead of trying every split of its closing marks.
const SensePattern numericTokenPattern(R"(^[(\[+\-−]*\d[\d\-−().,/:+*×÷^xX]*(?:\][)\]]*)?[년월일]?$)");
// One operator standing alone between spaces. "=" is included, which lets chunkRanges() keep "12 +
// 30 = 42" together as one chunk.
const SensePattern operatorTokenPattern(R"(^[*×÷+\-−/^xX=]$)");
const SensePattern trackingTokenPattern(R"(^(?:1Z[0-9A-Z]{16}|[A-Z]{2}\d{9}[A-Z]{2})$)");

// Both tracking forms are 18 or 13 ASCII characters and a token holds no line break for "$" to
// stand before, so a range of any other length is no tracking number: most ranges are told apart
// without the pattern.
bool isTrackingToken(std::u16string_view text, TextRange range) {
    if (range.length != 18 && range.length != 13) return false;
    return trackingTokenPattern.firstMatch(text, range).has_value();
}

} // namespace

// Works in three stages: classify the words, join neighbouring numbers and the operators between
// them into runs, then split or keep each run. The ranges are in UTF-16 units, in text order,
// without overlap, and at most maxChunks of them.
std::vector<TextRange> SenseEvidenceEngine::chunkRanges(std::u16string_view text) {
    const SensePattern& numeric = numericTokenPattern;
    const SensePattern& operatorToken = operatorTokenPattern;
    auto test = [&](const SensePattern& pattern, TextRange range) {
        return pattern.firstMatch(text, range).has_value();
    };

    enum class Kind { number, op, other };
    struct Word {
        TextRange range;
        Kind kind;
    };
    std::vector<Word> words;
    // Tokens are runs of non-white-space, found in one pass.
    std::size_t index = 0;
    while (index < text.size()) {
        std::size_t next = 0;
        char32_t c = UTF16Walk::codePointAt(text, index, next);
        if (Text::isWhitespace(c, Text::Whitespace::whiteSpaceAndNewlines)) {
            index = next;
            continue;
        }
        const std::size_t start = index;
        while (index < text.size()) {
            c = UTF16Walk::codePointAt(text, index, next);
            if (Text::isWhitespace(c, Text::Whitespace::whiteSpaceAndNewlines)) break;
            index = next;
        }
        TextRange range{start, index - start};
        // Punctuation that ends a sentence or clause is cut from the word, but one unit always
        // stays, so no word is empty. The cut marks then lie in the gap before the next word and
        // keep gapIsBlank() from joining across them: "123, 456" gives two runs, "123 456" one.
        while (range.length > 1) {
            const char16_t last = text[range.end() - 1];
            if (last != u',' && last != u'.' && last != u';' && last != u':') break;
            --range.length;
        }
        // Both number forms hold a digit and an operator is one character: most words of prose
        // need no pattern at all.
        bool holdsDigit = false;
        // Steps by code point, not by unit, so a digit outside the basic plane, stored as a
        // surrogate pair, is seen whole.
        for (std::size_t i = range.location; i < range.end() && !holdsDigit; i = next)
            holdsDigit = Text::hasNumericType(UTF16Walk::codePointAt(text, i, next));
        Kind kind = Kind::other;
        if (holdsDigit && (isTrackingToken(text, range) || test(numeric, range)))
            kind = Kind::number;
        else if (range.length <= 2 && test(operatorToken, range))
            kind = Kind::op;
        words.push_back({range, kind});
    }

    // Just spaces and tabs may lie between joined words. A line break, another kind of space or a
    // trimmed punctuation mark ends the run.
    auto gapIsBlank = [&](const Word& previous, const Word& word) {
        for (std::size_t i = previous.range.end(); i < word.range.location; ++i)
            if (text[i] != u' ' && text[i] != u'\t') return false;
        return true;
    };
    // A chunk needs at least three ASCII digits: "3 + 4" is dropped, "12 + 30" kept. Tracking
    // numbers are exempt because they may be mostly letters; "1ZABCDEFGHIJKLMNOP" has a single
    // digit and still counts.
    auto takes = [&](TextRange range) { return digitCount(range, text) > 2 || isTrackingToken(text, range); };

    std::vector<TextRange> result;
    std::size_t position = 0;
    while (result.size() < maxChunks) {
        while (position < words.size() && words[position].kind != Kind::number)
            ++position;
        if (position >= words.size()) break;
        const std::size_t start = position;
        std::size_t end = start;
        // end moves on numbers alone, so operators trailing the last number stay outside: "12 + 30
        // -" ends at 30.
        for (std::size_t i = start + 1; i < words.size(); ++i) {
            if (words[i].kind == Kind::other || !gapIsBlank(words[i - 1], words[i])) break;
            if (words[i].kind == Kind::number) end = i;
        }
        std::vector<TextRange> segments;
        bool inSegment = false;
        // Numbers that follow each other grow one segment, and an operator closes it. "010 1234
        // 5678" is one segment, "12 + 30" two.
        for (std::size_t i = start; i <= end; ++i) {
            if (words[i].kind != Kind::number) {
                inSegment = false;
                continue;
            }
            if (inSegment) {
                segments.back().length = words[i].range.end() - segments.back().location;
            } else {
                segments.push_back(words[i].range);
                inSegment = true;
            }
        }
        // An operator between long numbers is read as a separator, not as arithmetic. "12345678 /
        // 87654321" has eight digits on each side and becomes two chunks. One short segment is
        // enough to keep the run whole, as in "12345678 + 5".
        const bool split =
            segments.size() >= 2 && std::all_of(segments.begin(), segments.end(),
                                                [&](TextRange s) { return digitCount(s, text) > 7; });
        std::vector<TextRange> candidates;
        if (split)
            candidates = segments;
        else
            candidates.push_back(
                {words[start].range.location, words[end].range.end() - words[start].range.location});
        for (const TextRange& candidate : candidates) {
            if (result.size() >= maxChunks) break;
            if (takes(candidate)) result.push_back(candidate);
        }
        // Resuming behind the last number guarantees progress; operators left over there are
        // passed by the search for the next number.
        position = end + 1;
    }
    return result;
}

namespace {

// Evidence by hypothesis, in the order in which each first received some. The reference from
// listFor() must be used at once, since adding another hypothesis can move the lists.
struct Gathered {
    std::vector<std::pair<std::string, std::vector<SenseEvidenceItem>>> lists;

    std::vector<SenseEvidenceItem>& listFor(const std::string& hypothesis) {
        for (auto& [id, items] : lists)
            if (id == hypothesis) return items;
        lists.emplace_back(hypothesis, std::vector<SenseEvidenceItem>{});
        return lists.back().second;
    }
    static double sum(const std::vector<SenseEvidenceItem>& items) {
        double total = 0;
        for (const SenseEvidenceItem& item : items)
            total += item.delta;
        return total;
    }
};

// The contribution is the hit's factor times the rule's weight: 0.5 with weight 4 adds 2, and a
// negative product counts against the hypothesis. A zero product leaves no item. Without a detail
// "{}" becomes empty, and trimming removes the space this leaves at an end, so "bank {}" reads
// "bank".
void addEvidence(const SenseRule& rule, const std::string& hypothesis, const EvidenceHit& hit,
                 Gathered& gathered) {
    const double delta = hit.factor * rule.weight;
    if (delta == 0) return;
    const std::string text = Text::trimmed(
        Text::replacingAll(rule.description, "{}", hit.detail.value_or("")), Text::Whitespace::spacesAndTabs);
    gathered.listFor(hypothesis).push_back({hypothesis, rule.id, text, delta});
}

} // namespace

// The ranges in blocked and others must be in UTF-16 units of input, as they are compared with
// chunk ranges. A chunk gets a verdict if at least one rule with a named hypothesis speaks for it;
// without enabled rules the result is empty.
std::vector<SenseVerdict> SenseEvidenceEngine::judge(std::string_view input,
                                                     const std::vector<TextRange>& blocked,
                                                     const std::vector<TextRange>& others,
                                                     const std::vector<SenseFacts::Detection>& detections,
                                                     std::size_t total,
                                                     const std::optional<std::string>& region) const {
    const std::string settledRegion = region ? *region : currentRegion();
    std::vector<SenseRule> enabled;
    // rules() returned a copy, so its elements can be moved out, and a merge() or apply() on
    // another thread does not change the rules halfway through this judgement.
    for (SenseRule& rule : rules())
        if (rule.enabled) enabled.push_back(std::move(rule));
    if (enabled.empty()) return {};

    // Cue words pooled by hypothesis from the enabled cue rules. The contexts keep references to
    // this map and to units, so both must outlive the loop over the chunks.
    std::map<std::string, std::vector<std::string>> cueWords;
    for (const SenseRule& rule : enabled) {
        if (rule.kind != SenseRuleKind::cue) continue;
        std::vector<std::string>& words = cueWords[rule.hypothesis];
        words.insert(words.end(), rule.words.begin(), rule.words.end());
    }

    const std::u16string units = Text::toUTF16(input);
    std::vector<SenseVerdict> verdicts;
    for (const TextRange& chunkRange : chunkRanges(units)) {
        // Any overlap with a blocked range drops the whole chunk, not just the shared part.
        if (std::any_of(blocked.begin(), blocked.end(),
                        [&](const TextRange& b) { return intersects(b, chunkRange); }))
            continue;
        EvidenceContext context(*this, units, chunkRange, settledRegion, detections, cueWords, total);
        // Findings that overlap the chunk are left out, so that beside holds ranges outside it
        // alone.
        for (const TextRange& other : others)
            if (!intersects(other, chunkRange)) context.target.beside.push_back(other);
        // A total of 0 gives coverage 0 instead of a division by zero.
        context.coverage = total == 0 ? 0
                                      : static_cast<double>(nonWhitespaceCharacters(context.chunk.text)) /
                                            static_cast<double>(total);

        Gathered gathered;
        // First pass: rules with a named hypothesis. A rule whose check is not found is passed
        // over without stopping the others.
        for (const SenseRule& rule : enabled) {
            if (rule.hypothesis == "*") continue;
            SenseEvidenceChecks::Check check = SenseEvidenceChecks::find(rule.check);
            if (!check) continue;
            if (std::optional<EvidenceHit> hit = check(context, rule))
                addEvidence(rule, rule.hypothesis, *hit, gathered);
        }
        // This asks for one positive item, not a positive sum. With +1 and -3 for the same
        // hypothesis the chunk still gets a verdict, at score -2, though no wildcard rule is asked
        // about it.
        const bool positive =
            std::any_of(gathered.lists.begin(), gathered.lists.end(), [](const auto& entry) {
                return std::any_of(entry.second.begin(), entry.second.end(),
                                   [](const SenseEvidenceItem& item) { return item.delta > 0; });
            });
        if (!positive) continue;

        // Second pass: wildcard rules adjust hypotheses that already have a positive sum and
        // cannot bring up new ones. It has to follow the first pass, whose sums it reads.
        for (const SenseRule& rule : enabled) {
            if (rule.hypothesis != "*") continue;
            SenseEvidenceChecks::Check check = SenseEvidenceChecks::find(rule.check);
            if (!check) continue;
            // The targets are worked out anew for each rule, so earlier wildcard rules affect
            // later ones: a sum of 2 that receives -3 falls to -1, and the next rule skips that
            // hypothesis.
            std::vector<std::string> targets;
            for (const auto& [id, items] : gathered.lists)
                if (Gathered::sum(items) > 0) targets.push_back(id);
            for (const std::string& target : targets) {
                context.target.hypothesis = target;
                if (std::optional<EvidenceHit> hit = check(context, rule))
                    addEvidence(rule, target, *hit, gathered);
            }
            // Cleared so that the last target does not linger in the context after the rule is
            // done.
            context.target.hypothesis.reset();
        }

        std::vector<SenseHypothesisScore> scores;
        std::set<std::string> listed;
        // Walking hypotheses_ gives the scores its order, and evidence for an id it does not list
        // is dropped. scores can therefore be empty, which is why it is tested before front() is
        // used.
        for (const SenseHypothesisInfo& info : hypotheses_) {
            if (!listed.insert(info.id).second) continue; // a repeated id is listed once
            for (const auto& [id, items] : gathered.lists) {
                if (id == info.id) scores.push_back({info.id, info.ko, Gathered::sum(items), false, items});
            }
        }
        // The sort is stable, so equal scores keep the order of hypotheses_.
        std::stable_sort(
            scores.begin(), scores.end(),
            [](const SenseHypothesisScore& a, const SenseHypothesisScore& b) { return a.score > b.score; });
        if (!scores.empty()) {
            const SenseHypothesisScore& top = scores.front();
            const auto info =
                std::find_if(hypotheses_.begin(), hypotheses_.end(),
                             [&](const SenseHypothesisInfo& entry) { return entry.id == top.id; });
            // An unset certain compares unequal to false and so allows certainty; an explicit
            // false forbids it.
            const bool allowed = info == hypotheses_.end() || info->certain != false;
            // A lone hypothesis leads by default; otherwise the gap to the runner-up must reach
            // certainMargin, so a tie is not certain as long as that margin is above zero. Nothing
            // but the first score can be marked certain.
            const bool leads = scores.size() == 1 || top.score - scores[1].score >= certainMargin;
            if (top.score >= certainScore && allowed && leads) scores.front().certain = true;
        }
        verdicts.push_back({context.chunk.text, chunkRange, context.coverage, std::move(scores)});
    }
    return verdicts;
}

} // namespace velmo

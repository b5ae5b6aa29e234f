/*
 * Holds the tables and measures by which a text is sorted into kinds, such as domains, one-time
 * codes and timers, and searched for hints of an intent. The rules and cues are built at program
 * start and handed out by reference. TextTraits reads a text once, so that a rule's cheap pre-test
 * can rule out its pattern before the costlier search, and a rule may also carry checks on what
 * its pattern matched. The later functions work on UTF-16 ranges: addSignal turns a match into a
 * signal, and mergedRanges joins overlaps before covered characters or leftover words are counted.
 */
#include "Sense/Classifier/SenseClassifierPatterns.h"

#include "Base/Text.h"
#include "Detection/DetectorPatterns.h"
#include "Sense/Classifier/SenseSignalChecks.h"
#include "Sense/Facts/SenseEvidenceChecks.h"

#include <algorithm>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace velmo {

// The unit of all coverage figures here. The totals passed to addSignal and coverage have to be
// counted the same way, or the shares mean nothing.
std::size_t SenseLocal::nonWhitespaceCount(std::string_view text) {
    return nonWhitespaceCharacters(text);
}

namespace SenseIntentClassifier {

namespace {

using Predicate = bool (*)(std::string_view);

// The pattern also matches bare ten-place numbers, which are too common to trust. With "isbn" in
// the match any length passes; without it only thirteen places do, so "0-306-40615-2" alone is
// refused and "ISBN 0-306-40615-2" is kept.
bool acceptISBN(std::string_view matched) {
    if (Text::asciiLowercased(matched).find("isbn") != std::string::npos) return true;
    // Reached only without the word, so the digits of an "ISBN-13" prefix are never counted.
    // Hyphens and spaces are passed over, and X counts as a place because it can be the check
    // digit of a ten-place number.
    std::size_t count = 0;
    for (char32_t c : Text::codePoints(matched))
        if (Text::hasNumericType(c) || c == U'X' || c == U'x') ++count;
    return count == 13;
}

// A letter after "#", and not a colour code (3, 4, 6 or 8 hexadecimal digits).
bool acceptHashtag(std::string_view matched) {
    // Drops the "#", which is one byte. The match must not be empty and must begin with that sign,
    // as the hashtag pattern ensures.
    const std::u32string tag = Text::codePoints(matched.substr(1));
    if (!std::any_of(tag.begin(), tag.end(), [](char32_t c) { return u_isalpha(static_cast<UChar32>(c)); }))
        return false;
    // Digits and the letters a to f count in either case; one other character, such as "_" or a
    // Korean syllable, is enough to make the tag no colour.
    const bool hex = std::all_of(tag.begin(), tag.end(), [](char32_t c) {
        return c < 0x80 && Text::isASCIIHexDigit(static_cast<char>(c));
    });
    // "#fff", "#cafe" and "#facade" are refused as colours, while "#added", also hexadecimal but
    // five long, stays a hashtag. "#2024" has already been refused for want of a letter.
    const std::size_t n = tag.size();
    return !(hex && (n == 3 || n == 4 || n == 6 || n == 8));
}

// Asks for at least one digit and one letter. This drops a run of 32 digits, which is more likely
// a plain number, and 32 letters such as "deadbeef" written four times.
bool acceptHash(std::string_view matched) {
    const std::u32string points = Text::codePoints(matched);
    return std::any_of(points.begin(), points.end(), [](char32_t c) { return Text::hasNumericType(c); }) &&
           std::any_of(points.begin(), points.end(),
                       [](char32_t c) { return u_isalpha(static_cast<UChar32>(c)); });
}

// A small-letter start and at least two humps, over the whole text. It has the same core as the
// third "identifier" rule, so the two should change together.
const SensePattern camelHumpsPattern("^[a-z]+(?:[A-Z][a-z0-9]+){2,}$");

// Keeps a name from being reported both as "identifier" and as "identifierGuess". "parseJsonValue"
// has two humps and is refused here; "iPhone" has one, and "parseURL" has no small letter after
// its U, so both stay guesses. If the expression failed to compile, found gives false and each
// name is accepted.
bool acceptIdentifierGuess(std::string_view matched) {
    return !found(camelHumpsPattern.regex(), matched);
}

// Builds a rule that searches by expression. `needs` is tested against the traits of the whole
// text and must hold for any text the pattern could match: a test that is too strict loses matches
// silently, one that is too loose only costs time. `patternNeeds` travels inside the SensePattern
// instead.
Rule rule(std::string kind, std::string_view pattern, bool caseInsensitive, Predicate accept,
          Predicate validate, PreTest needs, SenseNeeds patternNeeds = {}) {
    Rule made{std::move(kind),  SensePattern(pattern, caseInsensitive, std::move(patternNeeds)),
              nullptr,          nullptr,
              std::move(needs), nullptr};
    // Set only when given, so that a rule without a check keeps a null member to test for.
    if (accept) made.accept = accept;
    if (validate) made.validate = validate;
    return made;
}

// File references are found by the text detector's own matcher, which follows its expression
// exactly but only tries where a name can begin.
Rule fileRefRule() {
    // The pattern is left empty and `find` is set in its place, so code that walks the rules must
    // handle both forms. The dot is the one thing asked of the text beforehand.
    Rule made{"fileRef", std::nullopt, nullptr, nullptr, [](const TextTraits& t) { return t.has(u'.'); },
              nullptr};
    made.find = [](std::u16string_view text) { return DetectorPatterns::fileReferences(text); };
    return made;
}

// Takes several patterns for cues whose parts differ in case handling or in needs; Cue::firstMatch
// then treats them as one.
Cue cue(SenseIntent intent, std::vector<SensePattern> parts, std::string label) {
    return Cue{intent, std::move(parts), std::move(label)};
}

// The usual form, with a single pattern, wrapped in a list of one.
Cue cue(SenseIntent intent, std::string_view pattern, bool caseInsensitive, std::string label,
        SenseNeeds needs = {}) {
    return cue(intent, {SensePattern(pattern, caseInsensitive, std::move(needs))}, std::move(label));
}

// Whether `before` may go before a match whose look-behind refuses ASCII letters, digits, "_" and
// the characters of `refused`: outside ASCII the pattern itself decides.
bool mayFollow(char32_t before, std::string_view refused) {
    // Zero stands for no character before. Letting too much through here is harmless, since the
    // look-behind is still applied; refusing too much would lose matches, so the refused
    // characters must be no more than those in the pattern's own look-behind.
    if (before == 0 || before >= 0x80) return true;
    const char c = static_cast<char>(before);
    return !Text::isASCIILetter(c) && !Text::isASCIIDigit(c) && c != '_' &&
           refused.find(c) == std::string_view::npos;
}

bool isASCIIAlphanumeric(char32_t c) {
    return c < 0x80 &&
           (Text::isASCIILetter(static_cast<char>(c)) || Text::isASCIIDigit(static_cast<char>(c)));
}

// A domain's first letter or digit, after no word character, "@", ".", "/", ":" or "-"; ignoring
// case, letters outside ASCII may match too (the Kelvin sign, the long s).
bool beginsDomain(char32_t before, char32_t c) {
    return (isASCIIAlphanumeric(c) || c >= 0x80) && mayFollow(before, "@./:-");
}

// A MAC address's first hexadecimal digit, after no word character, ":" or "-".
bool beginsMACAddress(char32_t before, char32_t c) {
    // In "00:1A:2B:3C:4D:5E" only the first "0" passes: the second follows a digit and the later
    // pairs follow a colon.
    return c < 0x80 && Text::isASCIIHexDigit(static_cast<char>(c)) && mayFollow(before, ":-");
}

// A model number's first capital or digit, after no word character or "-".
bool beginsModelNumber(char32_t before, char32_t c) {
    // In "WH-1000XM5" the "W" may begin a match, but the "H" follows a letter and the "1" a
    // hyphen. Small letters never begin one, because this part of the shop cue minds case.
    return ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) && mayFollow(before, "-");
}

// Composed syllables only. Single letters such as "ㅋ" lie outside the range, so they do not set
// the hangul trait that the "carPlate" rule waits for.
bool isHangulSyllable(char32_t c) {
    return c >= 0xAC00 && c <= 0xD7A3;
}
// Japanese kana and the main blocks of Chinese characters, with their compatibility forms. Rare
// characters above U+FFFF are not covered, which is enough for the timer units this trait guards.
bool isCJK(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}
// Fullwidth digits, capitals and small letters, the same three ranges as in the "fullwidth" rule;
// widening one without the other would hide matches.
bool isFullwidthAlnum(char32_t c) {
    return (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A);
}
// Each of these takes one UTF-16 unit, so lines can test units without decoding pairs. A vertical
// tab or form feed does not end a line.
bool isLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == u'\u0085' || c == u'\u2028' || c == u'\u2029';
}

} // namespace

// Gathers everything the pre-tests ask in a single pass over code points. `lower` starts as a copy
// and has only its ASCII capitals changed in place, so its length and positions stay those of the
// text, and a letter such as "É" keeps its case.
TextTraits::TextTraits(std::u16string_view text) : lower(text) {
    // Runs of decimal digits joined by single dots, counted as they are read.
    std::size_t dottedRuns = 0;
    bool inDigits = false, afterDot = false;
    // The last three characters, zero while there are none. They look back over code points, not
    // units.
    char32_t previous = 0, beforePrevious = 0, thirdBack = 0;
    const auto isCapital = [](char32_t c) { return c >= 'A' && c <= 'Z'; };
    const auto isASCIIDigit = [](char32_t c) { return c >= '0' && c <= '9'; };
    for (std::size_t i = 0; i < text.size();) {
        std::size_t next = i;
        const char32_t c = UTF16Walk::codePointAt(text, i, next);
        // Decimal digits of other scripts count towards dotted numbers as well, since a pattern's
        // \d may match them.
        const bool decimal = c < 0x80 ? isASCIIDigit(c) : u_isdigit(static_cast<UChar32>(c)) != 0;
        if (decimal) {
            // A run right after a single dot adds to the count, any other starts again at one.
            // "1.2.3" goes 1, 2, 3 and sets dottedNumbers at its last digit; "1..2" ends at 1.
            // Version numbers need three runs and an IPv4 address has four, so three is enough for
            // both.
            if (!inDigits) dottedRuns = afterDot ? dottedRuns + 1 : 1;
            if (dottedRuns >= 3) dottedNumbers = true;
            inDigits = true;
            afterDot = false;
        } else {
            // A dot counts only straight after a digit. A second dot or any other character clears
            // the count.
            afterDot = inDigits && c == '.';
            if (!afterDot) dottedRuns = 0;
            inDigits = false;
        }
        // Two ASCII capitals followed directly by two ASCII digits, as an IBAN begins: in "GB29"
        // this holds at the "9". An IBAN with digits of another script is not seen here, which is
        // why its rule also accepts a text with non-ASCII characters, a capital and a number.
        if (isASCIIDigit(c) && isASCIIDigit(previous) && isCapital(beforePrevious) && isCapital(thirdBack))
            capitalsDigits = true;
        // A capital right after a small letter, as at the "J" of "parseJson". Both camel-case
        // rules need such a place, so text without one skips them.
        if (isCapital(c) && previous >= 'a' && previous <= 'z') camelHump = true;
        // Shifts the window only after the tests above have used it, oldest first; in another
        // order a value would be overwritten before it is passed on.
        thirdBack = beforePrevious;
        beforePrevious = previous;
        previous = c;
        // The Kelvin sign and the long s match "k" and "s" when case is ignored, yet stay as they
        // are in `lower`. A word test would then miss "paſſword" although the pattern finds it, so
        // the rules for one-time codes let such text through.
        if (c == 0x212A || c == 0x017F) folding = true;
        if (c < 0x80) {
            if (c >= 'A' && c <= 'Z') {
                upper = true;
                // An ASCII character is one unit long, so `i` is its exact place in the copy.
                lower[i] = static_cast<char16_t>(c - 'A' + 'a');
            } else if (isASCIIDigit(c)) {
                // `digit` stands for ASCII digits alone, while `number` also takes other
                // characters with a numeric value. `numbers` counts characters, not runs: "2024"
                // adds four. The "isbn" rule asks for nine, because a ten-place number may end in
                // X.
                digit = number = true;
                ++numbers;
            }
        } else {
            nonASCII = true;
            if (Text::hasNumericType(c)) {
                number = true;
                ++numbers;
            }
            // A character sets at most one script trait, but a mixed text can gather several.
            if (isHangulSyllable(c))
                hangul = true;
            else if (isCJK(c))
                cjk = true;
            else if (c >= 0x0600 && c <= 0x06FF)
                arabic = true;
            else if (isFullwidthAlnum(c))
                fullwidth = true;
        }
        i = next;
    }
}

// Finds the word anywhere, even inside another: "in" is found in "minute". ASCII letters must be
// given small, as `lower` holds them; that is why the "jwt" rule asks for "eyj" although its
// pattern wants "eyJ".
bool TextTraits::hasWord(std::string_view word) const {
    const std::u16string units = Text::toUTF16(word);
    return lower.find(units) != std::u16string::npos;
}

// One word is enough; an empty list gives false.
bool TextTraits::hasAnyWord(std::initializer_list<std::string_view> words) const {
    return std::any_of(words.begin(), words.end(), [&](std::string_view word) { return hasWord(word); });
}

// An expression that did not compile counts as not found, so a caller cannot tell that from a
// plain miss.
bool found(const std::optional<Regex>& regex, std::string_view text) {
    return regex && regex->firstMatch(text).has_value();
}

namespace {

// Built with the program, so that every pattern is listed from its start; each compiles on first use.
const std::vector<Rule> ruleTable = {
    rule("markdownLink", R"re(\[[^\]\n]{1,200}\]\((?:https?://|mailto:|/|#)[^)\s]*\))re", false, nullptr,
         nullptr, [](const TextTraits& t) { return t.has(u']') && t.has(u'('); }),
    rule(
        "domain",
        R"re((?<![@\w./:-])(?:[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?\.)+(?:com|net|org|io|co|kr|jp|de|fr|uk|cn|dev|app|ai|me|us|info|biz|edu|gov|tv|xyz|site|blog|cc)(?:\.(?:kr|jp|uk|cn))?(?::\d{2,5})?(?:/[^\s]*)?(?![\w@-]))re",
        true, nullptr, nullptr, [](const TextTraits& t) { return t.has(u'.'); }, {{}, false, beginsDomain}),
    rule(
        "path",
        R"re((?<![\w:./])(?:~(?=/)|/(?:Users|Applications|Library|System|Volumes|private|tmp|var|usr|opt|etc|bin|sbin|home|Developer|Documents)(?=/|\s|$))(?:/(?:\\ |[^\s/])+)*/?)re",
        false, nullptr, nullptr, [](const TextTraits& t) { return t.has(u'/'); }),
    rule("path", R"re((?<!\w)[A-Za-z]:\\(?:[^\\/:*?"<>|\r\n]+\\)*[^\\/:*?"<>|\s]*)re", false, nullptr,
         nullptr, [](const TextTraits& t) { return t.has(u':') && t.has(u'\\'); }),
    fileRefRule(),
    rule("coordinate", R"re((?<![\d.])-?\d{1,3}\.\d{3,}\s?,\s?-?\d{1,3}\.\d{3,}(?![\d.]))re", false, nullptr,
         isValidCoordinate, [](const TextTraits& t) { return t.number && t.has(u'.') && t.has(u','); }),
    rule("coordinate", R"re(\d{1,3}(?:\.\d+)?°\s?[NS][,\s]+\d{1,3}(?:\.\d+)?°\s?[EW])re", false, nullptr,
         isValidCoordinate, [](const TextTraits& t) { return t.has(u'\u00B0'); }),
    rule(
        "coordinate",
        R"re(\d{1,3}°\s?\d{1,2}['′]\s?\d{1,2}(?:\.\d+)?["″]?\s?[NS][,\s]+\d{1,3}°\s?\d{1,2}['′]\s?\d{1,2}(?:\.\d+)?["″]?\s?[EW])re",
        false, nullptr, isValidCoordinate, [](const TextTraits& t) { return t.has(u'\u00B0'); }),
    rule("resolution", R"re((?<![\w.])\d{3,5}\s?[x×]\s?\d{3,5}(?![\w.]))re", false, nullptr, nullptr,
         [](const TextTraits& t) { return t.number && (t.has(u'x') || t.has(u'\u00D7')); }),
    rule(
        "isbn",
        R"re((?<![\w-])(?:ISBN(?:-1[03])?:?\s*)?(?:97[89](?:[- ]?\d){10}|\d(?:[- ]?\d){8}[- ]?[\dX])(?![\w-]))re",
        true, acceptISBN, isValidISBN, [](const TextTraits& t) { return t.numbers >= 9; }),
    rule("hashtag", R"re((?<![\w&#])#[\p{L}\p{N}_]{2,50})re", false, acceptHashtag, nullptr,
         [](const TextTraits& t) { return t.has(u'#'); }),
    rule("mention", R"re((?<![\w@.])@[A-Za-z0-9_]{2,30}(?![\w@]|\.\w))re", false, nullptr, nullptr,
         [](const TextTraits& t) { return t.has(u'@'); }),
    rule(
        "carPlate",
        R"re((?<!\d)\d{2,3}[가나다라마거너더러머버서어저고노도로모보소오조구누두루무부수우주아바사자배하허호]\s?\d{4}(?!\d))re",
        false, nullptr, nullptr, [](const TextTraits& t) { return t.number && t.hangul; }),
    rule("jwt", R"re((?<![\w-])eyJ[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]*(?![\w-]))re", false,
         nullptr, isValidJWT, [](const TextTraits& t) { return t.hasWord("eyj"); }),
    rule(
        "sshKey",
        R"re((?<![\w-])(?:ssh-(?:rsa|ed25519|dss)|ecdsa-sha2-nistp(?:256|384|521))\s+[A-Za-z0-9+/]{40,}={0,3}(?:[ \t]+\S+)?)re",
        false, nullptr, isValidSSHKey,
        [](const TextTraits& t) { return t.hasWord("ssh-") || t.hasWord("ecdsa-"); }),
    rule("ethAddress", R"re((?<!\w)0x[a-fA-F0-9]{40}(?!\w))re", false, nullptr, nullptr,
         [](const TextTraits& t) { return t.hasWord("0x"); }),
    rule("btcAddress", R"re((?<!\w)[13][a-km-zA-HJ-NP-Z1-9]{25,34}(?!\w))re", false, nullptr,
         isValidBase58Check, [](const TextTraits& t) { return t.number; }),
    rule("btcAddress", R"re((?<!\w)bc1[a-z0-9]{25,59}(?!\w))re", false, nullptr, isValidBech32,
         [](const TextTraits& t) { return t.hasWord("bc1"); }),
    rule("iban",
         R"re((?<![A-Za-z0-9])[A-Z]{2}\d{2}(?: ?[A-Z0-9]{4}){2,7}(?: ?[A-Z0-9]{1,3})?(?![A-Za-z0-9]))re",
         false, nullptr, isValidIBAN,
         [](const TextTraits& t) { return t.capitalsDigits || (t.nonASCII && t.upper && t.number); }),
    rule(
        "uuid",
        R"re((?<![0-9a-fA-F-])[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}(?![0-9a-fA-F-]))re",
        false, nullptr, nullptr, [](const TextTraits& t) { return t.has(u'-'); }),
    rule("hash", R"re((?<![0-9a-fA-F])(?:[0-9a-fA-F]{64}|[0-9a-fA-F]{40}|[0-9a-fA-F]{32})(?![0-9a-fA-F]))re",
         false, acceptHash, nullptr, [](const TextTraits& t) { return t.number; }),
    rule("ipv4", R"re((?<![\d.])(?:\d{1,3}\.){3}\d{1,3}(?![\d.]))re", false, nullptr, isValidIPv4,
         [](const TextTraits& t) { return t.dottedNumbers; }),
    rule("macAddress", R"re((?<![\w:-])(?:[0-9A-Fa-f]{2}[:-]){5}[0-9A-Fa-f]{2}(?![\w:-]))re", false, nullptr,
         nullptr, [](const TextTraits& t) { return t.has(u':') || t.has(u'-'); }, {{}, false, beginsMACAddress}),
    rule("semver", R"re((?<![\w.])v\d+\.\d+\.\d+(?:[-+][0-9A-Za-z.+-]+)?(?![\w.]))re", false, nullptr,
         nullptr, [](const TextTraits& t) { return t.dottedNumbers; }),
    rule("semver", R"re((?<![\w.])\d+\.\d+\.\d+[-+][0-9A-Za-z.+-]+(?![\w.]))re", false, nullptr, nullptr,
         [](const TextTraits& t) { return t.dottedNumbers; }),
    rule("semverLoose", R"re((?<![\w.])\d{1,3}\.\d{1,3}\.\d{1,3}(?![\w.]))re", false, nullptr, nullptr,
         [](const TextTraits& t) { return t.dottedNumbers; }),
    rule(
        "otp",
        R"re((?<![A-Za-z])(?:인증\s?번호|인증\s?코드|확인\s?코드|승인\s?번호|보안\s?코드|verification\s?code|security\s?code|confirmation\s?code|login\s?code|one[- ]time\s?(?:code|password|passcode)|OTP|passcode|your\s+code\s+is|認証コード|確認コード|验证码|驗證碼|Bestätigungscode|Verifizierungscode|code\s+de\s+vérification|código\s+de\s+(?:verificación|confirmación|verificação)|codice\s+di\s+verifica|رمز\s?التحقق|رمز\s?التأكيد)(?![A-Za-z])[^\d\n]{0,14}?(?<!\d)\d{4,8}(?!\d))re",
        true, nullptr, nullptr,
        [](const TextTraits& t) {
            // The four words cover the phrases written in ASCII: "passcode" and
            // "Verifizierungscode" hold "code". Phrases in other scripts or with accents get
            // through by nonASCII. A new phrase in ASCII without one of these words would need its
            // own entry here.
            return t.number &&
                   (t.folding || t.nonASCII || t.hasAnyWord({"code", "otp", "password", "codice"}));
        }),
    rule(
        "otp",
        R"re((?<!\d)\d{4,8}(?!\d)[^\d\n]{0,14}?(?<![A-Za-z])(?:인증\s?번호|인증\s?코드|확인\s?코드|승인\s?번호|보안\s?코드|verification\s?code|security\s?code|confirmation\s?code|login\s?code|one[- ]time\s?(?:code|password|passcode)|OTP|passcode|your\s+code\s+is|認証コード|確認コード|验证码|驗證碼|Bestätigungscode|Verifizierungscode|code\s+de\s+vérification|código\s+de\s+(?:verificación|confirmación|verificação)|codice\s+di\s+verifica|رمز\s?التحقق|رمز\s?التأكيد)(?![A-Za-z]))re",
        true, nullptr, nullptr,
        [](const TextTraits& t) {
            // The same test for the other order, number first, as in "482913 is your OTP", where
            // nine characters lie between; both patterns allow up to fourteen, with no digit or
            // line break among them.
            return t.number &&
                   (t.folding || t.nonASCII || t.hasAnyWord({"code", "otp", "password", "codice"}));
        }),
    rule("wifi", R"re(WIFI:(?:[A-Z]:(?:\\.|[^;\\])*;)+;?)re", true, nullptr, nullptr,
         [](const TextTraits& t) { return t.hasWord("wifi:"); }),
    rule(
        "wifi",
        R"re((?:SSID|와이파이|wi-?fi|네트워크(?:\s?이름)?)\s*[:=：]\s*[^\n/|;,]+?\s*[\n/|;,]\s*(?:PW|PASS(?:WORD)?|비밀번호|비번|암호|패스워드)\s*[:=：]\s*[^\n]+)re",
        true, nullptr, nullptr,
        [](const TextTraits& t) { return t.has(u':') || t.has(u'=') || t.has(u'\uFF1A'); }),
    rule(
        "wifi",
        R"re((?:PW|PASS(?:WORD)?|비밀번호|비번|암호|패스워드)\s*[:=：]\s*[^\n/|;,]+?\s*[\n/|;,]\s*(?:SSID|와이파이|wi-?fi|네트워크(?:\s?이름)?)\s*[:=：]\s*[^\n]+)re",
        true, nullptr, nullptr,
        [](const TextTraits& t) { return t.has(u':') || t.has(u'=') || t.has(u'\uFF1A'); }),
    rule(
        "timer",
        R"re((?<!\d)\d+(?:\.\d+)?\s?(?:분|초|시간|時間|分钟|分鐘|小时|小時|秒钟|分|秒)\s?(?:뒤|후|이내|동안)(?:에)?)re",
        false, nullptr, nullptr,
        [](const TextTraits& t) {
            // Shorter units stand for longer ones: "分" is part of "分钟" and "分鐘", and "秒" of "秒钟",
            // so each unit of the pattern has an entry that finds it.
            return t.number && t.hasAnyWord({"분", "초", "시간", "時間", "分", "小时", "小時", "秒"});
        }),
    rule("timer", R"re((?<!\d)\d+(?:\.\d+)?\s?(?:時間|分|秒)\s?後)re", false, nullptr, nullptr,
         [](const TextTraits& t) { return t.number && t.cjk; }),
    rule("timer", R"re((?<!\d)\d+(?:\.\d+)?\s?(?:分钟|分鐘|小时|小時|秒钟|秒|分)\s?(?:后|後))re", false,
         nullptr, nullptr, [](const TextTraits& t) { return t.number && t.cjk; }),
    rule(
        "timer",
        R"re(\bin\s+\d+(?:\.\d+)?\s?(?:min(?:ute)?s?|sec(?:ond)?s?|hours?|hrs?|Minuten?|Stunden?|Sekunden?|minutes?|heures?|secondes?|minutos?|horas?|segundos?|minuti|ore|secondi)\b)re",
        true, nullptr, nullptr, [](const TextTraits& t) { return t.number && t.hasWord("in"); }),
    rule(
        "timer",
        R"re(\b(?:dans|en|tra|em)\s+\d+\s?(?:minutes?|heures?|secondes?|minutos?|horas?|segundos?|minuti|ore|secondi|min)\b)re",
        true, nullptr, nullptr, [](const TextTraits& t) { return t.number; }),
    rule("timer", R"re(بعد\s?\d+\s?(?:دقيقة|دقائق|ساعة|ساعات|ثانية|ثوان))re", false, nullptr, nullptr,
         [](const TextTraits& t) { return t.number && t.arabic; }),
    rule("timer", R"re((?<![\w:])\d{1,2}:[0-5]\d:[0-5]\d(?![\d:]))re", false, nullptr, nullptr,
         [](const TextTraits& t) { return t.number && t.has(u':'); }),
    rule("identifier", R"re((?<![\w.])[a-z][a-z0-9]*(?:_[a-z0-9]+)+(?!\w))re", false, nullptr, nullptr,
         [](const TextTraits& t) { return t.has(u'_'); }),
    rule("identifier", R"re((?<![\w.])[A-Z][A-Z0-9]*(?:_[A-Z0-9]+)+(?!\w))re", false, nullptr, nullptr,
         [](const TextTraits& t) { return t.has(u'_'); }),
    rule("identifier", R"re((?<![\w.])[a-z]+(?:[A-Z][a-z0-9]+){2,}(?!\w))re", false, nullptr, nullptr,
         [](const TextTraits& t) { return t.camelHump; }),
    rule("identifierGuess", R"re((?<![\w.])[a-z]+[A-Z][A-Za-z0-9]*(?!\w))re", false, acceptIdentifierGuess,
         nullptr, [](const TextTraits& t) { return t.camelHump; }),
    rule("fullwidth", R"re([０-９Ａ-Ｚａ-ｚ]+)re", false, nullptr, nullptr,
         [](const TextTraits& t) { return t.fullwidth; }),
    rule("rrn", R"re((?<!\d)\d{6}-[1-8]\d{6}(?!\d))re", false, nullptr, isValidRRN,
         [](const TextTraits& t) { return t.number && t.has(u'-'); }),
};

// Where a cue lists needed texts, each alternative of its pattern must contain one of them, or it
// is never searched for. A stem may serve: "comprar" also covers "comprare", and "seg" stops short
// of the accent in "según". The shop cue has two parts because model numbers are narrowed by where
// they can begin, and buying words by the words themselves.
const std::vector<Cue> cueTable = {
    cue(SenseIntent::remind,
        R"re(까지|마감|기한|잊지\s?(?:말|마)|리마인드|\bdeadline\b|\bdue\b|\bby\s+(?:mon|tue|wed|thu|fri|sat|sun|tomorrow|tonight|noon|eod|end of|next|\d)|don[’']?t forget|\bremind|までに|期限|締め切り|忘れず|之前完成|截止|截至|别忘|別忘|\bbis\s+(?:Montag|Dienstag|Mittwoch|Donnerstag|Freitag|morgen)|spätestens|\bFrist\b|d['’]ici\s|n['’]oubli|\bhasta\s+el\b|no olvides|non dimenticare|não esqueça|لا تنس|موعد)re",
        true, "마감 표현"),
    cue(SenseIntent::shop,
        {SensePattern(
             R"re((?<![\w-])(?=[A-Z0-9-]*[A-Z])(?=[A-Z0-9-]*\d)[A-Z0-9]{1,6}-[A-Z0-9]{2,8}(?:-[A-Z0-9]{1,8})?(?![\w-])|(?<![\w-])[A-Z]{1,4}\d{3,5}[A-Z]{0,3}(?![\w-]))re",
             false, {{}, false, beginsModelNumber}),
         SensePattern(
             R"re(아이폰|갤럭시|맥북|에어팟|\biPhone\b|\bGalaxy\b|\bMacBook\b|\bAirPods\b|\bPixel\b|\biPad\b|\bPS5\b|사고 싶|구매|구입|주문|\bbuy\b|\bpurchase\b|購入|购买|購買|kaufen|acheter|comprar|comprare)re",
             false, {{"아이폰",   "갤럭시", "맥북", "에어팟",  "iPhone", "Galaxy",  "MacBook", "AirPods",
                      "Pixel",    "iPad",   "PS5",  "사고 싶", "구매",   "구입",    "주문",    "buy",
                      "purchase", "購入",   "购买", "購買",    "kaufen", "acheter", "comprar"}})},
        "모델 번호·구매 낱말"),
    cue(SenseIntent::book,
        R"re(예약|\breserv|\bbooking\b|\bbook (?:a|an|the|me)\b|予約|预订|預訂|預約|buchen|Reservierung|réserver|réservation|reservar|prenot|حجز)re",
        true, "예약 낱말"),
    cue(SenseIntent::factCheck,
        R"re((?<!\d)\d+(?:\.\d+)?\s?%|\baccording to\b|\bstudies (?:show|say)\b|연구에 따르면|조사 결과|통계에 따르면|세계 최|によると|根据|laut\s|selon\s|según\s|secondo\s)re",
        true, "수치·주장 표현",
        {{"%", "according to", "studies ", "연구에 따르면", "조사 결과", "통계에 따르면", "세계 최",
          "によると", "根据", "laut", "selon", "seg", "secondo"},
         true}),
    cue(SenseIntent::explain,
        R"re(\b(?:what is|what does|what are|meaning of|stands for|explain)\b|이란|무슨 뜻|뭔 뜻|무엇인|とは|什么意思|是什么|was ist|qu['’]est-ce|qué es|cos['’]è|o que é|ما هو)re",
        true, "설명 요청 표현"),
    cue(SenseIntent::rewrite, R"re(ㅋ{2,}|ㅎ{2,}|ㅠ|ㅜ|!{2,}|~{2,}|\.{3,})re", false, "구어체 표현"),
};

} // namespace

// A kind can appear more than once, as "timer" does for its languages and layouts, so a search by
// kind must not stop at the first rule. The table is built during start-up and must not be read by
// the initialisers of globals in other files, whose order is not fixed.
const std::vector<Rule>& rules() {
    return ruleTable;
}

// Gives the match that starts earliest, whichever part found it. In "buy WH-1000XM5" the model
// number is found first, at 4, and then replaced by "buy" at 0. No part can be skipped for that
// reason. The result is empty when none matches.
std::optional<RegexMatch> Cue::firstMatch(std::u16string_view units) const {
    std::optional<RegexMatch> first;
    for (const SensePattern& part : parts) {
        std::optional<RegexMatch> match = part.firstMatch(units);
        // The strict comparison leaves a tie with the part listed first.
        if (match && (!first || match->range().location < first->range().location)) first = std::move(match);
    }
    return first;
}

// Under the same start-up condition as rules. An intent has one entry here, with its label for
// display or logging left in Korean.
const std::vector<Cue>& cues() {
    return cueTable;
}

// Makes a pattern and an accessor of the given name, so the two cannot drift apart. The accessor
// may hand back an empty optional if the expression does not compile; found takes that into
// account, direct use must test for it.
#define VELMO_PATTERN(name, pattern, caseInsensitive)                                                        \
    const SensePattern name##Pattern(pattern, caseInsensitive);                                              \
    const std::optional<Regex>& name() {                                                                     \
        return name##Pattern.regex();                                                                        \
    }

// Checks the shape only: 13 to 19 digits, with one space or hyphen allowed after each. That
// includes the last, so in "4111 1111 1111 1111 is" the match takes the space before "is"; count
// the digits, not the length.
VELMO_PATTERN(cardRunRegex, R"re((?<![\d-])(?:\d[ -]?){13,19}(?![\d-]))re", false)
VELMO_PATTERN(flightCodeRegex, R"re(^[A-Z]{2}\s?\d{2,4}$)re", false)
VELMO_PATTERN(listLineRegex, R"re(^\s*(?:[-*•·▪◦+]\s+|\d{1,3}[.)]\s+|\[[ xX]\]\s*|[-*]\s\[[ xX]\]\s)\S)re",
              false)
VELMO_PATTERN(
    errorStartRegex,
    R"re(^(?:[A-Za-z_][\w.]*(?:Error|Exception)\s*:|(?i:error:|fatal:|fatal error:|fatal python error:)|Traceback \(most recent call last\)|npm ERR!|Caused by:|Exception in thread|panic:|error\[E\d+\]|에러:|오류:))re",
    false)
VELMO_PATTERN(
    errorPhraseRegex,
    R"re(\b[A-Za-z]+(?:Error|Exception)\s*:|\berror:|\bfatal:|\bnpm ERR!|\bCaused by:|\bException in thread\b|\bfailed (?:to|with)\b|\b(?:build|test|install|compile|compilation|connection|command|deployment) failed\b|\bsegmentation fault\b|\bpanic:|\bunhandled (?:exception|rejection)\b|\bcannot find module\b|\bundefined is not\b|error\[E\d+\]|에러:|오류:)re",
    true)
VELMO_PATTERN(
    stackLineRegex,
    R"re(^\s*at\s+(?:[^\s(]+\s+){0,2}[^\s(]*\([^)\n]*:\d+(?::\d+)?\)\s*$|^\s*at\s+[^\s(]+:\d+(?::\d+)?\s*$|^\s*File "[^"\n]*", line \d+|^\s*\.\.\. \d+ more|^\s*#\d+\s+0x)re",
    false)
VELMO_PATTERN(errorWordRegex, R"re(\b(?:error|exception|failed|failure)\b)re", true)
VELMO_PATTERN(base64Regex, R"re((?<![A-Za-z0-9+/=_-])[A-Za-z0-9+/]{16,}={0,2}(?![A-Za-z0-9+/=]))re", false)
VELMO_PATTERN(ipv6Regex, R"re((?<![\w:.])[0-9A-Fa-f:]{2,39}(?![\w:.]))re", false)
VELMO_PATTERN(mediaURIRegex, R"re(spotify:(?:track|album|playlist|episode):[A-Za-z0-9]+)re", false)
VELMO_PATTERN(letterQuantityRegex, R"re(^\d+(?:[.,]\d+)?[A-Za-z]$)re", false)
// Two or more spaces between other characters, or one no-break space, zero-width space,
// zero-width non-joiner, zero-width joiner, byte-order mark or ideographic space.
VELMO_PATTERN(multiSpaceRegex, R"re((?<=\S) {2,}(?=\S)|[\u00A0\u200B-\u200D\uFEFF\u3000])re", false)
VELMO_PATTERN(
    flightNumberRegex,
    R"re((?<![\w-])(?:KE|OZ|LJ|7C|TW|ZE|BX|RS|JL|NH|MM|UA|AA|DL|WN|B6|AS|AC|BA|LH|AF|KL|LX|OS|IB|AY|SK|AZ|EI|TK|EK|QR|EY|SQ|CX|CA|MU|CZ|BR|CI|VN|TG|MH|GA|PR|QF|NZ|AI|5J) ?\d{1,4}(?![\w-]))re",
    false)

#undef VELMO_PATTERN

// The shapes of code; each holds one of the texts it needs, so that prose without any of them is
// never searched.
const SensePattern codeShapes(
    R"re((?m)^\h*(?:SELECT|INSERT INTO|UPDATE|DELETE FROM|CREATE TABLE|ALTER TABLE|DROP TABLE)\b|</?[A-Za-z][\w:-]*(?:\s[^<>]*)?/?>|^\h*(?:import|def|func|function|const|var|#include|package)\s+\S|[;{}]\s*$|=>|->|::|\\[dswDSW][+*{]|\[\^?[^\]\s]{1,200}\][+*?]|^\h*(?:let|val)\s+(?:mut\s+)?[A-Za-z_]\w*\s*(?::\s*[\w.\[\]<>?]+\s*)?=(?!=)|^\h*(?:fn|class|struct|enum|interface|protocol)\s+[A-Za-z_]\w*\s*[({:<]|\b[A-Za-z_]\w*\.[A-Za-z_]\w*\([^()\n]*\)|=\s*[A-Za-z_][\w.]*\([^()\n]*\))re",
    false,
    {{"SELECT", "INSERT INTO", "UPDATE", "DELETE FROM", "CREATE TABLE", "ALTER TABLE", "DROP TABLE", "<",
      "import", "def",         "func",   "const",       "var",          "#include",    "package",    ";",
      "{",      "}",           "=>",     "->",          "::",           "\\",          "[",          "let",
      "val",    "fn",          "class",  "struct",      "enum",         "interface",   "protocol",   "("}});

// Returns the whole SensePattern, not its expression as the accessors above do, so that the list
// of needed texts stays with it.
const SensePattern& codePattern() {
    return codeShapes;
}

// Built on the first call, which the language makes safe from several threads, and constant
// afterwards. The transparent comparison allows a look-up by string_view without making a string.
// Words must match exactly, so "Git" is not found.
const std::set<std::string, std::less<>>& shellCommands() {
    static const std::set<std::string, std::less<>> words = {
        "brew",   "git",     "npm",    "npx",      "pnpm",  "yarn",    "cd",   "ls",   "curl",
        "ssh",    "scp",     "docker", "defaults", "sudo",  "swift",   "pip",  "pip3", "uv",
        "python", "python3", "node",   "mkdir",    "chmod", "kubectl", "cargo"};
    return words;
}

// All in small letters; a word has to be lowered before the look-up, or "The" at the start of a
// sentence is missed.
const std::set<std::string, std::less<>>& proseWords() {
    static const std::set<std::string, std::less<>> words = {
        "is", "are",  "was", "were", "the",  "a",    "an",   "every", "to",   "of",   "and",  "or",
        "in", "on",   "for", "with", "my",   "your", "you",  "we",    "it",   "this", "that", "at",
        "by", "from", "be",  "not",  "very", "so",   "just", "about", "when", "how",  "what"};
    return words;
}

// Names have to equal the kinds used in signals letter for letter; renaming one in the rule table
// alone would quietly drop it from this set. Of the table's kinds, "hashtag", "mention",
// "identifier", "identifierGuess", "fullwidth" and "rrn" are left out.
const std::set<std::string, std::less<>>& engineBlockedKinds() {
    static const std::set<std::string, std::less<>> kinds = {
        "isbn",     "ipv4",        "ipv6",   "coordinate",   "resolution",    "timer",      "otp",
        "semver",   "semverLoose", "iban",   "macAddress",   "ethAddress",    "btcAddress", "hash",
        "uuid",     "jwt",         "sshKey", "carPlate",     "extensionCode", "amount",     "quantity",
        "timeZone", "color",       "wifi",   "markdownLink", "url",           "domain",     "path",
        "fileRef",  "email",       "base64"};
    return kinds;
}

// Shares no kind with engineBlockedKinds. A guess is a kind of its own, so "phone" does not bring
// in "phoneGuess"; each is listed. Only "rrn" comes from the rule table above.
const std::set<std::string, std::less<>>& verdictReplacedKinds() {
    static const std::set<std::string, std::less<>> kinds = {
        "phone",     "phoneGuess", "date",          "dateGuess", "math",
        "mathGuess", "tracking",   "trackingGuess", "card",      "rrn"};
    return kinds;
}

const std::vector<std::string>& mediaHosts() {
    static const std::vector<std::string> hosts = {"youtube.com",    "youtu.be",        "vimeo.com",
                                                   "twitch.tv",      "dailymotion.com", "spotify.com",
                                                   "soundcloud.com", "music.apple.com", "tiktok.com"};
    return hosts;
}

// Trims spaces and tabs and moves the range along, so that text and range still describe the same
// units: "  a b " at {0, 6} becomes "a b" at {2, 3}. A blank line gives nothing. The range must
// lie within the text, as it is not checked here.
std::optional<Line> lineRecord(std::u16string_view text, TextRange line) {
    std::size_t start = line.location, end = line.end();
    const auto blank = [](char16_t c) { return Text::isWhitespace(c, Text::Whitespace::spacesAndTabs); };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    if (start == end) return std::nullopt;
    return Line{Text::fromUTF16(text.substr(start, end - start)), TextRange{start, end - start}};
}

// Blank lines are left out, so an index into the result is not a line number of the text; use the
// ranges for places.
std::vector<Line> lines(std::u16string_view text) {
    std::vector<Line> found;
    std::size_t start = 0;
    // Runs one step past the end, so that a last line without a break is closed too. The size test
    // in the next line comes first for that reason: at the last step there is no unit to read.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text[i])) continue;
        if (auto line = lineRecord(text, TextRange{start, i - start})) found.push_back(std::move(*line));
        // Steps over CR LF as one break. In "a\r\nb" the first line is {0, 1}, `i` moves on to 2,
        // and the next line starts at 3.
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    return found;
}

// Ranges that are empty or reach outside the text are dropped without notice, so callers may pass
// them on unchecked. `total` is the non-whitespace count of the whole text, computed once by the
// caller.
void addSignal(std::string_view kind, TextRange range, std::optional<bool> validated,
               std::u16string_view text, std::size_t total, std::vector<SenseSignal>& signals) {
    // The location is tested before it is subtracted, so the difference cannot wrap; adding
    // location and length instead could overflow.
    if (range.length == 0 || range.location > text.size() || range.length > text.size() - range.location)
        return;
    std::string covered = Text::fromUTF16(text.substr(range.location, range.length));
    // The signal's own share, whitespace aside: in "call 1234" the number covers 4 of 8
    // characters, 0.5. A total of zero gives 0 instead of a division by zero.
    const double coverage = total == 0 ? 0
                                       : static_cast<double>(SenseLocal::nonWhitespaceCount(covered)) /
                                             static_cast<double>(total);
    signals.push_back(
        SenseSignal{std::string(kind), std::move(covered), range, coverage, validated, std::nullopt, false});
}

// Gives sorted ranges inside the text, with gaps between them. {4, 2}, {0, 4} and {10, 3} become
// {0, 6} and {10, 3}. It takes its own copy, so the caller's list keeps its order.
std::vector<TextRange> mergedRanges(std::vector<TextRange> ranges, std::u16string_view text) {
    std::erase_if(ranges, [&](TextRange range) {
        return range.length == 0 || range.location > text.size() ||
               range.length > text.size() - range.location;
    });
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](TextRange a, TextRange b) { return a.location < b.location; });
    std::vector<TextRange> merged;
    for (TextRange range : ranges) {
        // Ranges that merely touch are joined as well. Comparing with the last one is enough,
        // because the list is sorted by start.
        if (!merged.empty() && merged.back().end() >= range.location) {
            // The larger end is kept, since a range may lie inside the one before: {2, 3} after
            // {0, 10} must not shorten it.
            const std::size_t end = std::max(merged.back().end(), range.end());
            merged.back().length = end - merged.back().location;
        } else {
            merged.push_back(range);
        }
    }
    return merged;
}

// Merges first, so that a character under several ranges counts once.
std::size_t coveredCount(const std::vector<TextRange>& ranges, std::u16string_view text) {
    std::size_t count = 0;
    for (TextRange range : mergedRanges(ranges, text))
        count += SenseLocal::nonWhitespaceCount(Text::fromUTF16(text.substr(range.location, range.length)));
    return count;
}

// Not the sum of the signals' own coverages. With ten characters and no spaces, signals at {0, 6}
// and {4, 4} share two, so the result is 0.8 where the sum would be 1.0.
double coverage(const std::vector<SenseSignal>& signals, std::size_t total, std::u16string_view text) {
    if (total == 0) return 0;
    std::vector<TextRange> ranges;
    ranges.reserve(signals.size());
    for (const SenseSignal& signal : signals)
        ranges.push_back(signal.range);
    return static_cast<double>(coveredCount(ranges, text)) / static_cast<double>(total);
}

// Uses ICU's word boundaries, which also divide text written without spaces, and the root locale,
// so that the count does not depend on the user's language. A new iterator for each call keeps
// threads apart. If it cannot be made, the count is 0, the same as for an empty text.
std::size_t wordCount(std::u16string_view text) {
    if (text.empty()) return 0;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(
        icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !words) return 0;
    // Borrows the text's memory without copying; `false` says that no zero need follow the end.
    // The text has to stay unchanged while the iterator runs, and its length must fit in 32 bits.
    const icu::UnicodeString units(false, reinterpret_cast<const UChar*>(text.data()),
                                   static_cast<int32_t>(text.size()));
    words->setText(units);
    std::size_t count = 0;
    words->first();
    // The status belongs to the piece that ends at the boundary just reached. Spaces and
    // punctuation have the status "none", so "Hello, world 42" counts 3.
    while (words->next() != icu::BreakIterator::DONE)
        if (words->getRuleStatus() != UBRK_WORD_NONE) ++count;
    return count;
}

// Counts what remains once the given ranges are cut out, for judging how much of a text its
// signals leave unexplained.
std::size_t wordsOutside(const std::vector<TextRange>& ranges, std::u16string_view text) {
    std::u16string rest;
    std::size_t from = 0;
    // Relies on the merged order: each range starts after the previous end, so `range.location -
    // from` never goes below zero.
    for (TextRange range : mergedRanges(ranges, text)) {
        rest.append(text.substr(from, range.location - from));
        // The space keeps the words on both sides apart. Cutting "(x)" from "go(x)now" leaves "go
        // now", two words; without it "gonow" would count as one.
        rest.push_back(u' ');
        from = range.end();
    }
    // Adds the tail, or the whole text if there were no ranges. `from` cannot pass the end, where
    // substr would throw, because mergedRanges has dropped ranges that do.
    rest.append(text.substr(from));
    return wordCount(rest);
}

} // namespace SenseIntentClassifier

} // namespace velmo

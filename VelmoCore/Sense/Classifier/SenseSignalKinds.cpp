/*
 * Holds the fixed table of signal kinds, with a label, an intent and a weak flag for each, and
 * answers lookups by kind name. Two smaller maps lead from a hypothesis name to a kind, one for
 * the certain reading and one for the guess, and the intent is then read from the main table. The
 * set of rule kinds is derived from all three. The maps and sets are built on first use and never
 * changed afterwards, so references and pointers into them can be kept.
 */
#include "Sense/Classifier/SenseSignalKinds.h"

namespace velmo {

namespace SenseIntentClassifier {

namespace {

using I = SenseIntent;

// Plain pointers and values let the table be a compile-time constant; signalKinds turns the rows
// into map entries.
struct KindRow {
    const char* kind;
    const char* label;
    SenseIntent intent;
    bool weak;
};

// The weak flag has to be read from its column, not from the name: "flightCode", "errorWord" and
// "brokenLines" are weak without ending in "Guess". Row order has no effect, since the map sorts
// by name. Renaming a kind also means changing certainKinds, guessKinds or contactKinds where they
// list it.
constexpr KindRow kindRows[] = {
    {"url", "링크", I::open, false},
    {"markdownLink", "마크다운 링크", I::open, false},
    {"domain", "도메인", I::open, false},
    {"path", "파일 경로", I::open, false},
    {"fileRef", "파일 이름·상대 경로", I::open, false},
    {"email", "메일 주소", I::contact, false},
    {"phone", "전화번호", I::contact, false},
    {"phoneGuess", "전화번호 모양(숫자만)", I::contact, true},
    {"address", "주소", I::findPlace, false},
    {"coordinate", "좌표", I::findPlace, false},
    {"date", "날짜·시간", I::schedule, false},
    {"dateGuess", "날짜 모양(숫자만)", I::schedule, true},
    {"datePhrase", "날짜 표현", I::schedule, false},
    {"tracking", "송장 번호", I::lookup, false},
    {"trackingGuess", "송장 번호 모양(숫자만)", I::lookup, true},
    {"flight", "항공편", I::lookup, false},
    {"flightCode", "항공편 모양", I::lookup, true},
    {"isbn", "ISBN", I::lookup, false},
    {"hashtag", "해시태그", I::lookup, false},
    {"mention", "@멘션", I::lookup, false},
    {"carPlate", "차량 번호", I::lookup, false},
    {"ethAddress", "이더리움 주소", I::lookup, false},
    {"btcAddress", "비트코인 주소", I::lookup, false},
    {"amount", "금액", I::convert, false},
    {"quantity", "단위", I::convert, false},
    {"quantityGuess", "단위 모양(한 글자)", I::convert, true},
    {"timeZone", "시간대", I::convert, false},
    {"color", "색 코드", I::convert, false},
    {"math", "수식", I::convert, false},
    {"mathGuess", "수식 모양(숫자·구분자만)", I::convert, true},
    {"resolution", "해상도", I::convert, false},
    {"card", "카드 번호", I::protect, false},
    {"apiKey", "API 키", I::protect, false},
    {"privateKey", "개인 키", I::protect, false},
    {"rrn", "주민등록번호", I::protect, false},
    {"iban", "IBAN", I::protect, false},
    {"rrnGuess", "주민번호 모양(근거 부족)", I::protect, true},
    {"account", "계좌번호", I::protect, false},
    {"accountGuess", "계좌번호 모양(근거 부족)", I::protect, true},
    {"bizno", "사업자등록번호", I::lookup, false},
    {"biznoGuess", "사업자등록번호 모양(근거 부족)", I::lookup, true},
    {"postal", "우편번호", I::findPlace, false},
    {"postalGuess", "우편번호 모양(근거 부족)", I::findPlace, true},
    {"idNumberGuess", "식별번호 모양", I::lookup, true},
    {"json", "JSON", I::developer, false},
    {"code", "코드", I::developer, false},
    {"jwt", "JWT", I::developer, false},
    {"sshKey", "SSH 공개키", I::developer, false},
    {"uuid", "UUID", I::developer, false},
    {"hash", "해시", I::developer, false},
    {"base64", "Base64", I::developer, false},
    {"ipv4", "IPv4", I::developer, false},
    {"ipv6", "IPv6", I::developer, false},
    {"macAddress", "MAC 주소", I::developer, false},
    {"semver", "버전 번호", I::developer, false},
    {"semverLoose", "버전 번호 모양", I::developer, true},
    {"otp", "인증번호", I::otp, false},
    {"wifi", "와이파이 정보", I::wifi, false},
    {"shell", "셸 명령", I::runCommand, false},
    {"error", "에러 메시지", I::fixError, false},
    {"errorWord", "에러 낱말", I::fixError, true},
    {"table", "표", I::table, false},
    {"list", "목록", I::list, false},
    {"brokenLines", "끊긴 줄", I::cleanup, true},
    {"multiSpace", "연속 공백·숨은 글자", I::cleanup, true},
    {"timer", "타이머 표현", I::timer, false},
    {"extensionCode", "확장 코드", I::installExtension, false},
    {"media", "재생 링크", I::play, false},
    {"identifier", "식별자", I::reformat, false},
    {"identifierGuess", "식별자 모양", I::reformat, true},
    {"fullwidth", "전각 문자", I::reformat, false},
    {"personName", "사람 이름", I::findPerson, false},
    {"orgName", "회사 이름", I::saveContact, false},
};

} // namespace

const std::map<std::string, SenseSignalKind, std::less<>>& signalKinds() {
    // A local static is initialised once even when several threads arrive together. The
    // std::less<> comparator lets callers look up a string_view without building a string.
    static const auto table = [] {
        std::map<std::string, SenseSignalKind, std::less<>> kinds;
        // emplace does not overwrite, so if a kind were listed twice, the first row would win.
        for (const KindRow& row : kindRows)
            kinds.emplace(row.kind, SenseSignalKind{row.label, row.intent, row.weak});
        return kinds;
    }();
    return table;
}

// Returns null for an unknown kind; the functions below turn that into their own fallback. A
// non-null pointer leads into the static map, so the caller must not delete it.
const SenseSignalKind* signalKind(std::string_view kind) {
    const auto& table = signalKinds();
    auto found = table.find(kind);
    return found == table.end() ? nullptr : &found->second;
}

// An unknown kind counts as not weak, so false alone does not prove that the kind exists.
bool isWeakKind(std::string_view kind) {
    const SenseSignalKind* row = signalKind(kind);
    return row && row->weak;
}

std::optional<SenseIntent> intentOfKind(std::string_view kind) {
    const SenseSignalKind* row = signalKind(kind);
    if (!row) return std::nullopt;
    return row->intent;
}

// An unknown kind is shown under its own name, so the caller still has something to display.
std::string kindLabel(std::string_view kind) {
    const SenseSignalKind* row = signalKind(kind);
    return row ? row->label : std::string(kind);
}

// Maps a hypothesis to the kind reported when it is certain. The names are equal here but not in
// guessKinds, so callers should go through the map.
const std::map<std::string, std::string, std::less<>>& certainKinds() {
    static const std::map<std::string, std::string, std::less<>> table = {
        {"phone", "phone"}, {"account", "account"},   {"math", "math"},
        {"date", "date"},   {"tracking", "tracking"}, {"card", "card"},
        {"rrn", "rrn"},     {"bizno", "bizno"},       {"postal", "postal"},
    };
    return table;
}

// The two maps do not cover the same hypotheses: "card" has no guess form, and "idnum" exists only
// as a guess. Every kind named here is marked weak in the main table.
const std::map<std::string, std::string, std::less<>>& guessKinds() {
    static const std::map<std::string, std::string, std::less<>> table = {
        {"phone", "phoneGuess"}, {"account", "accountGuess"},   {"math", "mathGuess"},
        {"date", "dateGuess"},   {"tracking", "trackingGuess"}, {"rrn", "rrnGuess"},
        {"bizno", "biznoGuess"}, {"postal", "postalGuess"},     {"idnum", "idNumberGuess"},
    };
    return table;
}

// "phoneGuess" is not included, although its intent is contact as well.
const std::set<std::string, std::less<>>& contactKinds() {
    static const std::set<std::string, std::less<>> kinds = {"email", "phone"};
    return kinds;
}

// Keeps the kinds that are neither weak nor the outcome of a hypothesis: "email" stays,
// "flightCode" goes as weak, and "phone" goes because certainKinds yields it. A new row that is
// not weak therefore joins this set by itself unless one of the two maps names it.
const std::set<std::string, std::less<>>& signalRuleKinds() {
    // The initialiser calls the other three tables, so none of them may call back into this
    // function; re-entering a static's initialisation is undefined.
    static const auto kinds = [] {
        std::set<std::string, std::less<>> engineKinds;
        for (const auto& [hypothesis, kind] : certainKinds())
            engineKinds.insert(kind);
        for (const auto& [hypothesis, kind] : guessKinds())
            engineKinds.insert(kind);
        std::set<std::string, std::less<>> result;
        for (const auto& [kind, row] : signalKinds())
            if (!row.weak && !engineKinds.contains(kind)) result.insert(kind);
        return result;
    }();
    return kinds;
}

// Returns a copy, which the caller may change without touching the shared set.
std::vector<std::string> sortedSignalRuleKinds() {
    // A std::set of std::string is already in ascending byte order.
    return {signalRuleKinds().begin(), signalRuleKinds().end()};
}

// Takes a hypothesis name, not a kind: "idnum" gives lookup by way of "idNumberGuess", while
// "email", a kind only, gives nullopt. Where a hypothesis is in both maps, the two kinds now carry
// the same intent; if their rows ever differ, the certain one decides.
std::optional<SenseIntent> intent(std::string_view hypothesis) {
    if (auto found = certainKinds().find(hypothesis); found != certainKinds().end())
        return intentOfKind(found->second);
    if (auto found = guessKinds().find(hypothesis); found != guessKinds().end())
        return intentOfKind(found->second);
    return std::nullopt;
}

} // namespace SenseIntentClassifier

} // namespace velmo

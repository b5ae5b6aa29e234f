#include "Sense/Classifier/NameTagger.h"

#include "Base/Text.h"

#include <algorithm>
#include <set>
#include <string>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

namespace velmo {

namespace {

using Tag = NameTagger::Tag;

bool isHangulSyllable(char32_t c) {
    return c >= 0xAC00 && c <= 0xD7A3;
}

const std::set<std::u32string>& koreanSurnames() {
    static const std::set<std::u32string> names = {
        U"김", U"이", U"박", U"최",   U"정",   U"강",   U"조",   U"윤",  U"장", U"임", U"한", U"오", U"서",
        U"신", U"권", U"황", U"안",   U"송",   U"류",   U"유",   U"전",  U"홍", U"고", U"문", U"양", U"손",
        U"배", U"백", U"허", U"남",   U"심",   U"노",   U"하",   U"곽",  U"성", U"차", U"주", U"우", U"구",
        U"민", U"진", U"나", U"엄",   U"채",   U"원",   U"천",   U"방",  U"공", U"현", U"함", U"변", U"염",
        U"여", U"추", U"도", U"석",   U"선",   U"설",   U"마",   U"길",  U"연", U"위", U"표", U"명", U"기",
        U"반", U"왕", U"금", U"옥",   U"육",   U"인",   U"맹",   U"제",  U"모", U"탁", U"국", U"은", U"편",
        U"용", U"예", U"봉", U"남궁", U"선우", U"제갈", U"독고", U"황보"};
    return names;
}

// Common words that have the shape of a surname and two syllables.
const std::set<std::u32string>& koreanNonNames() {
    static const std::set<std::u32string> words = {
        U"이야기", U"고양이", U"안녕히", U"정말로", U"이렇게", U"그렇게", U"저렇게", U"이번에", U"오늘은",
        U"내일은", U"어제는", U"우리는", U"전화로", U"주소는", U"시간이", U"문제가", U"정보를", U"기능을",
        U"하지만", U"그래서", U"이메일", U"이것은", U"이곳에", U"장소는", U"회사는", U"사람이", U"이름은",
        U"신청서", U"선택한", U"조금만", U"한국어", U"영어로", U"강아지", U"오후에", U"오전에", U"구매한",
        U"오늘",   U"내일",   U"이것",   U"전화",   U"주소",   U"문제",   U"기능",   U"정말",   U"정보",
        U"하루",   U"우리",   U"주문",   U"배송",   U"구매",   U"이번",   U"지금",   U"여기",   U"고객",
        U"선택",   U"설정",   U"연락",   U"안녕",   U"성공",   U"방법",   U"공유",   U"변경",   U"제품",
        U"이후",   U"이전",   U"이름",   U"장소",   U"모두",   U"모든",   U"하나",   U"위치",   U"원래",
        U"진짜",   U"조금",   U"도움",   U"부탁",   U"송금",   U"금액",   U"인증",   U"나중",   U"마감",
        U"기한",   U"예약",   U"주말",   U"유지",   U"전체",   U"현재",   U"최근",   U"최대",   U"최소",
        U"정도",   U"정리",   U"진행",   U"제목",   U"문서",   U"공지",   U"안내",   U"한국",   U"서울",
        U"부산",   U"전국",   U"남은",   U"오후",   U"오전",   U"오류",   U"원인",   U"선물",   U"주의",
        U"유료",   U"성능",   U"기본",   U"기존",   U"신규",   U"신청",   U"용량",   U"연결",   U"연도",
        U"주간",   U"연간",   U"방문",   U"배달",   U"반품",   U"이상",   U"이하",   U"이유",   U"기간",
        U"기준",   U"주제",   U"도시",   U"하늘",   U"바다",   U"나라",   U"노래",   U"영화",   U"공부"};
    return words;
}

const std::set<std::string>& givenNames() {
    static const std::set<std::string> names = {
        "James",    "John",    "Robert",    "Michael", "William", "David",     "Richard", "Joseph",
        "Thomas",   "Charles", "Daniel",    "Matthew", "Anthony", "Mark",      "Paul",    "Steven",
        "Andrew",   "Kevin",   "Brian",     "George",  "Edward",  "Peter",     "Jack",    "Henry",
        "Oliver",   "Lucas",   "Noah",      "Liam",    "Ethan",   "Alexander", "Mary",    "Patricia",
        "Jennifer", "Linda",   "Elizabeth", "Barbara", "Susan",   "Jessica",   "Sarah",   "Karen",
        "Emily",    "Emma",    "Olivia",    "Sophia",  "Anna",    "Laura",     "Maria",   "Julia",
        "Alice",    "Grace",   "Hannah",    "Rachel",  "Helen",   "Kate",      "Claire",  "Lisa",
        "Amy",      "Anne",    "Hans",      "Jürgen",  "Pierre",  "Marie",     "Jean",    "Carlos",
        "José",     "Luis",    "Giovanni",  "Marco",   "Hiroshi", "Takeshi",   "Yuki",    "Minjun",
        "Jiwoo",    "Seojun",  "Jimin"};
    return names;
}

const std::set<std::string>& companyForms() {
    static const std::set<std::string> forms = {"Inc",   "Inc.", "GmbH", "Ltd", "Ltd.", "LLC", "Corp",
                                                "Corp.", "AG",   "Co.",  "PLC", "S.A.", "K.K."};
    return forms;
}

bool isCapitalised(std::string_view word) {
    const std::u32string points = Text::codePoints(word);
    return !points.empty() && Text::isUppercaseProperty(points.front());
}

struct Word {
    TextRange range;
    std::string text;
    bool joinedDot = false; // a "." directly after the word belongs to it ("Inc.")
};

} // namespace

struct ListNameTagger::Words {
    std::unique_ptr<icu::BreakIterator> iterator;
};

ListNameTagger::ListNameTagger() : words_(std::make_unique<Words>()) {
    UErrorCode status = U_ZERO_ERROR;
    words_->iterator.reset(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) words_->iterator.reset();
}

ListNameTagger::~ListNameTagger() = default;

std::vector<NameTagger::Token> ListNameTagger::names(std::u16string_view text) const {
    std::vector<Word> words;
    {
        MutexLock hold(lock_);
        if (!words_->iterator || text.empty()) return {};
        const icu::UnicodeString units(false, reinterpret_cast<const UChar*>(text.data()),
                                       static_cast<int32_t>(text.size()));
        words_->iterator->setText(units);
        std::int32_t start = words_->iterator->first();
        for (std::int32_t end = words_->iterator->next(); end != icu::BreakIterator::DONE;
             start = end, end = words_->iterator->next()) {
            if (words_->iterator->getRuleStatus() == UBRK_WORD_NONE) {
                // "㈜" stands alone between words: keep it as a word of its own.
                if (end - start == 1 && text[static_cast<std::size_t>(start)] == u'\u321C')
                    words.push_back({{static_cast<std::size_t>(start), 1}, "㈜"});
                continue;
            }
            const TextRange range{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)};
            Word word{range, Text::fromUTF16(text.substr(range.location, range.length))};
            word.joinedDot = range.end() < text.size() && text[range.end()] == u'.';
            words.push_back(std::move(word));
        }
    }

    std::vector<Token> tokens;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const Word& word = words[i];
        const auto isForm = [&](const Word& w) {
            return companyForms().contains(w.text) || (w.joinedDot && companyForms().contains(w.text + "."));
        };
        const auto formEnd = [&](const Word& w) { return w.range.end() + (w.joinedDot ? 1 : 0); };
        // Capitalised words followed by a company form: "Acme Widgets Inc.".
        if (isCapitalised(word.text) && !isForm(word)) {
            std::size_t j = i;
            while (j + 1 < words.size() && isCapitalised(words[j + 1].text) && !isForm(words[j + 1]) &&
                   j - i < 3)
                ++j;
            if (j + 1 < words.size() && isForm(words[j + 1])) {
                const std::size_t end = formEnd(words[j + 1]);
                tokens.push_back({{word.range.location, end - word.range.location}, Tag::organizationName});
                i = j + 1;
                continue;
            }
        }
        // "주식회사 한빛", "한빛 주식회사", "㈜한빛".
        if (word.text == "주식회사" || word.text == "㈜") {
            if (i + 1 < words.size()) {
                const Word& name = words[i + 1];
                tokens.push_back(
                    {{word.range.location, name.range.end() - word.range.location}, Tag::organizationName});
                ++i;
                continue;
            }
        }
        if (i + 1 < words.size() && words[i + 1].text == "주식회사") {
            const Word& form = words[i + 1];
            tokens.push_back(
                {{word.range.location, form.range.end() - word.range.location}, Tag::organizationName});
            ++i;
            continue;
        }
        if (givenNames().contains(word.text)) {
            if (i + 1 < words.size() && isCapitalised(words[i + 1].text) &&
                !givenNames().contains(words[i + 1].text) && !isForm(words[i + 1])) {
                const Word& family = words[i + 1];
                tokens.push_back(
                    {{word.range.location, family.range.end() - word.range.location}, Tag::personalName});
                ++i;
            } else {
                tokens.push_back({word.range, Tag::personalName});
            }
            continue;
        }
        const std::u32string points = Text::codePoints(word.text);
        if (points.size() >= 2 && points.size() <= 4 &&
            std::all_of(points.begin(), points.end(), isHangulSyllable) &&
            !koreanNonNames().contains(points)) {
            const bool two = points.size() >= 3 && koreanSurnames().contains(points.substr(0, 2));
            const std::size_t surname = two ? 2 : 1;
            const std::size_t given = points.size() - surname;
            if (koreanSurnames().contains(points.substr(0, surname)) && given >= 1 && given <= 2) {
                tokens.push_back({word.range, Tag::personalName});
                continue;
            }
        }
        tokens.push_back({word.range, std::nullopt});
    }
    return tokens;
}

namespace SenseIntentClassifier {

const NameTagger& nameTagger() {
    static const ListNameTagger tagger;
    return tagger;
}

} // namespace SenseIntentClassifier

} // namespace velmo

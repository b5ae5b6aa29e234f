#include "Sense/Store/SenseCaseRecorder.h"

#include "Base/Files.h"
#include "Base/JSON.h"
#include "Base/Text.h"
#include "Sense/Store/SenseStore.h"

#include <system_error>

namespace velmo {

namespace {

JSONValue ruleObject(const SenseRule& rule) {
    return JSONValue::Object{{"id", rule.id},
                             {"hypothesis", rule.hypothesis},
                             {"kind", std::string(rawValue(rule.kind))},
                             {"description", rule.description},
                             {"baseWeight", rule.baseWeight},
                             {"weight", senseRounded(rule.weight, 3)},
                             {"enabled", rule.enabled},
                             {"hits", senseRounded(rule.hits, 2)},
                             {"misses", senseRounded(rule.misses, 2)},
                             {"source", rule.source}};
}

} // namespace

SenseCaseRecorder::SenseCaseRecorder(std::filesystem::path directory, StoreSource store, RulesSource rules)
    : directory_(std::move(directory)), store_(std::move(store)), rules_(std::move(rules)) {}

SenseCaseRecorder::~SenseCaseRecorder() = default;

SenseCaseRow SenseCaseRecorder::row(const SenseCaseRecord& record, bool debug) {
    SenseCaseRow row;
    row.date = record.date;
    row.app = record.app;
    if (debug) row.text = record.writableText();
    row.signature = record.signature;
    row.decision = record.decision;
    row.intent = record.intent;
    row.ms = record.ms;
    row.hypothesesJSON = SenseCaseRecord::line(record.hypothesesJSON(debug)).value_or("[]");
    row.actions = record.actions;
    row.reason = record.reason;
    for (const auto& verdict : record.verdicts) {
        const bool clear = !record.overlapsSensitive(verdict.range);
        for (const auto& hypothesis : verdict.hypotheses)
            for (auto item : hypothesis.items) {
                if (!clear) item.text.clear();
                row.evidence.push_back(std::move(item));
            }
    }
    row.session = record.session;
    return row;
}

std::vector<JSONValue> SenseCaseRecorder::readLive(std::string_view text) {
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) return {};
    std::string rest = Text::trimmed(text.substr(equals + 1), Text::Whitespace::whiteSpaceAndNewlines);
    if (rest.ends_with(';')) rest.pop_back();
    auto parsed = JSON::read(rest);
    if (!parsed) return {};
    const JSONValue* list = &*parsed;
    if (parsed->objectPayload()) list = parsed->member("cases");
    if (!list || !list->arrayPayload()) return {};
    for (const auto& item : *list->arrayPayload())
        if (!item.objectPayload()) return {};
    return *list->arrayPayload();
}

void SenseCaseRecorder::record(const SenseCaseRecord& record, bool debug) {
    if (auto* store = store_ ? store_() : nullptr) store->insert(row(record, debug));
    if (!debug) return;
    queue_.async([this, object = record.json()]() mutable { update(std::move(object)); });
}

void SenseCaseRecorder::update(JSONValue caseObject) {
    std::error_code error;
    std::filesystem::create_directories(directory_, error);
    if (error) return;
    const auto file = directory_ / liveFile;
    if (!live_) {
        auto text = Files::readAll(file);
        live_ = text ? readLive(*text) : std::vector<JSONValue>{};
    }
    live_->push_back(std::move(caseObject));
    if (live_->size() > liveCount)
        live_->erase(live_->begin(), live_->end() - static_cast<std::ptrdiff_t>(liveCount));
    JSONValue::Array rules;
    if (const auto engine = rules_ ? rules_() : nullptr)
        for (const auto& rule : engine->rules())
            rules.push_back(ruleObject(rule));
    const JSONValue top = JSONValue::Object{{"cases", JSONValue::Array(live_->begin(), live_->end())},
                                            {"rules", std::move(rules)},
                                            {"updated", Time::iso8601(std::chrono::system_clock::now())}};
    const auto line = SenseCaseRecord::line(top);
    if (!line) return;
    (void)Files::writeAtomically(file, "window.SENSE_LIVE = " + *line + ";\n");
}

void SenseCaseRecorder::flush() {
    Semaphore done;
    queue_.async([&done] { done.signal(); });
    done.wait();
    if (auto* store = store_ ? store_() : nullptr) store->flush();
}

} // namespace velmo

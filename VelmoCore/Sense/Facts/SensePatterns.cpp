#include "Sense/Facts/SensePatterns.h"

#include "Base/Mutex.h"

#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace velmo {

struct SensePattern::Entry {
    std::string text;
    bool caseInsensitive = false;
    mutable std::once_flag compiled;
    mutable std::optional<Regex> regex;
};

namespace {

struct Registry {
    Mutex lock;
    std::deque<SensePattern::Entry> entries GUARDED_BY(lock); // a deque keeps their addresses
};

Registry& registry() {
    static Registry shared;
    return shared;
}

} // namespace

SensePattern::SensePattern(std::string_view text, bool caseInsensitive) {
    Registry& shared = registry();
    MutexLock held(shared.lock);
    SensePattern::Entry& entry = shared.entries.emplace_back();
    entry.text = std::string(text);
    entry.caseInsensitive = caseInsensitive;
    entry_ = &entry;
}

const std::optional<Regex>& SensePattern::regex() const {
    std::call_once(entry_->compiled, [this] {
        auto made = Regex::make(entry_->text, RegexOptions{.caseInsensitive = entry_->caseInsensitive});
        if (made) entry_->regex = std::move(made).value();
    });
    return entry_->regex;
}

const std::string& SensePattern::text() const {
    return entry_->text;
}

bool SensePattern::caseInsensitive() const {
    return entry_->caseInsensitive;
}

std::vector<SensePattern> SensePattern::all() {
    Registry& shared = registry();
    MutexLock held(shared.lock);
    std::vector<SensePattern> listed;
    for (const Entry& entry : shared.entries)
        listed.push_back(SensePattern(&entry));
    return listed;
}

namespace SensePatterns {

namespace {

struct Cache {
    Mutex lock;
    std::map<std::string, Regex, std::less<>> kept GUARDED_BY(lock);
};

Cache& cache() {
    static Cache shared;
    return shared;
}

} // namespace

std::optional<Regex> compiled(std::string_view pattern) {
    Cache& shared = cache();
    {
        MutexLock held(shared.lock);
        if (auto found = shared.kept.find(pattern); found != shared.kept.end()) return found->second;
    }
    Expected<Regex, RegexError> made = Regex::make(pattern);
    if (!made) return std::nullopt;
    MutexLock held(shared.lock);
    if (shared.kept.size() < maxKept) shared.kept.emplace(std::string(pattern), *made);
    return *made;
}

} // namespace SensePatterns

} // namespace velmo

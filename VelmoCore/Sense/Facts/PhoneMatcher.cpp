/*
 * Turns the module's C entry into a typed function pointer and gathers what it reports through a
 * callback into a vector of byte ranges.
 */
#include "Sense/Facts/PhoneMatcher.h"

#include "Base/ProgramModule.h"

namespace velmo {

namespace {

void collect(void* context, std::size_t start, std::size_t length) {
    static_cast<std::vector<PhoneMatcher::Match>*>(context)->push_back({start, length});
}

} // namespace

Expected<PhoneMatcher, PhoneMatcherError> PhoneMatcher::load(const std::filesystem::path& path) {
    auto entry = ProgramModule::entry(path, PhoneNumberModule::entryName);
    if (!entry) return unexpected(PhoneMatcherError{entry.error()});
    // The cast checks nothing, so the typedef and the module's definition must change together.
    return PhoneMatcher(reinterpret_cast<VelmoPhoneMatchFunction>(*entry));
}

const Expected<PhoneMatcher, PhoneMatcherError>& PhoneMatcher::shared() {
    static const auto matcher = ProgramModule::loadBesideProgram<PhoneMatcher, PhoneMatcherError>(
        PhoneNumberModule::fileName, &PhoneMatcher::load, "전화번호 모듈을 열지 못함: ", "sense");
    return matcher;
}

std::optional<std::vector<PhoneMatcher::Match>>
PhoneMatcher::matches(std::string_view text, const std::string& region, bool possible) const {
    std::vector<Match> found;
    // The sink runs before this call returns, so pointing it at a local vector is enough. A
    // non-zero result discards matches already collected, so no partial list gets out.
    if (function_(text.data(), text.size(), region.c_str(), possible ? 1 : 0, collect, &found) != 0)
        return std::nullopt;
    return found;
}

} // namespace velmo

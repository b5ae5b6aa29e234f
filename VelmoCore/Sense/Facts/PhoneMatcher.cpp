#include "Sense/Facts/PhoneMatcher.h"

#include "Base/Environment.h"
#include "Base/VelmoLog.h"

#include <dlfcn.h>

namespace velmo {

namespace {

void collect(void* context, std::size_t start, std::size_t length) {
    static_cast<std::vector<PhoneMatcher::Match>*>(context)->push_back({start, length});
}

} // namespace

Expected<PhoneMatcher, PhoneMatcherError> PhoneMatcher::load(const std::filesystem::path& path) {
    // Bound now, so that a module missing one of its libraries' symbols fails here and not at its
    // first call; local, so that nothing of it answers for another library's names.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        return unexpected(PhoneMatcherError{path.string() + ": " + (reason ? reason : "not loadable")});
    }
    void* entry = ::dlsym(handle, PhoneNumberModule::entryName);
    if (!entry) {
        ::dlclose(handle);
        return unexpected(
            PhoneMatcherError{path.string() + ": " + PhoneNumberModule::entryName + " is missing"});
    }
    return PhoneMatcher(reinterpret_cast<VelmoPhoneMatchFunction>(entry));
}

const Expected<PhoneMatcher, PhoneMatcherError>& PhoneMatcher::shared() {
    static const Expected<PhoneMatcher, PhoneMatcherError> matcher = [] {
        // Beside the program, where the build puts it; never a file of that name elsewhere on the
        // loader's search path.
        const auto program = Environment::executablePath();
        auto loaded = program ? load(program->parent_path() / PhoneNumberModule::fileName)
                              : Expected<PhoneMatcher, PhoneMatcherError>(unexpected(
                                    PhoneMatcherError{"/proc/self/exe: the program's folder is unknown"}));
        if (!loaded)
            VelmoLog::shared().write("전화번호 모듈을 열지 못함: " + loaded.error().message, "sense");
        return loaded;
    }();
    return matcher;
}

std::optional<std::vector<PhoneMatcher::Match>>
PhoneMatcher::matches(std::string_view text, const std::string& region, bool possible) const {
    std::vector<Match> found;
    if (function_(text.data(), text.size(), region.c_str(), possible ? 1 : 0, collect, &found) != 0)
        return std::nullopt;
    return found;
}

} // namespace velmo

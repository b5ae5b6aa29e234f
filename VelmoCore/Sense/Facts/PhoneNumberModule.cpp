// The phone-number module: the phone-number library's matcher behind the plain entry of
// Sense/Facts/PhoneNumberModule.h. Built as a shared object of its own (not into the core library).

#include "Sense/Facts/PhoneNumberModule.h"

#include <phonenumbers/logger.h>
#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>
#include <string>

namespace {

namespace pn = i18n::phonenumbers;

const pn::PhoneNumberUtil& phoneUtil() {
    // The library logs to standard error by default; its findings are ours to report.
    static pn::PhoneNumberUtil* const util = [] {
        pn::PhoneNumberUtil* instance = pn::PhoneNumberUtil::GetInstance();
        instance->SetLogger(new pn::NullLogger());
        return instance;
    }();
    return *util;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int velmoPhoneMatches(const char* text, std::size_t length,
                                                                        const char* region, int possible,
                                                                        VelmoPhoneMatchSink sink,
                                                                        void* context) {
    try {
        const std::string part(text, length);
        pn::PhoneNumberMatcher matcher(
            phoneUtil(), part, region,
            possible ? pn::PhoneNumberMatcher::POSSIBLE : pn::PhoneNumberMatcher::VALID, 65535);
        while (matcher.HasNext()) {
            pn::PhoneNumberMatch match;
            if (!matcher.Next(&match) || match.start() < 0) break;
            sink(context, static_cast<std::size_t>(match.start()), match.raw_string().size());
        }
        return 0;
    } catch (...) {
        return 1;
    }
}

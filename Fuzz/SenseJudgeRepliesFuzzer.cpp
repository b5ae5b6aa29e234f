// Feeds arbitrary bytes to the readers of replies from outside: the relay's answers, the
// assistant judge's reply and the live debug file. None may crash, and what they accept must hold
// to their documented bounds.

#include "Sense/Session/SenseAnswers.h"
#include "Sense/Session/SenseChatGPT.h"
#include "Sense/Store/SenseCaseRecord.h"
#include "Sense/Store/SenseCaseRecorder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto answers = SenseAnswers::parse(text)) {
        if (text.size() > SenseAnswers::maxReplyBytes) std::abort();
        if (answers->error && (answers->act || !answers->noul.empty() || answers->inputTokens)) std::abort();
        for (const auto& [key, value] : answers->noul)
            if (!key.starts_with("is_")) std::abort();
    }

    static const std::set<std::string> valid = {"translate", "define"};
    if (auto answer = SenseChatGPT::parseAnswer(text, valid)) {
        if (!(answer->confidence >= 0 && answer->confidence <= 1)) std::abort();
        const bool known = answer->intent == "none" || valid.contains(answer->intent) ||
                           (answer->newIntent && answer->newIntent->id == answer->intent);
        if (!known || answer->intent.empty()) std::abort();
        for (const auto& id : answer->alsoPossible)
            if (!valid.contains(id)) std::abort();
    }

    for (const auto& item : SenseCaseRecorder::readLive(text)) {
        if (!item.objectPayload()) std::abort();
        (void)SenseCaseRecord::line(item);
    }
    return 0;
}

#pragma once

// One effect a running action asks for through the durador object: a small JSON object written by
// extension code, read strictly (a known key holding the wrong JSON type refuses the whole request;
// null counts as absent; unknown keys are ignored), and turned into the effects the application
// carries out.
//
// Thread contract: plain values and pure functions (texts are looked up through the shared
// localiser); safe from any thread.

#include "Base/Expected.h"
#include "JS/Engine/EngineTypes.h"
#include "Run/AfterPlan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmo {

struct JSEffectRequest {
    // One entry of "keys": a key-combination text, or a key code.
    struct JSKey {
        std::variant<std::string, std::int64_t> value;
        friend bool operator==(const JSKey&, const JSKey&) = default;
    };

    std::string op;
    std::optional<std::string> text;
    std::optional<bool> restore;
    std::optional<bool> notify;
    std::optional<bool> preview;
    std::optional<std::string> url;
    std::optional<std::string> app;
    std::optional<bool> activate;
    std::optional<std::vector<JSKey>> keys;
    std::optional<std::int64_t> modifiers;
    std::optional<std::string> target;
    std::optional<std::string> command;
    std::optional<std::string> transform;
    std::optional<std::string> name;
    std::optional<std::string> path;

    friend bool operator==(const JSEffectRequest&, const JSEffectRequest&) = default;

    // Nothing when the text is not a JSON object with a text "op" and every known key of its type.
    static std::optional<JSEffectRequest> decode(std::string_view json);

    // The effects of this request for the extension `identifier`, given whether the front
    // application can take a paste and whether the extension may open file URLs (its "script"
    // entitlement). Fails with `JSHostError::exception` carrying the text the script sees.
    Expected<std::vector<AfterEffect>, JSHostError> effectOutcome(const std::string& identifier,
                                                                  bool canPaste, bool allowScript) const;
};

namespace EffectLimits {

// One wait step is shortened to this, not refused.
inline constexpr std::int64_t maxWaitStepMilliseconds = 5000;
// A key given by number.
inline constexpr std::int64_t maxKeyCode = 127;
// Modifier bits a key request may add to its presses: Caps Lock, Shift, Control, Option, Command.
inline constexpr std::uint64_t modifierMask = 0x1F0000;

} // namespace EffectLimits

} // namespace velmo

#pragma once

// One button of the bar, the mark a finished action leaves on it, and what the bar's gestures ask
// of its owner: plain values the bar's model shows and calls and the controller makes, kept apart
// from the model so that the controller's ports name them without the model.

#include "Actions/SearchChoices.h"
#include "Base/Geometry.h"
#include "Base/IconSpec.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

// A button drawn as a coloured dot.
struct ColorButton {
    std::optional<SearchBadge> badge;
    bool checked = false;
    friend bool operator==(const ColorButton&, const ColorButton&) = default;
};

// One button of the bar. Its identity is its `id`; `id`, `title`, `icon` and `perform` are fixed
// when it is made.
struct BarItem {
    std::string id;
    std::string title;
    std::optional<IconSpec> icon;
    // The package folder against which relative icon files resolve.
    std::optional<std::filesystem::path> iconDirectory;
    bool isEnabled = true;
    std::optional<std::string> tileID;
    // A spacer or separator of the bar order, with no action.
    bool isFiller = false;
    bool isSeparator = false;
    // The snippet offered for install, dragged into place to install it.
    bool isGhost = false;
    bool isChip = false;
    // Resting on it runs `perform` when the appearance asks for it.
    bool expandsOnHover = false;
    bool isShining = false;
    bool isRecommended = false;
    std::optional<std::vector<std::int64_t>> swatch;
    std::optional<std::string> tooltip;
    std::optional<ColorButton> colorButton;
    std::function<void()> openAlternates;
    std::function<void()> perform;
};

enum class BarFeedback { success, failure };

// What the bar's own gestures ask of its owner; an unset one is refused or ignored.
struct BarHandlers {
    // The item is switched off, or the spacer or separator taken out of the order, from the bar.
    std::function<bool(const std::string& id)> disable;
    std::function<bool(const std::string& id)> removeFiller;
    // An item dragged off the bar vanished at a screen point.
    std::function<void(const BarItem& item, Point screenPoint)> poof;
    // The snippet card's close, its install button, and the ghost dropped at a place of the bar.
    std::function<void()> cardClose;
    std::function<void()> cardInstall;
    std::function<void(std::int64_t index)> ghostDrop;
    // An item dragged to another place (with the visible order after the move), and whether an
    // item may be dragged at all.
    std::function<bool(const std::string& id, const std::vector<std::string>& order)> reorder;
    std::function<bool(const std::string& id)> canReorder;
};

} // namespace velmo

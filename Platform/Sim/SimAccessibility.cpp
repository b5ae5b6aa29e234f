#include "Platform/Sim/SimAccessibility.h"

namespace velmo {

namespace Platform {

namespace {

// Where character `index` of a UTF-8 text starts (the text's size just past its last character),
// or npos beyond that.
std::size_t byteOffset(const std::string& text, std::int32_t index) {
    std::size_t at = 0;
    for (std::int32_t counted = 0; counted < index; ++counted) {
        if (at >= text.size()) return std::string::npos;
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return at;
}

} // namespace

AccessibleElement SimAccessibility::add(const std::string& path, Node node) {
    AccessibleElement element{":1.1", path};
    nodes_[element] = std::move(node);
    return element;
}

void SimAccessibility::attach(const AccessibleElement& parent, const AccessibleElement& child) {
    auto& list = nodes_[parent].children;
    if (!list) list.emplace();
    list->push_back(child);
    nodes_[child].parent = parent;
}

const SimAccessibility::Node* SimAccessibility::read(const AccessibleElement& element) {
    ++reads_;
    readPaths_.push_back(element.path);
    if (onRead_) onRead_();
    auto found = nodes_.find(element);
    return found == nodes_.end() || found->second.silent ? nullptr : &found->second;
}

std::optional<AccessibleElement> SimAccessibility::focusedElement(std::int32_t) {
    ++reads_;
    if (onRead_) onRead_();
    return focused_;
}

std::optional<AccessibleElement> SimAccessibility::applicationElement(std::int32_t processIdentifier) {
    auto found = applications_.find(processIdentifier);
    if (found == applications_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::int32_t> SimAccessibility::processIdentifier(const AccessibleElement& element) {
    auto node = read(element);
    if (!node) return std::nullopt;
    return node->processIdentifier;
}

std::optional<AccessibleRole> SimAccessibility::role(const AccessibleElement& element) {
    auto node = read(element);
    return node ? node->role : std::nullopt;
}

std::optional<std::string> SimAccessibility::name(const AccessibleElement& element) {
    auto node = read(element);
    return node ? node->name : std::nullopt;
}

std::optional<AccessibleElement> SimAccessibility::parent(const AccessibleElement& element) {
    auto node = read(element);
    return node ? node->parent : std::nullopt;
}

std::optional<std::vector<AccessibleElement>> SimAccessibility::children(const AccessibleElement& element) {
    auto node = read(element);
    if (!node || !node->children) return std::nullopt;
    auto list = *node->children;
    if (list.size() > childLimit) list.resize(childLimit);
    return list;
}

std::optional<Rect> SimAccessibility::frame(const AccessibleElement& element) {
    auto node = read(element);
    return node ? node->frame : std::nullopt;
}

bool SimAccessibility::isFocused(const AccessibleElement& element) {
    read(element);
    return focused_ == element;
}

std::optional<bool> SimAccessibility::isValueSettable(const AccessibleElement& element) {
    auto node = read(element);
    return node ? node->valueSettable : std::nullopt;
}

std::optional<bool> SimAccessibility::hasEditableAncestor(const AccessibleElement& element) {
    auto node = read(element);
    return node ? node->editableAncestor : std::nullopt;
}

std::optional<bool> SimAccessibility::isEnabled(const AccessibleElement& element) {
    auto node = read(element);
    return node ? node->enabled : std::nullopt;
}

std::optional<bool> SimAccessibility::isShowing(const AccessibleElement& element) {
    auto node = read(element);
    return node ? node->showing : std::nullopt;
}

std::optional<TextSpan> SimAccessibility::selectedRange(const AccessibleElement& element) {
    auto node = read(element);
    return node ? node->selection : std::nullopt;
}

std::optional<std::string> SimAccessibility::text(const AccessibleElement& element, TextSpan span) {
    auto node = read(element);
    if (!node || span.start < 0 || span.end < span.start) return std::nullopt;
    // Ranges count characters, as the real tree's do; the texts are UTF-8.
    const std::size_t from = byteOffset(node->text, span.start);
    const std::size_t to = byteOffset(node->text, span.end);
    if (to == std::string::npos) return std::nullopt;
    return node->text.substr(from, to - from);
}

std::optional<Rect> SimAccessibility::bounds(const AccessibleElement& element, TextSpan) {
    auto node = read(element);
    return node ? node->selectionBounds : std::nullopt;
}

TextSnapshot SimAccessibility::textSnapshot(const AccessibleElement& element) {
    TextSnapshot snapshot;
    if (auto found = nodes_.find(element); found != nodes_.end() && found->second.silent) {
        read(element);
        snapshot.timedOut = true;
        return snapshot;
    }
    auto node = read(element);
    if (!node) return snapshot;
    snapshot.role = node->role;
    snapshot.valueSettable = node->valueSettable;
    snapshot.range = node->selection;
    snapshot.frame = node->frame;
    if (node->role == AccessibleRole::passwordText) return snapshot;
    if (node->selection && node->selection->length() > 0) {
        const std::size_t from = byteOffset(node->text, node->selection->start);
        const std::size_t to = byteOffset(node->text, node->selection->end);
        if (to != std::string::npos && from <= to) snapshot.text = node->text.substr(from, to - from);
    }
    snapshot.bounds = node->selectionBounds;
    return snapshot;
}

std::optional<std::vector<AttributeRun>> SimAccessibility::attributeRuns(const AccessibleElement& element,
                                                                         TextSpan) {
    auto node = read(element);
    if (!node || node->runs.empty()) return std::nullopt;
    return node->runs;
}

std::optional<std::map<std::string, std::string>>
SimAccessibility::documentAttributes(const AccessibleElement& element) {
    auto node = read(element);
    return node ? node->documentAttributes : std::nullopt;
}

std::optional<AccessibleElement> SimAccessibility::elementAtPoint(const AccessibleElement& root,
                                                                  Point point) {
    auto node = read(root);
    if (!node) return std::nullopt;
    if (node->atPoint) return node->atPoint;
    // Down the tree through the smallest child holding the point, as a toolkit's hit test goes.
    std::optional<AccessibleElement> found;
    const Node* current = node;
    while (current && current->children) {
        const AccessibleElement* best = nullptr;
        double bestArea = 0;
        for (const AccessibleElement& child : *current->children) {
            auto entry = nodes_.find(child);
            if (entry == nodes_.end() || !entry->second.frame || !entry->second.frame->contains(point))
                continue;
            const double area = entry->second.frame->width * entry->second.frame->height;
            if (!best || area < bestArea) {
                best = &child;
                bestArea = area;
            }
        }
        if (!best) break;
        found = *best;
        current = &nodes_.at(*best);
    }
    return found;
}

std::optional<AccessibleElement> SimAccessibility::focusedWindow(const AccessibleElement& application) {
    auto node = read(application);
    return node ? node->window : std::nullopt;
}

std::optional<AccessibleElement> SimAccessibility::menuBar(const AccessibleElement& application) {
    auto node = read(application);
    return node ? node->menuBar : std::nullopt;
}

std::optional<MenuShortcut> SimAccessibility::menuShortcut(const AccessibleElement& item) {
    auto node = read(item);
    return node ? node->shortcut : std::nullopt;
}

PressOutcome SimAccessibility::press(const AccessibleElement& element) {
    auto node = read(element);
    if (!node) return PressOutcome::invalidElement;
    pressed_.push_back(element);
    if (onPress_) onPress_(element);
    return node->pressOutcome;
}

} // namespace Platform

} // namespace velmo

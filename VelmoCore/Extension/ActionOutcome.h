#pragma once

// How an action's run ended and the effects a run may ask for: the values the runners, the
// script engine's hosts and the after-plan pass between them.
//
// Thread contract: plain values; safe from any thread.

#include "Extension/ExtensionAction.h"
#include "Extension/KeyCombo.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velmo {

// How a run ended; no runner throws.
struct ActionOutcome {
    struct Succeeded {
        std::optional<std::string> result; // e.g. a script's output; absent when there is none
        friend bool operator==(const Succeeded&, const Succeeded&) = default;
    };
    struct Failed {
        std::string message; // for the user
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    // The extension's options must be filled in first.
    struct NeedsSettings {
        friend bool operator==(const NeedsSettings&, const NeedsSettings&) = default;
    };

    std::variant<Succeeded, Failed, NeedsSettings> value;

    // Out of line: GCC's inliner sees a moved-from optional text as uninitialised.
    static ActionOutcome success(std::optional<std::string> result = std::nullopt);
    static ActionOutcome failure(std::string message);
    static ActionOutcome needsSettings();

    template <typename T> const T* get() const { return std::get_if<T>(&value); }

    friend bool operator==(const ActionOutcome&, const ActionOutcome&) = default;
};

// One step the application carries out after a run.
struct AfterEffect {
    // Onto the general pasteboard.
    struct CopyText {
        std::string text;
        friend bool operator==(const CopyText&, const CopyText&) = default;
    };
    // Into the front application; with `restore` the earlier pasteboard is put back afterwards.
    struct PasteText {
        std::string text;
        bool restore = false;
        friend bool operator==(const PasteText&, const PasteText&) = default;
    };
    // A result or status line in the bar.
    struct ShowText {
        std::string text;
        friend bool operator==(const ShowText&, const ShowText&) = default;
    };
    // A preview card: `display` is shown, `full` is what copying or pasting from the card uses.
    struct PreviewText {
        std::string display;
        std::string full;
        bool pasteable = false;
        friend bool operator==(const PreviewText&, const PreviewText&) = default;
    };
    struct OpenURL {
        std::string url;
        std::optional<std::string> app; // bundle identifier of the application to open it with
        bool activate = true;
        friend bool operator==(const OpenURL&, const OpenURL&) = default;
    };
    struct PressKeys {
        std::vector<KeyStep> steps;
        KeyComboTarget target = KeyComboTarget::session;
        friend bool operator==(const PressKeys&, const PressKeys&) = default;
    };
    // The settings of the extension the text names.
    struct ShowSettings {
        std::string text;
        friend bool operator==(const ShowSettings&, const ShowSettings&) = default;
    };
    // Payload-free steps: presses in the front application, the bar again, feedback.
    enum class Simple { pressCut, pressCopy, pressPaste, pastePlain, reappear, success, failure };

    std::variant<CopyText, PasteText, ShowText, PreviewText, OpenURL, PressKeys, ShowSettings, Simple> value;

    static AfterEffect copyText(std::string text) { return {CopyText{std::move(text)}}; }
    static AfterEffect pasteText(std::string text, bool restore) {
        return {PasteText{std::move(text), restore}};
    }
    static AfterEffect showText(std::string text) { return {ShowText{std::move(text)}}; }
    static AfterEffect previewText(std::string display, std::string full, bool pasteable) {
        return {PreviewText{std::move(display), std::move(full), pasteable}};
    }
    static AfterEffect openURL(std::string url, std::optional<std::string> app, bool activate) {
        return {OpenURL{std::move(url), std::move(app), activate}};
    }
    static AfterEffect pressKeys(std::vector<KeyStep> steps, KeyComboTarget target) {
        return {PressKeys{std::move(steps), target}};
    }
    static AfterEffect showSettings(std::string text) { return {ShowSettings{std::move(text)}}; }
    static AfterEffect pressCut() { return {Simple::pressCut}; }
    static AfterEffect pressCopy() { return {Simple::pressCopy}; }
    static AfterEffect pressPaste() { return {Simple::pressPaste}; }
    static AfterEffect pastePlain() { return {Simple::pastePlain}; }
    static AfterEffect reappear() { return {Simple::reappear}; }
    static AfterEffect success() { return {Simple::success}; }
    static AfterEffect failure() { return {Simple::failure}; }

    template <typename T> const T* get() const { return std::get_if<T>(&value); }

    // Only a copy to the pasteboard needs neither the selection nor the application the run began in.
    bool isSafeWhenStale() const { return std::holds_alternative<CopyText>(value); }

    friend bool operator==(const AfterEffect&, const AfterEffect&) = default;
};

} // namespace velmo

#pragma once

// The spell checker over hunspell and the system's dictionaries (<code>.aff with <code>.dic, such
// as de_DE, in /usr/share/hunspell). Languages are the dictionaries' codes, and each base code
// ("de") stands for one of its dictionaries as well: the one of its own country (de_DE), else
// en_US for English, else the first by name. The user's languages come from the locale
// environment (LANGUAGE, then LC_ALL, LC_MESSAGES, LANG). A text is split into words at the word
// boundaries of the dictionary's language (words joined by a hyphen stay one, as the dictionaries
// know compounds), each word is checked, and the first misspelled one is answered; numbers and
// punctuation are not checked. The checker's own choice of language is the first of the user's
// languages with a dictionary, else English. Only UTF-8 dictionaries are used.
//
// Thread contract: main thread only; dictionaries load on first use and stay loaded.

#include "Platform/SpellChecker.h"

#include <filesystem>
#include <map>
#include <memory>

namespace velmo {

namespace Platform {

class LinuxSpellChecker : public SpellChecker {
public:
    static std::vector<std::filesystem::path> defaultFolders();
    // The user's languages named by the locale variables, without encodings and modifiers
    // ("de_DE.UTF-8@euro" is de_DE); C and POSIX name none.
    static std::vector<std::string>
    languagesFromEnvironment(const std::map<std::string, std::string>& variables);

    // The user's languages from the process environment unless given.
    explicit LinuxSpellChecker(std::vector<std::filesystem::path> folders = defaultFolders(),
                               std::optional<std::vector<std::string>> preferred = std::nullopt);
    ~LinuxSpellChecker() override;
    LinuxSpellChecker(const LinuxSpellChecker&) = delete;
    LinuxSpellChecker& operator=(const LinuxSpellChecker&) = delete;

    std::vector<std::string> userPreferredLanguages() override { return preferred_; }
    std::vector<std::string> availableLanguages() override;
    std::optional<SpellingRange> checkSpelling(const std::string& text,
                                               const std::optional<std::string>& language) override;
    std::vector<std::string> guesses(SpellingRange range, const std::string& text,
                                     const std::optional<std::string>& language) override;

private:
    // A loaded dictionary with the word boundaries of its language.
    struct Dictionary;

    // The loaded dictionary for a language (own choice when none); null when it has none.
    Dictionary* dictionary(const std::optional<std::string>& language);

    std::vector<std::string> preferred_;
    // Language (dictionary code or base code) to the dictionary's path without extension.
    std::map<std::string, std::filesystem::path> dictionaries_;
    std::map<std::filesystem::path, std::unique_ptr<Dictionary>> loaded_;
};

} // namespace Platform

} // namespace velmo

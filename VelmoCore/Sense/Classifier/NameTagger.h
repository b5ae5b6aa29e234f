#pragma once

// Finds personal and organisation names among the words of a text, for the signal scanner. The
// shared tagger works from lists: a Korean surname and one or two syllables, listed given names
// with an optional capitalised family name, and names before or after a company form ("Inc.",
// "GmbH", "주식회사", "㈜"). Safe from any thread: each call takes the tagger's lock around the word
// iterator it reuses.

#include "Base/Mutex.h"
#include "Base/Regex.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace velmo {

class NameTagger {
public:
    enum class Tag { personalName, organizationName, placeName };
    struct Token {
        TextRange range; // UTF-16 units
        std::optional<Tag> tag;
        friend bool operator==(const Token&, const Token&) = default;
    };

    virtual ~NameTagger() = default;
    // Every word of the text in order, a joined name as one token, each with its tag if any.
    virtual std::vector<Token> names(std::u16string_view text) const = 0;
};

class ListNameTagger final : public NameTagger {
public:
    ListNameTagger();
    ~ListNameTagger() override;
    std::vector<Token> names(std::u16string_view text) const override;

private:
    struct Words;
    mutable Mutex lock_;
    std::unique_ptr<Words> words_ GUARDED_BY(lock_);
};

namespace SenseIntentClassifier {
// The one tagger the classification uses unless it is given another.
const NameTagger& nameTagger();
} // namespace SenseIntentClassifier

} // namespace velmo

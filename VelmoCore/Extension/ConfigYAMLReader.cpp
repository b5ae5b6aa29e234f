#include "Extension/ConfigYAMLReader.h"

#include "Base/Numbers.h"
#include "Base/Text.h"
#include "Extension/ConfigBounds.h"
#include "Extension/ConfigYAMLScalars.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>
#include <yaml.h>

namespace velmo {

namespace ConfigYAMLReader {

namespace {

using ConfigParser::maxNestingDepth;

// Key texts compare by canonical equivalence: the NFC form is the comparable spelling.
std::string comparableKey(std::string text) {
    return Text::isASCII(text) ? text : Text::nfc(text);
}

// libyaml delivers events; this composer builds the value tree from them. An alias stands for a
// copy of the node its anchor named, so a few lines of aliases to aliases can name an enormous
// tree: the copies are counted (ConfigBounds) and refused beyond `maxExpandedNodes` nodes or
// `maxExpandedTextBytes` text bytes more than the document's own size, before they are made, and
// nesting (aliases included) beyond `maxNestingDepth`. An alias inside the node its own anchor
// names would be an endless tree and is refused.

struct Composed {
    AnyValue value;
    ConfigBounds::Expansion size;          // nodes and scalar text bytes, alias copies included
    std::size_t height = 0;                // 0 for a scalar, 1 + the tallest child for a collection
    std::optional<std::string> scalarText; // a scalar's text as written, for use as a key
    bool isMergeKey = false;
};

class YAMLComposer {
public:
    explicit YAMLComposer(std::string_view text) : limit_(text.size()) {
        ready_ = yaml_parser_initialize(&parser_) != 0;
        if (ready_) {
            yaml_parser_set_encoding(&parser_, YAML_UTF8_ENCODING);
            yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()),
                                         text.size());
        }
    }
    ~YAMLComposer() {
        if (hasEvent_) yaml_event_delete(&event_);
        if (ready_) yaml_parser_delete(&parser_);
    }
    YAMLComposer(const YAMLComposer&) = delete;
    YAMLComposer& operator=(const YAMLComposer&) = delete;

    // The one document of the stream (null for an empty stream), or false with `failure` set.
    bool compose(AnyValue& result) {
        if (!ready_) return fail("out of memory");
        if (!advance()) return false; // stream start
        if (!advance()) return false;
        if (event_.type == YAML_STREAM_END_EVENT) {
            result = AnyValue::null();
            return true;
        }
        if (!advance()) return false; // past the document start
        Composed root;
        if (!composeNode(root, false)) return false;
        if (!advance()) return false; // document end
        if (!advance()) return false;
        if (event_.type == YAML_DOCUMENT_START_EVENT) {
            return failAt("expected a single document in the stream, but found another document",
                          event_.start_mark);
        }
        result = std::move(root.value);
        return true;
    }

    std::string failure;

private:
    struct Anchor {
        Composed node;
    };

    bool fail(std::string description) {
        failure = std::move(description);
        return false;
    }

    static std::string position(const yaml_mark_t& mark) {
        return "line " + Numbers::decimalText(mark.line + 1) + ", column " +
               Numbers::decimalText(mark.column + 1);
    }

    bool failAt(const std::string& problem, const yaml_mark_t& mark) {
        return fail(problem + " at " + position(mark));
    }

    bool advance() {
        if (hasEvent_) {
            yaml_event_delete(&event_);
            hasEvent_ = false;
        }
        if (!yaml_parser_parse(&parser_, &event_)) return fail(libraryFailure());
        hasEvent_ = true;
        return true;
    }

    std::string libraryFailure() const {
        std::string problem = parser_.problem ? parser_.problem : "unknown problem";
        switch (parser_.error) {
        case YAML_MEMORY_ERROR:
            return "out of memory";
        case YAML_READER_ERROR: {
            std::string text = problem + " at byte " + Numbers::decimalText(parser_.problem_offset);
            if (parser_.problem_value != -1) {
                char value[16];
                std::snprintf(value, sizeof value, " (#x%X)", static_cast<unsigned>(parser_.problem_value));
                text += value;
            }
            return text;
        }
        default:
            break;
        }
        std::string text;
        if (parser_.context)
            text = std::string(parser_.context) + " at " + position(parser_.context_mark) + ": ";
        return text + problem + " at " + position(parser_.problem_mark);
    }

    static std::optional<std::string> anchorOf(const unsigned char* anchor) {
        if (!anchor) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(anchor));
    }

    void openAnchor(const std::optional<std::string>& anchor) {
        if (anchor) ++openAnchors_[*anchor];
    }

    // Keeps a copy of an anchored node for its aliases. The copy is charged to the budget like
    // an expanded alias: otherwise nested anchors alone could copy a large node many times over.
    bool closeAnchor(const std::optional<std::string>& anchor, const Composed& node,
                     const yaml_mark_t& mark) {
        if (!anchor) return true;
        auto open = openAnchors_.find(*anchor);
        if (open != openAnchors_.end() && --open->second == 0) openAnchors_.erase(open);
        if (!withinBudget(node.size, mark)) return false;
        anchorCopies_.nodes += node.size.nodes;
        anchorCopies_.bytes += node.size.bytes;
        anchors_[*anchor] = Anchor{node};
        return true;
    }

    // Whether this many more nodes and text bytes still fit the budget, which counts the tree
    // (aliases expanded) and the copies kept for anchors. Within the budget the sums are exact, so
    // the counts themselves add up plainly.
    bool withinBudget(ConfigBounds::Expansion more, const yaml_mark_t& mark) {
        auto total = limit_.sum(limit_.sum(tree_, anchorCopies_), more);
        if (auto problem = limit_.problem(total, subject)) return failAt(*problem, mark);
        return true;
    }

    bool countNode(const yaml_mark_t& mark, std::size_t textBytes = 0) {
        if (!withinBudget({1, textBytes}, mark)) return false;
        tree_.nodes += 1;
        tree_.bytes += textBytes;
        return true;
    }

    // What the tree grew by since `before`.
    ConfigBounds::Expansion grownSince(ConfigBounds::Expansion before) const {
        return {tree_.nodes - before.nodes, tree_.bytes - before.bytes};
    }

    // Composes the node whose first event is current; on return its last event is current.
    bool composeNode(Composed& out, bool asKey) {
        switch (event_.type) {
        case YAML_ALIAS_EVENT:
            return composeAlias(out);
        case YAML_SCALAR_EVENT:
            return composeScalar(out, asKey);
        case YAML_SEQUENCE_START_EVENT:
            return composeSequence(out);
        case YAML_MAPPING_START_EVENT:
            return composeMapping(out);
        default:
            return failAt("unexpected event in a node", event_.start_mark);
        }
    }

    bool composeAlias(Composed& out) {
        std::string name(reinterpret_cast<const char*>(event_.data.alias.anchor));
        if (openAnchors_.count(name)) {
            return failAt("found alias \"" + name + "\" inside the node that its anchor names",
                          event_.start_mark);
        }
        auto found = anchors_.find(name);
        if (found == anchors_.end())
            return failAt("found undefined alias \"" + name + "\"", event_.start_mark);
        const Composed& anchored = found->second.node;
        if (!withinBudget(anchored.size, event_.start_mark)) return false;
        if (depth_ + anchored.height > maxNestingDepth)
            return failAt(ConfigBounds::tooDeep(subject), event_.start_mark);
        tree_.nodes += anchored.size.nodes;
        tree_.bytes += anchored.size.bytes;
        out = anchored;
        return true;
    }

    bool composeScalar(Composed& out, bool asKey) {
        const auto& scalar = event_.data.scalar;
        if (!countNode(event_.start_mark, scalar.length)) return false;
        std::string text(reinterpret_cast<const char*>(scalar.value), scalar.length);
        std::string_view tag = scalar.tag ? reinterpret_cast<const char*>(scalar.tag) : "";
        bool plain = !scalar.tag && scalar.style == YAML_PLAIN_SCALAR_STYLE;
        auto anchor = anchorOf(scalar.anchor);
        out.size = {1, scalar.length};
        out.height = 0;
        out.isMergeKey = (plain && text == "<<") || tag == "tag:yaml.org,2002:merge";
        if (asKey && !anchor) {
            // A key is used only as its text: no typing needed.
            out.scalarText = std::move(text);
            return true;
        }
        if (asKey || anchor) out.scalarText = text;
        if (plain) {
            out.value = ConfigYAMLScalars::plain(std::move(text));
        } else if (scalar.tag) {
            out.value = ConfigYAMLScalars::tagged(std::move(text), tag);
        } else {
            out.value = AnyValue::text(std::move(text));
        }
        return closeAnchor(anchor, out, event_.start_mark);
    }

    bool enterCollection(const yaml_mark_t& mark) {
        if (!countNode(mark)) return false;
        if (depth_ + 1 > maxNestingDepth) return failAt(ConfigBounds::tooDeep(subject), mark);
        ++depth_;
        return true;
    }

    bool composeSequence(Composed& out) {
        yaml_mark_t mark = event_.start_mark;
        auto anchor = anchorOf(event_.data.sequence_start.anchor);
        std::string tag = event_.data.sequence_start.tag
                              ? reinterpret_cast<const char*>(event_.data.sequence_start.tag)
                              : "";
        ConfigBounds::Expansion before = tree_;
        if (!enterCollection(mark)) return false;
        openAnchor(anchor);
        AnyValue::List elements;
        std::size_t height = 1;
        while (true) {
            if (!advance()) return false;
            if (event_.type == YAML_SEQUENCE_END_EVENT) break;
            Composed element;
            if (!composeNode(element, false)) return false;
            height = std::max(height, element.height + 1);
            elements.push_back(std::move(element.value));
        }
        --depth_;
        out.value = AnyValue::list(std::move(elements));
        // Ordered maps and pairs have no configuration kind: they are kept as their printed form.
        if (tag == "tag:yaml.org,2002:omap" || tag == "tag:yaml.org,2002:pairs") {
            out.value = AnyValue::other(out.value.description());
        }
        out.size = grownSince(before);
        out.height = height;
        return closeAnchor(anchor, out, mark);
    }

    bool composeMapping(Composed& out) {
        yaml_mark_t mark = event_.start_mark;
        auto anchor = anchorOf(event_.data.mapping_start.anchor);
        std::string tag =
            event_.data.mapping_start.tag ? reinterpret_cast<const char*>(event_.data.mapping_start.tag) : "";
        ConfigBounds::Expansion before = tree_;
        if (!enterCollection(mark)) return false;
        openAnchor(anchor);
        AnyValue::Map entries;
        std::vector<yaml_mark_t> keyMarks;
        std::vector<AnyValue> merges;
        std::vector<bool> isMergeEntry;
        std::size_t height = 1;
        while (true) {
            if (!advance()) return false;
            if (event_.type == YAML_MAPPING_END_EVENT) break;
            yaml_mark_t keyMark = event_.start_mark;
            Composed key;
            if (!composeNode(key, true)) return false;
            if (!advance()) return false;
            Composed value;
            if (!composeNode(value, false)) return false;
            height = std::max({height, key.height + 1, value.height + 1});
            std::string keyText = key.scalarText ? std::move(*key.scalarText) : key.value.description();
            // A merge key takes part in the duplicate check like any key, then leaves the mapping.
            isMergeEntry.push_back(key.isMergeKey);
            if (key.isMergeKey) {
                merges.push_back(std::move(value.value));
                value.value = AnyValue::null();
            }
            entries.push_back({AnyValue::text(std::move(keyText)), std::move(value.value)});
            keyMarks.push_back(keyMark);
        }
        --depth_;
        if (!checkDuplicateKeys(entries, keyMarks)) return false;
        if (!merges.empty()) applyMerges(entries, isMergeEntry, merges);
        out.value = AnyValue::map(std::move(entries));
        if (tag == "tag:yaml.org,2002:set") {
            // A set has no configuration kind: it is kept as its printed form.
            AnyValue::List members;
            for (const auto& entry : *out.value.mapPayload())
                members.push_back(entry.key);
            out.value = AnyValue::other(AnyValue::list(std::move(members)).description());
        }
        out.size = grownSince(before);
        out.height = height;
        return closeAnchor(anchor, out, mark);
    }

    // Keys compare as texts, as written: "Title" and "title" are different keys here (they meet
    // only later, as one canonical key).
    bool checkDuplicateKeys(const AnyValue::Map& entries, const std::vector<yaml_mark_t>& marks) {
        if (entries.size() < 2) return true;
        // Comparable forms: the text itself when ASCII, else its NFC form (kept in `normalized`,
        // reserved up front so the views stay valid).
        std::vector<std::string> normalized;
        normalized.reserve(entries.size());
        std::vector<std::string_view> texts;
        texts.reserve(entries.size());
        for (const auto& entry : entries) {
            const std::string& text = *entry.key.textPayload();
            if (Text::isASCII(text)) {
                texts.push_back(text);
            } else {
                normalized.push_back(Text::nfc(text));
                texts.push_back(normalized.back());
            }
        }
        std::optional<std::size_t> duplicate; // the first entry that repeats an earlier key
        if (entries.size() <= 16) {
            for (std::size_t i = 1; i < texts.size() && !duplicate; ++i) {
                for (std::size_t j = 0; j < i; ++j) {
                    if (texts[i] == texts[j]) {
                        duplicate = i;
                        break;
                    }
                }
            }
        } else {
            std::vector<std::size_t> order(entries.size());
            for (std::size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                int byText = texts[a].compare(texts[b]);
                return byText != 0 ? byText < 0 : a < b;
            });
            for (std::size_t i = 1; i < order.size(); ++i) {
                if (texts[order[i]] == texts[order[i - 1]] && (!duplicate || order[i] < *duplicate))
                    duplicate = order[i];
            }
        }
        if (!duplicate) return true;
        // A long key is shortened: the message is shown to people.
        const std::string& key = *entries[*duplicate].key.textPayload();
        std::string shown = Text::graphemeCount(key) > 60 ? Text::graphemePrefix(key, 60) + "…" : key;
        return failAt("found duplicate key \"" + shown + "\"", marks[*duplicate]);
    }

    // Adds the entries of the merged mappings that the mapping does not write itself: its own
    // entries win, and among the mappings of a merged sequence an earlier one wins over a later
    // one. A merge value that is neither a mapping nor a sequence of mappings adds nothing; the
    // merge key itself does not stay.
    static void applyMerges(AnyValue::Map& entries, const std::vector<bool>& isMergeEntry,
                            std::vector<AnyValue>& merges) {
        AnyValue::Map own;
        std::unordered_set<std::string> present;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (isMergeEntry[i]) continue;
            present.insert(comparableKey(*entries[i].key.textPayload()));
            own.push_back(std::move(entries[i]));
        }
        auto addFrom = [&](AnyValue& source) {
            AnyValue::Map* merged = source.mapPayload();
            if (!merged) return;
            for (auto& entry : *merged) {
                const std::string* keyText = entry.key.textPayload();
                std::string key = keyText ? *keyText : entry.key.description();
                if (present.insert(comparableKey(key)).second) own.push_back(std::move(entry));
            }
        };
        for (AnyValue& merge : merges) {
            if (AnyValue::List* sources = merge.listPayload()) {
                for (AnyValue& source : *sources)
                    addFrom(source);
            } else {
                addFrom(merge);
            }
        }
        entries = std::move(own);
    }

    static constexpr std::string_view subject = "the document";

    yaml_parser_t parser_{};
    yaml_event_t event_{};
    bool ready_ = false;
    bool hasEvent_ = false;
    const ConfigBounds::ExpansionLimit limit_;
    ConfigBounds::Expansion tree_;         // the tree so far, alias copies included
    ConfigBounds::Expansion anchorCopies_; // the copies kept for anchors
    std::size_t depth_ = 0;
    std::unordered_map<std::string, Anchor> anchors_;
    std::unordered_map<std::string, int> openAnchors_;
};

} // namespace

Expected<AnyValue, std::string> read(std::string_view text) {
    YAMLComposer composer(text);
    AnyValue tree;
    if (!composer.compose(tree)) return unexpected(std::move(composer.failure));
    return tree;
}

} // namespace ConfigYAMLReader

} // namespace velmo

/*
 * Ranks paths by how many trailing components they share with a reference. Both sides are split
 * and folded alike, then compared from the end, so the file name has to match before any folder
 * counts. `best` keeps the top scorers, prefers those outside set-aside folders, and sorts before
 * it cuts to the limit.
 */
#include "Extension/FileRefMatch.h"

#include "Base/Text.h"

#include <algorithm>

namespace velmo {

namespace {

// Leading, trailing and doubled slashes make no difference.
std::vector<std::string_view> components(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further slash the end of the text serves as one, and `start` then passes the
        // size and ends the loop. "a//b/" gives "a" and "b".
        const auto slash = std::min(text.find('/', start), text.size());
        if (slash > start) parts.push_back(text.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// Components compared by canonical equality, so they are kept in NFC.
std::vector<std::string> foldedComponents(std::string_view text) {
    const auto folded = Text::nfc(Text::lowercased(text));
    std::vector<std::string> parts;
    // The components are views into the local `folded`, so they are copied before it goes away.
    for (const auto part : components(folded))
        parts.emplace_back(part);
    return parts;
}

// "src/App/Main.cpp" and "app/main.cpp", once folded, share 2; a different last component gives 0
// whatever the folders.
int sharedTail(const std::vector<std::string>& path, const std::vector<std::string>& ref) {
    int shared = 0;
    auto p = path.rbegin();
    for (auto r = ref.rbegin(); p != path.rend() && r != ref.rend() && *p == *r; ++p, ++r)
        ++shared;
    return shared;
}

// Build products, dependency folders and hidden items hold copies of the files people mean.
bool liesAside(std::string_view path) {
    // Tests the file name as well as the folders, on the unfolded path: "build" is set aside,
    // "Build" is not.
    for (const auto part : components(path)) {
        if (Text::hasPrefix(part, ".") || part == "DerivedData" || part == "node_modules" || part == "build")
            return true;
    }
    return false;
}

} // namespace

namespace FileRefMatch {

std::string fileName(std::string_view ref) {
    const auto parts = components(ref);
    return std::string(parts.empty() ? ref : parts.back());
}

int score(std::string_view path, std::string_view ref) {
    return sharedTail(foldedComponents(path), foldedComponents(ref));
}

std::vector<std::string> best(const std::vector<std::string>& paths, std::string_view ref,
                              std::size_t limit) {
    const auto refParts = foldedComponents(ref);
    std::vector<const std::string*> top;
    int topScore = 0;
    for (const auto& path : paths) {
        const int pathScore = sharedTail(foldedComponents(path), refParts);
        // A score of 0 means that even the file name differs, so such a path is never offered.
        if (pathScore == 0 || pathScore < topScore) continue;
        if (pathScore > topScore) {
            top.clear();
            topScore = pathScore;
        }
        top.push_back(&path);
    }

    std::vector<const std::string*> chosen;
    std::copy_if(top.begin(), top.end(), std::back_inserter(chosen),
                 [](const std::string* path) { return !liesAside(*path); });
    // When every top path lies aside they are all kept, rather than falling back to a lower score.
    if (chosen.empty()) chosen = std::move(top);

    // Sorting before the cut makes the choice under `limit` depend on the texts, not on the order
    // in which the search found them.
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const std::string* a, const std::string* b) { return Text::compare(*a, *b) < 0; });
    std::vector<std::string> result;
    for (std::size_t i = 0; i < chosen.size() && i < limit; ++i)
        result.push_back(*chosen[i]);
    return result;
}

} // namespace FileRefMatch

} // namespace velmo

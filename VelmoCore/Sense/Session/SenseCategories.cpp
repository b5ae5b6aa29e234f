/*
 * Builds the set of category keys from the fixed table on the first call and returns that same set
 * afterwards.
 */
#include "Sense/Session/SenseCategories.h"

namespace velmo {

namespace SenseCategories {

const std::set<std::string, std::less<>>& keys() {
    static const std::set<std::string, std::less<>> set = [] {
        std::set<std::string, std::less<>> made;
        for (const Category& category : all)
            made.emplace(category.key);
        return made;
    }();
    return set;
}

} // namespace SenseCategories

} // namespace velmo

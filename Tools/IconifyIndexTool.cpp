// velmo-iconify-index: writes the index of one Iconify collection file, which the icon store reads
// instead of expanding and decoding the whole file (see Extension/IconifyIndex.h). The build runs it
// on the copy of each shipped file in the resource bundle, so that the index names that copy.
//   velmo-iconify-index <collection file> <index file>

#include "Base/Files.h"
#include "Extension/IconifyIndex.h"
#include "Extension/IconifyLocal.h"

#include <cstdio>

using namespace velmo;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: velmo-iconify-index <collection file> <index file>\n");
        return 2;
    }
    auto source = IconifyIndex::sourceOf(argv[1]);
    if (!source) {
        std::fprintf(stderr, "velmo-iconify-index: %s: %s\n", argv[1], source.error().description.c_str());
        return 1;
    }
    // A shipped file the program could not read would show no icons at all: the build stops.
    auto collections = IconifyLocal::readCollectionFile(argv[1]);
    if (!collections) {
        std::fprintf(stderr, "velmo-iconify-index: %s: not a readable collection file\n", argv[1]);
        return 1;
    }
    if (auto written = Files::writeAtomically(argv[2], IconifyIndex::write(*collections, *source));
        !written) {
        std::fprintf(stderr, "velmo-iconify-index: %s: %s\n", argv[2], written.error().description.c_str());
        return 1;
    }
    return 0;
}

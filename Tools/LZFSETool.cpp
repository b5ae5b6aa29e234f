// velmo-lzfse: compresses or expands one file with the program's own LZFSE codec, so that the
// scripts building resource files write exactly what the program reads.
//   velmo-lzfse encode <input> <output>
//   velmo-lzfse decode <input> <output>

#include "Base/Files.h"
#include "Base/LZFSE.h"

#include <cstdio>
#include <string>
#include <string_view>

using namespace velmo;

int main(int argc, char** argv) {
    if (argc != 4 || (std::string_view(argv[1]) != "encode" && std::string_view(argv[1]) != "decode")) {
        std::fprintf(stderr, "usage: velmo-lzfse encode|decode <input> <output>\n");
        return 2;
    }
    auto input = Files::readAll(argv[2]);
    if (!input) {
        std::fprintf(stderr, "velmo-lzfse: %s: %s\n", argv[2], input.error().description.c_str());
        return 1;
    }
    std::string output;
    if (std::string_view(argv[1]) == "encode") {
        output = LZFSE::encode(*input);
    } else {
        auto decoded = LZFSE::decode(*input);
        if (!decoded) {
            std::fprintf(stderr, "velmo-lzfse: %s: not a valid stream (%.*s)\n", argv[2],
                         int(decoded.error().detail.size()), decoded.error().detail.data());
            return 1;
        }
        output = std::move(*decoded);
    }
    if (auto written = Files::writeAtomically(argv[3], output); !written) {
        std::fprintf(stderr, "velmo-lzfse: %s: %s\n", argv[3], written.error().description.c_str());
        return 1;
    }
    return 0;
}

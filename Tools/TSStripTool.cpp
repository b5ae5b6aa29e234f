// velmo-ts-strip: runs the program's TypeScript stripping and ES-module rewrite over a list of
// files, for the differential check in scripts/diff-ts-strip.
//   velmo-ts-strip <list> <output folder>
// <list> names one file a line. For the file on line k (from 0) the stripped text goes to
// <output folder>/k.strip.mjs and its CommonJS rewrite to k.cjs; manifest.tsv gets one line per
// file: k, the path, "accepted" or "refused", and for a refusal the message.

#include "Base/Files.h"
#include "JS/Transform/ModuleTransform.h"
#include "JS/Transform/TSStripper.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

using namespace velmo;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: velmo-ts-strip <list> <output folder>\n");
        return 2;
    }
    auto list = Files::readAll(argv[1]);
    if (!list) {
        std::fprintf(stderr, "velmo-ts-strip: %s: %s\n", argv[1], list.error().description.c_str());
        return 1;
    }
    const std::filesystem::path folder = argv[2];
    std::string manifest;
    std::istringstream lines(*list);
    std::string path;
    for (int k = 0; std::getline(lines, path); ++k) {
        const std::string index = std::to_string(k);
        manifest += index + "\t" + path + "\t";
        auto source = Files::readAll(path);
        if (!source) {
            manifest += "refused\tunreadable: " + source.error().description + "\n";
            continue;
        }
        auto stripped = TSStripper::strip(*source);
        if (!stripped) {
            manifest += "refused\t" + stripped.error().description() + "\n";
            continue;
        }
        auto rewritten = ModuleTransform::toCommonJS(*stripped);
        if (!rewritten) {
            manifest += "refused\trewrite: " + rewritten.error().description() + "\n";
            continue;
        }
        if (!Files::writeAtomically(folder / (index + ".strip.mjs"), *stripped) ||
            !Files::writeAtomically(folder / (index + ".cjs"), *rewritten)) {
            std::fprintf(stderr, "velmo-ts-strip: cannot write into %s\n", argv[2]);
            return 1;
        }
        manifest += "accepted\t\n";
    }
    if (!Files::writeAtomically(folder / "manifest.tsv", manifest)) {
        std::fprintf(stderr, "velmo-ts-strip: cannot write into %s\n", argv[2]);
        return 1;
    }
    return 0;
}

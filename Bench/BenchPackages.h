#pragma once

// Small extension packages as a library holds them, written into a temporary folder for the reader
// and library benchmarks: a URL action with options (YAML), a few actions of different kinds
// (JSON) and a shell snippet.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace benchPackages {

struct Shape {
    const char* fileName;
    // A printf format; every "%d" takes the package's number.
    const char* text;
    bool executable;
};

inline const Shape shapes[] = {
    {"Config.yaml", R"(name: {en: Web Search, de: Websuche}
identifier: com.example.search%d
icon: magnifyingglass
url: "https://example.com/?q={text}"
requirements: [text]
regex: '\S+'
options:
  - {identifier: engine, type: multiple, values: [fast, deep]}
  - {identifier: verbose, type: boolean, defaultvalue: yes}
)",
     false},
    {"Config.json", R"({"name": "Tools %d", "identifier": "com.example.tools%d", "icon": "wrench",
  "actions": [
    {"title": "Copy", "keycombo": "cmd c"},
    {"title": "Note", "servicename": "Make New Note"},
    {"title": "Sort", "shellscript": "sort", "interpreter": "/bin/sh", "after": "paste-result"},
    {"title": "More", "submenu": [{"title": "Open", "url": "https://example.com/{text}"}]}
  ]})",
     false},
    {"Config", R"(#!/bin/sh
# #durador
# name: Word Count %d
# after: show-result
wc -w
)",
     true},
};

// Writes `count` package folders ("Package <n>.zozuvidozi") into `root`, cycling through the first
// `shapeCount` shapes; gives the configuration file of each, in order.
inline std::vector<std::filesystem::path> write(const std::filesystem::path& root, int count,
                                                int shapeCount) {
    std::vector<std::filesystem::path> files;
    char text[1024];
    for (int i = 0; i < count; ++i) {
        const Shape& shape = shapes[i % shapeCount];
        const std::filesystem::path folder = root / ("Package " + std::to_string(i) + ".zozuvidozi");
        std::filesystem::create_directories(folder);
        std::snprintf(text, sizeof text, shape.text, i, i);
        const std::filesystem::path file = folder / shape.fileName;
        std::ofstream(file) << text;
        if (shape.executable)
            std::filesystem::permissions(file, std::filesystem::perms::owner_exec,
                                         std::filesystem::perm_options::add);
        files.push_back(file);
    }
    return files;
}

} // namespace benchPackages

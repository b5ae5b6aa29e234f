#include "Velmo/Shell/RunApplication.h"
#include "Velmo/Shell/VersionLine.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    // "--version" answers before anything else starts: no window, no settings, no log.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--version") {
            std::string line = versionLine();
            std::fwrite(line.data(), 1, line.size(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    return velmo::runApplication(argc, argv);
}

#pragma once

// The one QApplication of a test program that shows windows, on Qt's offscreen platform so that
// it runs without a display. Made on first use and kept for the rest of the process, so that every
// test of the program shares it (Qt allows one application object per process).

#include <QApplication>
#include <cstdlib>

namespace velmo {

inline QApplication& offscreenApplication() {
    static int argc = 1;
    static char name[] = "velmo";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *application;
}

} // namespace velmo

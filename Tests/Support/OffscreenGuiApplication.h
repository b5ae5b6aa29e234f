#pragma once

// The Qt application that the Qt backends need, on Qt's offscreen platform so that tests and
// benchmarks run without a display. One per process, made before the first Qt call and kept while
// Qt is used.

#include <QGuiApplication>
#include <cstdlib>
#include <memory>

namespace velmo {

class OffscreenGuiApplication {
public:
    OffscreenGuiApplication() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        application_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }
    OffscreenGuiApplication(const OffscreenGuiApplication&) = delete;
    OffscreenGuiApplication& operator=(const OffscreenGuiApplication&) = delete;

private:
    // QGuiApplication keeps references to both for its whole life.
    int argc_ = 1;
    char name_[6] = "velmo";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> application_;
};

} // namespace velmo

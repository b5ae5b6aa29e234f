#include "Support/OffscreenApplication.h"
#include "Velmo/Shell/QtShellServices.h"

#include <QCloseEvent>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace velmo {

namespace {

using namespace std::chrono_literals;

// Asked to close, it refuses: like the settings window it may only hide, or like an alert without a
// cancel button it stays.
class RefusingWindow : public QWidget {
public:
    explicit RefusingWindow(bool hides) : hides_(hides) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        if (hides_) hide();
    }

private:
    bool hides_;
};

} // namespace

// Whatever asks the program to end, the loop ends with status 0 though its windows refuse to close.
TEST(QuitRequestsTest, EveryRequestToQuitEndsTheLoopThoughWindowsRefuseToClose) {
    auto& application = offscreenApplication();
    QuitRequests quits;
    TerminationSignal termination(quitApplication);
    struct Case {
        const char* name;
        std::function<void()> request;
    };
    const Case cases[] = {
        // The session manager's order to end reaches the application as Qt's quit event.
        {"the session's end",
         [] {
             QEvent quit(QEvent::Quit);
             QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
         }},
        {"QApplication::quit", [] { QApplication::quit(); }},
        {"SIGTERM", [] { ::raise(SIGTERM); }},
        {"SIGHUP", [] { ::raise(SIGHUP); }},
    };
    for (const auto& each : cases) {
        RefusingWindow settings(true), alert(false);
        settings.show();
        alert.show();
        QTimer::singleShot(0, &settings, each.request);
        // Only a bound on a broken quit: a working one ends the loop at once.
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        limit.start(10s);
        EXPECT_EQ(application.exec(), 0) << each.name;
    }
}

} // namespace velmo

/*
 * Ties the process's lifetime to the Qt event loop: whether it may start, and how it ends. A file
 * lock keyed by display decides the first, and its holder keeps the lock as long as the object
 * lives. Quit events are caught by a filter on the application and become an exit with status 0.
 * Signals travel through a process-wide pipe, because a signal handler can do little more than
 * write a byte; a descriptor watch reads it on the loop and calls the handler there.
 */
#include "Velmo/Shell/QtShellServices.h"

#include "Base/Environment.h"
#include "Base/Files.h"
#include "Velmo/Bar/DesktopLook.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLockFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace velmo {

namespace {

int terminationPipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int) {
    char byte = 1;
    // Nothing else is safe here; a full pipe already holds a wake-up.
    [[maybe_unused]] auto written = ::write(terminationPipe[1], &byte, 1);
}

constexpr int terminationSignals[] = {SIGTERM, SIGHUP};

class QuitFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != QCoreApplication::instance() || event->type() != QEvent::Quit) return false;
        quitApplication();
        return true;
    }
};

} // namespace

// Characters other than letters, digits and dots become underscores, so a display cannot add a
// path separator: ":0" gives "velmo-_0.lock".
std::filesystem::path InstanceLock::lockFile(const std::string& display) {
    std::string name = "velmo-";
    for (char c : display.empty() ? std::string("nodisplay") : display)
        name += (std::isalnum(static_cast<unsigned char>(c)) || c == '.') ? c : '_';
    name += ".lock";
    auto runtime = Environment::value("XDG_RUNTIME_DIR");
    if (runtime && !runtime->empty() && std::filesystem::path(*runtime).is_absolute() &&
        std::filesystem::is_directory(*runtime))
        return std::filesystem::path(*runtime) / name;
    if (auto own = Files::userTemporaryFolder()) return *own / name;
    // This folder is shared between users, so the user id keeps their locks apart, as in
    // "velmo-_0.lock-1000".
    return Files::systemTemporaryFolder() / (name + "-" + std::to_string(::getuid()));
}

std::unique_ptr<InstanceLock> InstanceLock::acquire(const std::string& display) {
    auto file = lockFile(display);
    auto lock = std::make_unique<QLockFile>(QString::fromStdString(file.string()));
    // A lock is never stale by age: only a holder that is gone frees it.
    lock->setStaleLockTime(0);
    // Zero means no waiting: a held lock gives null at once.
    if (!lock->tryLock(0)) return nullptr;
    return std::unique_ptr<InstanceLock>(new InstanceLock(std::move(lock)));
}

InstanceLock::InstanceLock(std::unique_ptr<QLockFile> lock) : lock_(std::move(lock)) {}

InstanceLock::~InstanceLock() {
    lock_->unlock();
}

DescriptorWatch::DescriptorWatch(int descriptor, std::function<void()> handler)
    : notifier_(std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read)) {
    // With the notifier as context, the connection ends together with it.
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [handler = std::move(handler)] { handler(); });
}

DescriptorWatch::~DescriptorWatch() = default;

void quitApplication() {
    QCoreApplication::exit(0);
}

QuitRequests::QuitRequests() : filter_(std::make_unique<QuitFilter>()) {
    QCoreApplication::instance()->installEventFilter(filter_.get());
}

QuitRequests::~QuitRequests() {
    if (auto* application = QCoreApplication::instance()) application->removeEventFilter(filter_.get());
}

TerminationSignal::TerminationSignal(std::function<void()> handler) : handler_(std::move(handler)) {
    // The pipe is made once and reused by later objects. If it cannot be made, no handler is
    // installed and the signals keep their current effect. Non-blocking ends keep the handler's
    // write from stalling and let the read loop below stop once the pipe is empty.
    if (terminationPipe[0] < 0 && ::pipe2(terminationPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    watch_ = std::make_unique<DescriptorWatch>(terminationPipe[0], [this] {
        char bytes[16];
        // Emptying the pipe folds several signals into one call and keeps the notifier from firing
        // again for old bytes.
        while (::read(terminationPipe[0], bytes, sizeof bytes) > 0) {
        }
        if (handler_) handler_();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : terminationSignals)
        ::sigaction(signal, &action, nullptr);
}

TerminationSignal::~TerminationSignal() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : terminationSignals)
        ::sigaction(signal, &action, nullptr);
    // The watch's callback uses handler_, which is declared later and so destroyed first; the
    // watch must go before it.
    watch_.reset();
}

bool confirmWithAlert(const EarlierEditionAlert& alert) {
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(alert.title),
                    QString::fromStdString(alert.title));
    box.setInformativeText(QString::fromStdString(alert.message));
    auto* proceed = box.addButton(QString::fromStdString(alert.continueButton), QMessageBox::AcceptRole);
    box.addButton(QString::fromStdString(alert.exitButton), QMessageBox::RejectRole);
    box.setDefaultButton(proceed);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    DesktopLook::apply(box);
    box.exec();
    return box.clickedButton() == proceed;
}

} // namespace velmo

/*
 * Shows a short puff in a window made on first use and reused after that. Each show hosts the
 * item, centres the window on the point, and queues a start and a hide that act only while its
 * serial is the latest.
 */
#include "VelmoLogic/Bar/PoofPresenter.h"

namespace velmo {

namespace {

constexpr auto poofStartDelay = std::chrono::milliseconds(30);
constexpr auto poofHideDelay = std::chrono::milliseconds(500);

} // namespace

// Shared ownership is required, as show takes a weak pointer to the presenter for its delayed
// steps.
std::shared_ptr<PoofPresenter> PoofPresenter::create(Services services, WindowMaker makeWindow) {
    return std::shared_ptr<PoofPresenter>(new PoofPresenter(services, std::move(makeWindow)));
}

PoofPresenter::PoofPresenter(Services services, WindowMaker makeWindow)
    : services_(services), makeWindow_(std::move(makeWindow)) {}

PoofPresenter::~PoofPresenter() {
    // Zero means no sound has been started.
    if (sound_ != 0) services_.sounds.stop(sound_);
}

void PoofPresenter::show(const BarItem& item, bool reduceMotion, bool colorTiles, Point point) {
    serial_ += 1;
    const std::int64_t serial = serial_;
    if (!window_) window_ = makeWindow_();
    window_->host(item, reduceMotion, colorTiles);
    window_->setFrame({point.x - side / 2, point.y - side / 2, side, side});
    window_->orderFront();
    if (services_.preferences.eventSounds()) {
        // Stops the previous sound first, so quick repeats don't overlap.
        if (sound_ != 0) services_.sounds.stop(sound_);
        sound_ = services_.sounds.play(soundEvent);
    }

    std::weak_ptr<PoofPresenter> weak = weak_from_this();
    // Each start belongs to its own show's view: a later show has replaced it, and must not be
    // started early by this one.
    services_.mainQueue.asyncAfter(poofStartDelay, [weak, serial] {
        auto presenter = weak.lock();
        if (presenter && presenter->serial_ == serial && presenter->window_) presenter->window_->startPuff();
    });
    // Both delays count from the show. A second show at 200 ms voids the first one's hide at 500
    // ms, and the window goes at 700 ms instead.
    services_.mainQueue.asyncAfter(poofHideDelay, [weak, serial] {
        auto presenter = weak.lock();
        if (presenter && presenter->serial_ == serial && presenter->window_)
            presenter->window_->orderOutAndClear();
    });
}

} // namespace velmo

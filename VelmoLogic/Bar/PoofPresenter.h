#pragma once

// Plays the poof of a bar item dragged off the bar: an 80 x 80 floating window centred on a screen
// point, hosting the item's poof view, with the desktop's "trash-empty" sound when event sounds are
// on. The window is made on the first show and reused; each show moves it and replaces its view,
// starts the puff 0.03 s later (the view is on screen in its first state before it moves) and hides
// the window 0.5 s later unless a newer show came. The presenter holds the sound of its latest show,
// which plays to its end: the sound of a newer show cuts it off, and so does the presenter's end; a
// show without sound (event sounds off) leaves it playing.
//
// Thread contract: main thread only. The delayed steps hold the presenter weakly: a presenter that
// is gone starts and hides nothing. Made only through `create`; the sound player outlives it.

#include "Base/Geometry.h"
#include "Base/Queue.h"
#include "Platform/DesktopPreferences.h"
#include "Platform/SoundPlayer.h"
#include "VelmoLogic/Bar/BarModel.h"

#include <functional>
#include <memory>

namespace velmo {

// The poof's window, as the presenter drives it. It takes neither the pointer nor the focus: clicks
// go to the window below.
class PoofWindow {
public:
    virtual ~PoofWindow() = default;
    // Hosts a new view of the item's poof, not yet started, in place of the previous one.
    virtual void host(const BarItem& item, bool reduceMotion, bool colorTiles) = 0;
    // Starts the hosted view's puff.
    virtual void startPuff() = 0;
    virtual void setFrame(const Rect& frame) = 0;
    // Shows the window above others without activating the program.
    virtual void orderFront() = 0;
    // Takes the window off the screen and drops its view.
    virtual void orderOutAndClear() = 0;
};

class PoofPresenter : public std::enable_shared_from_this<PoofPresenter> {
public:
    static constexpr double side = 80;
    static constexpr const char* soundEvent = "trash-empty";

    struct Services {
        TaskQueue& mainQueue;
        const Platform::DesktopPreferences& preferences;
        Platform::SoundPlayer& sounds;
    };
    using WindowMaker = std::function<std::unique_ptr<PoofWindow>()>;

    static std::shared_ptr<PoofPresenter> create(Services services, WindowMaker makeWindow);
    PoofPresenter(const PoofPresenter&) = delete;
    PoofPresenter& operator=(const PoofPresenter&) = delete;
    ~PoofPresenter();

    // Plays the item's poof centred on `point` (screen coordinates).
    void show(const BarItem& item, bool reduceMotion, bool colorTiles, Point point);

    std::int64_t serial() const { return serial_; }
    bool hasWindow() const { return window_ != nullptr; }

private:
    PoofPresenter(Services services, WindowMaker makeWindow);

    Services services_;
    WindowMaker makeWindow_;
    std::unique_ptr<PoofWindow> window_;
    std::int64_t serial_ = 0;
    std::uint32_t sound_ = 0; // the player's number of the latest show's sound, 0 before any
};

} // namespace velmo

#pragma once

// What the controller needs of its windows and of the store, as narrow interfaces: the application
// gives Qt forms, tests give recording doubles. All are used on the main thread only.

#include "Base/Geometry.h"
#include "Base/Time.h"
#include "Store/StoreEntry.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

// The bar's floating window, as far as the controller core uses it.
class BarPanelPort {
public:
    virtual ~BarPanelPort() = default;
    virtual bool isVisible() const = 0;
    // Hides a visible bar; nothing when it is hidden already.
    virtual void dismiss() = 0;
    // Called whenever the bar has closed.
    virtual void setOnClosed(std::function<void()> onClosed) = 0;
};

// The window that shows the sense debug trace.
class SenseDebugWindowPort {
public:
    virtual ~SenseDebugWindowPort() = default;
    // Puts the text in the window and shows it when it is hidden.
    virtual void showTrace(const std::string& text) = 0;
    virtual void orderOut() = 0;
};

// The small floating notice, here used for notices at the mouse pointer.
class SenseNoticePort {
public:
    virtual ~SenseNoticePort() = default;
    // Shows the notice just below `anchor` inside `visible`, fading in, and hides it `shownFor`
    // later unless a newer notice came. The notice ignores the mouse unless it has an action: then
    // it shows a button titled `actionTitle` that runs `action` and hides the notice at once.
    virtual void show(const std::string& text, const std::string& symbol, const Rect& anchor,
                      const Rect& visible, std::chrono::milliseconds shownFor, const std::string& actionTitle,
                      std::function<void()> action) = 0;
};

// Where the pointer is and the usable area of the screen under it.
class PointerScreens {
public:
    virtual ~PointerScreens() = default;
    virtual Point mouseLocation() const = 0;
    // The visible frame of the first screen containing the point, else of the main screen; a
    // zero rectangle without any screen.
    virtual Rect visibleFrame(Point at) const = 0;
    // The name of the application in front, when there is one with a name.
    virtual std::optional<std::string> frontApplicationName() const = 0;
};

// Shows a modal warning above every other window and returns when it is closed.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    virtual void present(const std::string& title, const std::string& informative) = 0;
};

// The store catalogue as far as names of installed extensions need it.
class StoreIndexSource {
public:
    struct CachedIndex {
        Time::SystemTime fetchedAt;
        std::vector<StoreEntry> entries;
    };
    virtual ~StoreIndexSource() = default;
    // The cached catalogue, without the network; nothing when none is cached or it is unreadable.
    virtual std::optional<CachedIndex> cachedIndex() = 0;
    // Fetches the catalogue anew and caches it; blocking, run off the main thread. A failure
    // leaves the cache as it was.
    virtual void fetchIndex() = 0;
};

class BarPresenter;

// Makes the controller's windows, in the order the controller asks for them.
class ControllerParts {
public:
    virtual ~ControllerParts() = default;
    virtual std::unique_ptr<BarPresenter> makeBarPanel() = 0;
    virtual std::unique_ptr<SenseNoticePort> makeSenseNotice() = 0;
    virtual std::unique_ptr<SenseDebugWindowPort> makeSenseDebugWindow() = 0;
};

} // namespace velmo

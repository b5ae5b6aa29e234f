#pragma once

// Sense mode's road over the desktop: the summon dot, the intent circles, the finder dot and the
// finder panel, the finder's buttons reaching the controller, and the cases recorded beside the case
// store; the relay client as the remote judge; and the assistant service with the consent
// questions it and sense mode ask.
//
// The relay client is made here, once for the run: it reads (or makes and stores) this
// installation's identifier, and takes the relay's host from the user defaults. Whether a
// selection goes to it at all is the session's gate, which reads the relay switch at every
// decision; while the switch is off nothing is ever sent.
//
// Thread contract: main thread only.

#include "Velmo/Bar/AppServices.h"
#include "VelmoLogic/Controller/RoadPorts.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace velmo {

class AppController;
class DesktopControllerParts;
class HoverTip;
class ChatGPTService;
class SenseStore;

namespace DemoOptions {
struct Circles;
struct CircleTip;
struct Finder;
} // namespace DemoOptions

namespace Platform {
class SpellChecker;
} // namespace Platform

// What sense mode takes beside the program's services.
struct SenseDesktopParts {
    std::shared_ptr<HoverTip> tip;
    // The controller's windows, whose bar panel the circles and the dots go beside once made.
    const DesktopControllerParts& controllerParts;
    Platform::SpellChecker& spellChecker;
    // The controller, once made.
    std::function<AppController*()> controller;
    // The case store once sense mode opened it, for the decided cases.
    std::function<SenseStore*()> openedStore;
    // The data root whose debug folder takes the decided cases.
    std::filesystem::path dataRoot;
};

class SenseDesktop {
public:
    // The relay client takes its host and installation identifier, and the relay switch, from the
    // services' user defaults.
    static std::unique_ptr<SenseDesktop> make(const AppServices& services, SenseDesktopParts parts);
    virtual ~SenseDesktop() = default;
    virtual SenseRoad& road() = 0;
    virtual ChatGPTService& assistant() = 0;
    // The made-up intent circles beside the demo bar, laid out as asked, with the finder dot
    // following the bar; tapping either does nothing.
    virtual void showCirclesDemo(const BarAppearance& appearance, const DemoOptions::Circles& options) = 0;
    // Hovers the demonstration's finder dot or one of its circles, showing its tip.
    virtual void hoverCirclesDemo(const DemoOptions::CircleTip& tip) = 0;
    // The sense finder filled with made-up content and shown below `anchor`; closing it only
    // hides it.
    virtual void showFinderDemo(const DemoOptions::Finder& options, const Rect& anchor) = 0;
};

} // namespace velmo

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

#include "Base/Queue.h"
#include "Base/Time.h"
#include "VelmoLogic/Controller/RoadPorts.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace velmo {

class AppController;
class DefaultsStore;
class HoverTip;
class IconImageStore;
class PopupPanel;
class ChatGPTService;
class ModalQuestions;
class SenseStore;

namespace DemoOptions {
struct Circles;
struct CircleTip;
struct Finder;
} // namespace DemoOptions

namespace Platform {
class DesktopPreferences;
class Screens;
class SpellChecker;
} // namespace Platform

struct SenseDesktopParts {
    TaskQueue& main;
    const Time::Clock& clock;
    const Platform::DesktopPreferences& preferences;
    Platform::Screens& screens;
    const IconImageStore& icons;
    std::shared_ptr<HoverTip> tip;
    // The bar's panel, once the controller made it.
    std::function<std::shared_ptr<PopupPanel>()> bar;
    Platform::SpellChecker& spellChecker;
    ModalQuestions& questions;
    // The controller, once made.
    std::function<AppController*()> controller;
    std::shared_ptr<SenseStore> store;
    // The data root whose debug folder takes the decided cases.
    std::filesystem::path dataRoot;
    // The relay client's host and installation identifier, and the relay switch.
    DefaultsStore& defaults;
};

class SenseDesktop {
public:
    static std::unique_ptr<SenseDesktop> make(SenseDesktopParts parts);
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

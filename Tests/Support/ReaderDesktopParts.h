#pragma once

// The real X11 services through which a selection reader reads a private desktop (its clipboard,
// primary selection and front application), with a key poster that only records: a test sees
// every key the reader would have pressed, and none reaches the program it reads. The screen is
// given in the desktop's own pixels. The event pump runs while the parts live.
//
// Main thread only.

#include "Actions/KeySender.h"
#include "Base/Queue.h"
#include "Base/VelmoLog.h"
#include "Platform/Linux/LinuxFrontApplication.h"
#include "Platform/Linux/LinuxPasteboard.h"
#include "Platform/Linux/LinuxPrimarySelection.h"
#include "Platform/Linux/X11Connection.h"
#include "Platform/Sim/SimAccessibility.h"
#include "Platform/Sim/SimKeyEventPoster.h"
#include "Platform/Sim/SimScreens.h"
#include "Platform/Sim/SimSpellChecker.h"
#include "Support/TemporaryFolder.h"
#include "VelmoLogic/Controller/SelectionReader.h"

#include <memory>
#include <string>

namespace velmo {

struct ReaderDesktopParts {
    ReaderDesktopParts(const std::string& display, Rect screen)
        : connection(std::make_shared<Platform::X11Connection>(display)), pump(connection),
          pasteboard(connection), primary(connection), front(connection) {
        screens.setScreens({{screen, screen}});
    }

    // A reader over these parts and `accessibility`, as the program's own; it reads the primary
    // selection through `primaryRead` when given.
    std::shared_ptr<SelectionReader> makeReader(Platform::Accessibility& accessibility,
                                                Platform::PrimarySelection* primaryRead = nullptr) {
        return SelectionReader::make({accessibility, front, pasteboard, primaryRead ? *primaryRead : primary,
                                      screens, speller, sender, queue, Time::systemClock(),
                                      std::string("org.velmo.Velmo")});
    }

    std::shared_ptr<Platform::X11Connection> connection;
    Platform::X11EventPump pump;
    Platform::LinuxPasteboard pasteboard;
    Platform::LinuxPrimarySelection primary;
    Platform::LinuxFrontApplication front;
    Platform::SimKeyEventPoster poster;
    Platform::SimScreens screens;
    Platform::SimSpellChecker speller;
    TemporaryFolder logFolder;
    VelmoLog log{logFolder.path() / "test.log", 1 << 20, true};
    ManualQueue queue;
    // The sender tells a terminal by the real front window's names; its empty tree has no roles.
    Platform::SimAccessibility senderTree;
    KeySender sender{{pasteboard, poster, queue, log, front, senderTree}};
};

} // namespace velmo

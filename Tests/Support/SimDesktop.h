#pragma once

// The desktop as the action runners meet it in tests: a log in a temporary folder, a manual main
// queue over a fake clock, and the in-memory pasteboard, key poster, front application (none
// unless a test sets one), accessibility tree, URL opener, application finder and file revealer,
// with a key sender over them.

#include "Actions/KeySender.h"
#include "Base/Queue.h"
#include "Base/Time.h"
#include "Base/VelmoLog.h"
#include "Platform/Sim/SimAccessibility.h"
#include "Platform/Sim/SimApplicationFinder.h"
#include "Platform/Sim/SimFileRevealer.h"
#include "Platform/Sim/SimFrontApplication.h"
#include "Platform/Sim/SimKeyEventPoster.h"
#include "Platform/Sim/SimPasteboard.h"
#include "Platform/Sim/SimURLOpener.h"
#include "Support/TemporaryFolder.h"

namespace velmo {

struct SimDesktop {
    TemporaryFolder folder;
    VelmoLog log{folder.path() / "test.log", 1 << 20, true};
    Time::FakeClock clock;
    ManualQueue queue{clock};
    Platform::SimPasteboard pasteboard;
    Platform::SimKeyEventPoster poster;
    Platform::SimFrontApplication front;
    Platform::SimAccessibility accessibility;
    KeySender sender{{pasteboard, poster, queue, log, front, accessibility}};
    Platform::SimURLOpener opener;
    Platform::SimApplicationFinder applications;
    Platform::SimFileRevealer revealer;
};

} // namespace velmo

#pragma once

// The program's services for a test of a window: the test's main queue, clock, desktop and icon
// store, beside a log that writes nothing, defaults in memory, a notification centre of its own,
// an application that stays as it is and modal questions that are closed unanswered.
//
// Thread contract: main thread only.

#include "Velmo/Bar/AppServices.h"

#include <optional>

namespace velmo::testing {

struct TestAppServices {
    struct StillApplication : ApplicationPort {
        void setRegular(bool) override {}
        void activate() override {}
        bool isActive() const override { return false; }
    };
    struct UnansweredQuestions : ModalQuestions {
        std::optional<int> ask(const ModalQuestion&) override { return std::nullopt; }
    };

    TestAppServices(TaskQueue& main, const Time::Clock& clock,
                    const Platform::DesktopPreferences& preferences, Platform::Screens& screens,
                    IconImageStore& icons)
        : services{main,        clock,   log,   defaults,    notifications,
                   preferences, screens, icons, application, questions} {}

    VelmoLog log{{}, 0, false};
    MemoryDefaults defaults;
    NotificationCenter notifications;
    StillApplication application;
    UnansweredQuestions questions;
    AppServices services;
};

} // namespace velmo::testing

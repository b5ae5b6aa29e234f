#pragma once

// The hover tip's view: a capsule in the bar's look holding an optional symbol and one line of
// text, inside a transparent margin of 9 points above and below and 6 at the sides. It is drawn
// while the tip is shown; `auto` takes the desktop's scheme. Shown, it fades in over 0.12 s while
// sliding 3 points away from its anchor (only the fade under reduced motion); hidden, it is gone at
// once. It redraws when the model changes and while it comes in, at no other time.
//
// Thread contract: main thread only.

#include "Bar/Animation.h"
#include "Base/Observable.h"
#include "Base/Time.h"
#include "Platform/DesktopPreferences.h"
#include "Velmo/Bar/BarBackground.h"
#include "VelmoLogic/Bar/FloatingHoverTip.h"

#include <QWidget>
#include <vector>

class QTimer;

namespace velmo {

class TipView : public QWidget {
public:
    TipView(HoverTipModel& model, const Platform::DesktopPreferences& preferences,
            const Time::Clock& clock = Time::systemClock());

    // The capsule's natural size with the margin.
    QSize sizeHint() const override;
    // The capsule's width: its padding, the symbol and the text.
    double capsuleWidth() const;

    struct Pose {
        double opacity = 0;
        // Downward, in points: the capsule starts 3 points from its place on the side away from
        // its anchor.
        double offsetY = 0;
    };
    Pose pose() const;
    bool animating() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HoverTipModel& model_;
    const Platform::DesktopPreferences& preferences_;
    const Time::Clock& clock_;
    BarBackground background_;
    std::vector<Signal::Token> tokens_;
    AnimatedValue shown_{0};
    QTimer* frameTimer_ = nullptr;
};

} // namespace velmo

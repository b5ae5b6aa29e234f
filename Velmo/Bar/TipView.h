#pragma once

// The hover tip's view: a capsule in the bar's look holding an optional symbol and one line of
// text, inside a transparent margin of 9 points above and below and 6 at the sides. It is drawn
// while the tip is shown; `auto` takes the desktop's scheme. It redraws when the model changes and
// at no other time.
//
// Thread contract: main thread only.

#include "Base/Observable.h"
#include "Platform/DesktopPreferences.h"
#include "Velmo/Bar/BarBackground.h"
#include "Velmo/Bar/FloatingHoverTip.h"

#include <QWidget>
#include <vector>

namespace velmo {

class TipView : public QWidget {
public:
    TipView(HoverTipModel& model, const Platform::DesktopPreferences& preferences);

    // The capsule's natural size with the margin.
    QSize sizeHint() const override;
    // The capsule's width: its padding, the symbol and the text.
    double capsuleWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HoverTipModel& model_;
    const Platform::DesktopPreferences& preferences_;
    BarBackground background_;
    std::vector<Signal::Token> tokens_;
};

} // namespace velmo

#pragma once

// The bar on screen: one widget that draws a `BarModel` — the tooltip line, the bar's themed body
// with its items (tiles, icons, titles, highlights, effects), the Back button and page arrows, the
// result text, the feedback mark, the entry and exit transforms, and the snippet card that flips
// in over the bar — and turns the pointer into the model's hover, press, hold and tap calls. It
// holds no state of the bar: every change of an observed model value redraws it, and every gesture
// ends in a model write or operation. A bar at rest draws nothing; effects that run on the clock
// (click ripple and shine, hover motions, shining and ghost outlines) redraw at most 30 times a
// second while they run.
//
// The pointer's gestures go through its `BarPointer`.
//
// Model changes move the bar's values on the injected clock as `BarViewMotion` describes: eases
// and springs run while something moves, redrawn at most 30 times a second, and a bar whose values
// have come to rest asks for no frame.
//
// Thread contract: main thread only.

#include "Base/Observable.h"
#include "Base/Time.h"
#include "Platform/DesktopPreferences.h"
#include "Velmo/Bar/BarBackground.h"
#include "Velmo/Bar/BarPointer.h"
#include "Velmo/Bar/IconImageStore.h"
#include "VelmoLogic/Bar/BarEffects.h"
#include "VelmoLogic/Bar/BarModel.h"
#include "VelmoLogic/Bar/BarViewLayout.h"
#include "VelmoLogic/Bar/BarViewMotion.h"

#include <QTransform>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;

namespace velmo {

// A turn about the vertical axis through `rect`'s middle by `degrees`, seen with `perspective`
// (0.5: the eye at twice the larger side from the middle). 90 degrees shows the side edge-on.
QTransform flipTransform(const QRectF& rect, double degrees, double perspective = 0.5);

class BarView : public QWidget {
public:
    struct Services {
        const Platform::DesktopPreferences& preferences;
        IconImageStore& icons;
        const Time::Clock& clock;
    };

    BarView(std::shared_ptr<BarModel> model, Services services, QWidget* parent = nullptr);
    ~BarView() override;
    BarView(const BarView&) = delete;
    BarView& operator=(const BarView&) = delete;

    const std::shared_ptr<BarModel>& model() const { return model_; }
    // Where everything is now, in the view's points.
    BarViewLayout currentLayout() const;
    // The theme the bar is drawn in: `auto` resolved by the desktop's scheme.
    BarAppearance::Theme theme() const;
    // What the bar's content inherits: its theme, and the scheme it forces (dark for midnight,
    // light for chrome).
    BarEnvironment environment() const;
    // The bar side's and the card side's transforms of the flip, in the view's points.
    QTransform barFlip() const;
    QTransform cardFlip() const;
    // The card's frame before its flip: centred over the body, at the bottom of the view.
    QRectF cardFrame() const;
    // Paint events handled so far.
    std::uint64_t paintCount() const { return paints_; }
    // True while a clock-driven effect or a moving value keeps redrawing: now, or at the time `t`.
    bool animating() const;
    bool animatingAt(double t) const;
    // Whether another frame is on its way.
    bool frameScheduled() const;
    // Where the bar's moving values stand now.
    BarPose pose() const;
    BarItemPose itemPose(const std::string& id) const;
    // The layout with each item's frame where the item is drawn at this moment: items are pressed
    // where they are drawn, also while they move.
    BarViewLayout drawnLayout() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void observe();
    void changed();
    // Tells assistive technology of a new set of exposed items.
    void itemsChanged();
    // Brings the moving values to the model's targets.
    void syncMotion() const;
    double now() const;
    // Asks for the next frame while the pose drawn at `paintedAt` was still moving: a paint slower
    // than the rest of a short move still gets the frame that shows where it ends.
    void scheduleFrame(double paintedAt);

    void paintTooltip(QPainter& painter, const BarViewLayout& layout, const BarPose& pose,
                      const BarEnvironment& environment);
    void paintBar(QPainter& painter, const BarViewLayout& layout, const BarPose& pose,
                  const BarEnvironment& environment);
    void paintContent(QPainter& painter, const BarViewLayout& layout, const BarPose& pose,
                      const BarEnvironment& environment);
    // Draws `item` in `frame`, where its motion has brought it; a leaving item is drawn by its
    // last look.
    void paintItem(QPainter& painter, const BarItem& item, const BarItemLook& look,
                   const BarEffects::ReorderLook& reorder, const BarItemPose& moving, const QRectF& frame,
                   const BarViewLayout& layout, const BarPose& pose, const BarEnvironment& environment);
    void paintArrow(QPainter& painter, const BarSlot& slot, const BarViewLayout& layout, const BarPose& pose,
                    const BarEnvironment& environment);
    void paintCard(QPainter& painter, const BarPose& pose, const BarEnvironment& environment);

    std::shared_ptr<BarModel> model_;
    Services services_;
    std::vector<Signal::Token> tokens_;
    BarBackground background_;
    BarBackground tooltipBackground_;
    BarEffects::ClickEffects clicks_;
    // Per item identifier: its hover motion, kept while the item is shown.
    std::map<std::string, BarEffects::HoverMotion> hoverMotions_;
    mutable BarViewMotion motion_;
    QTimer* frameTimer_ = nullptr;
    std::uint64_t paints_ = 0;
    BarPointer pointer_{*this};
    std::vector<std::string> announcedItems_;
};

} // namespace velmo

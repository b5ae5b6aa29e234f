#pragma once

// The card that takes the bar's place to offer a snippet extension for install: its tile, name,
// description and action count, a red chip per permission it asks for (or a shield that says it
// asks for none), a note when it replaces an installed extension, a close button, and a slider
// whose handle installs the snippet when dragged to the end.
//
// The card holds no state: the handle's position and the install flag live in the bar model's
// card, which the slider writes and the view is drawn from. A drag sets the progress under the
// pointer (mirrored right to left); its end asks the model to install or spring back; while the
// snippet installs, drags change nothing. The close button works in every state.
//
// Coordinates are the card's own points (320 x 176, y down); the bar view places and turns it.
//
// Thread contract: main thread only.

#include "Bar/BarAppearance.h"
#include "Base/Geometry.h"
#include "Velmo/Bar/BarPainting.h"
#include "Velmo/Bar/IconImageStore.h"
#include "VelmoLogic/Bar/BarModel.h"

#include <QPainter>

namespace velmo {

struct SnippetCardView {
    static constexpr double width = 320;
    static constexpr double height = 176;
    static constexpr double margin = 16;
    static constexpr double radius = 18;
    static constexpr double trackWidth = 280;

    BarModel& model;
    BarModel::SnippetCard card;
    BarAppearance::Theme theme = BarAppearance::Theme::glass;
    // The handle's side and the slider's height.
    double handle = 36;

    // How far the handle moves.
    double travel() const { return trackWidth - handle; }
    // The progress for a pointer at `x` of the slider (from its left edge).
    static double progress(double x, double handle, bool rightToLeft);

    Rect sliderFrame() const;
    Rect closeFrame() const;
    // The handle's circle at the card's progress.
    Rect handleFrame(bool rightToLeft) const;

    // A drag on the slider moved to `x` of the slider.
    void dragChanged(double x, bool rightToLeft) const;
    void dragEnded() const;
    void closeTapped() const;

    void draw(QPainter& painter, const BarEnvironment& environment, const IconImageStore& store) const;
};

} // namespace velmo

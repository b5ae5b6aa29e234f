#pragma once

// The puff with which a bar item vanishes: its picture swells, blurs and fades while eight accent
// dots fly out from its centre, in 0.3 s from the change of `token`. The reduced variant only fades
// the picture. Drawn in an 80 x 80 square, content centred.
//
// Thread contract: main thread only.

#include "Velmo/Bar/BarPainting.h"
#include "Velmo/Bar/IconImageStore.h"
#include "VelmoLogic/Bar/BarEffects.h"
#include "VelmoLogic/Bar/BarModel.h"

#include <QPainter>
#include <QRectF>

namespace velmo {

class PoofView {
public:
    static constexpr double side = 80;

    PoofView(BarItem item, bool reduce, bool tiles);
    // Reports the trigger; the presenter changes it from 0 to 1 to start the puff.
    void setToken(std::int64_t token, double now) { run_.update(token, now); }
    bool running(double now) const { return run_.running(now); }
    void draw(QPainter& painter, const QRectF& rect, double now, const BarEnvironment& environment,
              const IconImageStore& store) const;

private:
    void drawPicture(QPainter& painter, const QPointF& center, const BarEnvironment& environment,
                     const IconImageStore& store) const;

    BarItem item_;
    bool reduce_;
    bool tiles_;
    BarEffects::PoofRun run_;
};

} // namespace velmo

#pragma once

// One extension or action icon in a square of `size` points: a symbol, a text or emoji, or an
// image from the icon store, optionally on a square or round badge (filled badges have the glyph
// cut out of them), struck through, mirrored, turned, scaled and moved. Symbols, texts and
// template images take the foreground colour the caller gives; images marked to keep their colours
// keep them. An image on its way leaves its place empty; one whose load failed shows a letter.
//
// Thread contract: main thread only.

#include "Base/IconSpec.h"
#include "Velmo/Bar/IconImageStore.h"

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <filesystem>
#include <optional>

namespace velmo {

struct IconView {
    IconSpec spec;
    std::optional<std::filesystem::path> directory;
    double size = 16;
    // The outer frame's width; `size` + 4 when absent.
    std::optional<double> width;

    // `width` (or `size` + 4) by `size` + 4.
    QSizeF frameSize() const;
    std::string cacheKey() const;
    // What the view's load task does whenever its key is shown.
    void load(IconImageStore& store) const;
    // Draws the icon centred in `frame`.
    void draw(QPainter& painter, const QRectF& frame, const QColor& foreground,
              const IconImageStore& store) const;

private:
    void drawGlyph(QPainter& painter, const QPointF& center, const QColor& foreground,
                   const IconImageStore& store) const;
};

// Draws the catalogued symbol `name` stretched over `rect` in `color`; false, drawing nothing, for a
// name the catalogue has no drawing for.
bool drawSymbol(QPainter& painter, const std::string& name, const QRectF& rect, const QColor& color);

// Draws `text` centred on `center` in the rounded (or monospaced) face at `pointSize`, on one line,
// shrinking down to `minimumScale` of that size to fit `maxWidth`; what is still too long ends in an
// ellipsis.
void drawIconText(QPainter& painter, const QString& text, const QPointF& center, double pointSize,
                  double maxWidth, bool monospaced, bool bold, const QColor& color,
                  double minimumScale = 0.4);

} // namespace velmo

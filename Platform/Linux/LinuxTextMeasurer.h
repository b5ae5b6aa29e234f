#pragma once

// Label text measured with Qt: the desktop's general font (the system font Qt reports) at medium
// weight, one line, by its horizontal advance. The bar's sizes are logical pixels; Qt sizes fonts
// in points, so a size becomes the point size that the primary screen's logical resolution turns
// back into that many pixels (11.5 is no whole pixel size, so the pixel size of a font cannot
// carry it). Nothing is cached: the font follows the desktop's settings at every call.
//
// Thread contract: main thread only, while the program's QGuiApplication exists.

#include "Platform/TextMeasurer.h"

namespace velmo {

namespace Platform {

class LinuxTextMeasurer : public TextMeasurer {
public:
    double lineWidth(std::string_view text, double size) override;
};

} // namespace Platform

} // namespace velmo

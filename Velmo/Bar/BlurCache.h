#pragma once

// Blurred shadows and glows kept for reuse. What a caller paints under one key is the same shape
// for the same size, so a blurred layer depends only on the key, the size, the blur radius, the
// colour (without its opacity, which is applied when drawing) and the pixel ratio.
//
// A bar that changes size while it animates makes a new layer at every frame, each as large as
// the bar, so the cache is bounded both by its count of layers and by the bytes of their pixels:
// the layers used last stay, and the oldest go once either bound is passed. The newest layer always
// stays, however large, so that the caller can draw it.
//
// Thread contract: main thread only, as all painting of the bar.

#include <QImage>
#include <QtGlobal>
#include <cstddef>
#include <list>
#include <string>
#include <utility>

namespace velmo {

struct BlurKey {
    std::string what;
    double width = 0;
    double height = 0;
    double radius = 0;
    qreal pixelRatio = 1;
    QRgb rgb = 0;
    friend bool operator==(const BlurKey&, const BlurKey&) = default;
};

class BlurCache {
public:
    static constexpr std::size_t defaultCount = 32;
    static constexpr std::size_t defaultBytes = std::size_t{2} << 20;

    explicit BlurCache(std::size_t maxCount = defaultCount, std::size_t maxBytes = defaultBytes)
        : maxCount_(maxCount), maxBytes_(maxBytes) {}

    // The layer kept under `key`, now the one used last; null when none is.
    const QImage* find(const BlurKey& key);
    // Keeps `image` under `key` as the one used last and lets the oldest go past the bounds.
    const QImage& insert(BlurKey key, QImage image);

    void clear();

    std::size_t count() const { return entries_.size(); }
    // The bytes of the kept layers' pixels.
    std::size_t bytes() const { return bytes_; }

private:
    std::size_t maxCount_;
    std::size_t maxBytes_;
    std::list<std::pair<BlurKey, QImage>> entries_; // the one used last first
    std::size_t bytes_ = 0;
};

} // namespace velmo

#pragma once

// The theme cards of the appearance page: a thumbnail of the bar in the card's theme over the
// `Wallpaper` gradient, with the theme's name beneath. The card of the current theme has a 2-point
// accent border and a semibold accent name, and tells screen readers it is selected. A click
// anywhere inside the card's border runs its action. `MiniBar` is the small drawing of the bar
// with the bar's own background and highlight; the wallpaper also lies behind the appearance
// preview and the layout designer's canvas.
//
// Thread contract: main thread only.

#include "Bar/BarAppearance.h"

#include <QAbstractButton>
#include <array>
#include <functional>
#include <string_view>
#include <vector>

class QPainter;

namespace velmo {

// The three-colour gradient from the top-leading to the bottom-trailing corner of `rect`.
void paintWallpaper(QPainter& painter, const QRectF& rect);

struct MiniBar {
    static constexpr std::array<std::string_view, 3> symbols = {"doc.on.doc", "magnifyingglass", "sparkles"};
    static constexpr double iconWidth = 22;
    static constexpr double height = 22;

    BarAppearance::Theme theme = BarAppearance::Theme::glass;
    int icons = 3;
    // The window's scheme, which the glass miniature follows.
    bool darkScheme = false;

    // The one icon drawn on the highlight.
    int highlighted() const { return icons / 2; }
    // Midnight is always dark and chrome always light; glass follows the window.
    bool dark() const;
    double width() const;
    // Draws the miniature with its top left corner at `origin`.
    void draw(QPainter& painter, const QPointF& origin) const;
};

class ThemeCard : public QAbstractButton {
public:
    static constexpr double thumbnailHeight = 64;

    ThemeCard(BarAppearance::Theme theme, QWidget* parent = nullptr);

    BarAppearance::Theme theme() const { return theme_; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    // The window's colour scheme, handed to the miniatures; read from the palette on every change.
    void setDarkScheme(bool dark);
    bool darkScheme() const { return darkScheme_; }
    // The miniatures of the thumbnail, top to bottom.
    std::vector<MiniBar> miniatures() const;
    QString themeName() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void changeEvent(QEvent* event) override;

private:
    BarAppearance::Theme theme_;
    bool selected_ = false;
    bool darkScheme_ = false;
};

} // namespace velmo

#pragma once

// The bar layout page: the choice of row or grid (with the column stepper), the designer — a
// canvas that draws the bar as it will look, a tray of hidden actions with the spacer and
// separator sources, and the item under the pointer while dragging — and the order list. The
// views draw `LayoutDesigner`'s lists and plan and hand it their gestures (4 points of travel
// start a drag; locations are taken in the designer block's own coordinates). Dragging a tile is
// the page's own pointer tracking, so the ghost is drawn over the page, not by the desktop.
//
// Thread contract: main thread only.

#include "Bar/Animation.h"
#include "Bar/BarAppearance.h"
#include "Base/Observable.h"
#include "Base/Time.h"
#include "Platform/DesktopPreferences.h"
#include "Velmo/Settings/SettingsLook.h"
#include "VelmoLogic/Settings/LayoutDesigner.h"

#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QSpinBox;

namespace velmo {

class ActionsTab;
class BarBackground;
class IconImageStore;
class DesignerCanvas;
class DesignerGhost;
class DesignerTray;
class SettingsModel;

class LayoutDesignerPage : public QWidget {
public:
    LayoutDesignerPage(std::shared_ptr<SettingsModel> model, const Platform::DesktopPreferences& preferences,
                       SettingsLook look, QWidget* parent = nullptr);
    ~LayoutDesignerPage() override;

    LayoutDesigner& designer() { return *designer_; }
    // `auto` resolved by the window's scheme.
    BarAppearance::Theme resolvedTheme() const;

    // For tests and benchmarks.
    QWidget* block() const { return block_; }
    DesignerCanvas* canvas() const { return canvas_; }
    DesignerTray* tray() const { return tray_; }
    QAbstractButton* rowButton() const { return rowButton_; }
    QAbstractButton* gridButton() const { return gridButton_; }
    QSpinBox* stepper() const { return stepper_; }
    QWidget* stepperRow() const { return stepperRow_; }
    QLabel* pushNote() const { return pushNote_; }
    ActionsTab* orderList() const { return orderList_; }
    // Writes the measured frames of canvas, cells and tray into the designer model.
    void writeFrames();

protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshLayoutSection();
    void redraw();

    std::shared_ptr<SettingsModel> model_;
    const Platform::DesktopPreferences& preferences_;
    SettingsLook look_;
    std::unique_ptr<LayoutDesigner> designer_;
    std::vector<Signal::Token> tokens_;
    QAbstractButton* rowButton_ = nullptr;
    QAbstractButton* gridButton_ = nullptr;
    QLabel* layoutNote_ = nullptr;
    QWidget* stepperRow_ = nullptr;
    QLabel* stepperLabel_ = nullptr;
    QSpinBox* stepper_ = nullptr;
    QLabel* pushNote_ = nullptr;
    QWidget* block_ = nullptr;
    QScrollArea* canvasScroll_ = nullptr;
    DesignerCanvas* canvas_ = nullptr;
    DesignerTray* tray_ = nullptr;
    DesignerGhost* ghost_ = nullptr;
    ActionsTab* orderList_ = nullptr;
};

// The drawn bar on the canvas.
class DesignerCanvas : public QWidget {
public:
    static constexpr double padding = 14;

    struct Tile {
        std::string id;
        QRectF frame; // in the canvas, before any drag offset
    };
    enum class Form { empty, row, grid };
    // Where the bar and its cells stand on the canvas, worked out once per use.
    struct Shape {
        Form form = Form::empty;
        std::int64_t columns = 1;
        double cell = 0;
        QRectF cells;
        QRectF bar;
        std::optional<double> radius; // none: the capsule
        double verticalPadding = 0;
    };

    // What moves the tiles making way: the clock and the desktop's wish for reduced motion.
    struct Motion {
        const Time::Clock& clock;
        const Platform::DesktopPreferences& preferences;
    };

    DesignerCanvas(LayoutDesignerPage& page, SettingsModel& model, IconImageStore& icons, Motion motion,
                   QWidget* parent);
    ~DesignerCanvas() override;

    Shape shape() const;
    Form form() const;
    // The bar's body in the canvas, with its corner radius (none: the capsule).
    QRectF barRect() const;
    std::optional<double> cornerRadius() const;
    double verticalPadding() const;
    // The cells' block in the canvas.
    QRectF cellsRect() const;
    std::vector<Tile> tiles() const;
    // What screen readers find on the canvas: each tile's name and frame.
    std::vector<std::pair<QString, QRectF>> namedParts() const;
    // Recomputes the content's size.
    void relayout();
    // An icon image arrived: draw the icons anew.
    void forgetGlyphs();
    // A drop changed the bar: the next end of a drag settles the tiles.
    void dropWritten();
    // After a drop that changed the bar and the end of its drag: every tile springs (0.25 s
    // response, 0.85 damping) from where it was last drawn into its new place.
    void settleAfterDrop();
    // How far tile `id` stands from its place now, making way or settling.
    QPointF offsetOf(const std::string& id) const;
    // How far the dragged tile has grown into its lifted look (8 % larger, with its shadow): 0 to 1,
    // on a spring of 0.22 s response and 0.75 damping; 0 while no tile is lifted.
    double liftNow() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::optional<std::size_t> tileAt(const QPointF& at) const;
    std::vector<Tile> tilesFor(const CanvasPlan& plan, const Shape& shape) const;
    // Where a tile's shift towards (x, y) stands now.
    QPointF shift(const std::string& id, double x, double y, double now);
    // The lift of the dragged tile `id` at `now`, starting its spring when a new tile is lifted.
    double liftOf(const std::string& id, double now);
    QPixmap glyph(const ActionItem& item, bool plain, double side, BarAppearance::Theme theme,
                  const QColor& ink);
    void hoverSeparator(const std::optional<std::string>& id);

    LayoutDesignerPage& page_;
    SettingsModel& model_;
    IconImageStore& icons_;
    Motion motion_;
    std::unique_ptr<BarBackground> background_;
    std::map<std::string, std::pair<AnimatedValue, AnimatedValue>> shifts_;
    // Where each tile was last drawn (its top left), and whether a drop waits to settle from there.
    std::map<std::string, QPointF> drawnAt_;
    bool dropped_ = false;
    std::optional<std::string> liftedID_;
    AnimatedValue lift_;
    bool moving_ = false;
    class QTimer* frameTimer_ = nullptr;
    // The wallpaper and the bar's background stand still while tiles move: drawn once per shape.
    QPixmap backdrop_;
    QString backdropKey_;
    std::map<std::string, QPixmap> glyphs_;
    QString glyphLook_;
    QSize content_;
    std::optional<std::string> pressed_;
    QPointF pressAt_;
    std::optional<std::string> hoveredSeparator_;
};

// The tray of hidden actions and filler sources.
class DesignerTray : public QWidget {
public:
    struct Chip {
        std::string dragID;
        QString label;
        QRectF frame;
        std::optional<ActionItem> item; // hidden actions only
    };

    DesignerTray(LayoutDesignerPage& page, SettingsModel& model, IconImageStore& icons,
                 DesignerCanvas::Motion motion, QWidget* parent);

    std::vector<Chip> chips() const;
    // As the canvas's: after a drop that changed the bar, the chips that moved spring from where
    // they were last drawn into their new places.
    void dropWritten();
    void settleAfterDrop();
    // How far the chip of `dragID` stands from its place now.
    QPointF offsetOf(const std::string& dragID) const;
    // What screen readers find in the tray: each chip's name and frame.
    std::vector<std::pair<QString, QRectF>> namedParts() const;
    bool showsEmptyNote() const;
    bool marked() const;
    void relayout();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int neededHeight(int width) const;

    LayoutDesignerPage& page_;
    SettingsModel& model_;
    IconImageStore& icons_;
    DesignerCanvas::Motion motion_;
    std::optional<std::string> pressed_;
    QPointF pressAt_;
    std::map<std::string, std::pair<AnimatedValue, AnimatedValue>> settles_;
    // Where each chip was last drawn (its top left), and whether a drop waits to settle from there.
    std::map<std::string, QPointF> drawnAt_;
    bool dropped_ = false;
    class QTimer* frameTimer_ = nullptr;
};

} // namespace velmo

#pragma once

// One catalogue entry on the store page: its icon tile, name on one line, description on two lines
// (two lines' height kept even for a shorter one, so cards of a row line up), the origin badge, and
// the install or update button, a progress indicator while it installs, or the installed mark. A
// check box at the top trailing corner ticks selectable entries for a batch. A click on the card
// outside its controls selects it; a selected card has a 2-point accent frame. Every text is drawn
// as plain text.
//
// Thread contract: main thread only.

#include "Store/StoreEntry.h"
#include "Storefront/StoreStatus.h"
#include "Velmo/Bar/BarPainting.h"

#include <QWidget>
#include <functional>
#include <string>

class QCheckBox;
class QProgressBar;
class QPushButton;

namespace velmo {

class IconImageStore;

struct StoreCard {
    StoreEntry entry;
    std::string tileID;
    StoreStatus status = StoreStatus::notInstalled;
    bool isSelected = false;
    bool isChecked = false;
    bool isBusy = false;
    bool canAct = true;
    std::function<void()> onSelect;
    std::function<void()> onCheck;
    std::function<void()> onInstall;
};

class StoreCardView : public QWidget {
public:
    StoreCardView(const IconImageStore& icons, QWidget* parent = nullptr);

    void setCard(StoreCard card);
    const StoreCard& card() const { return card_; }
    void setEnvironment(const BarEnvironment& environment);

    // Every card has this height: its texts are cut to their lines.
    static int cardHeight();

    QCheckBox* checkBox() const { return check_; }
    QPushButton* actionButton() const { return action_; }
    QProgressBar* progress() const { return progress_; }
    // The badge's key, empty for none.
    const char* badgeKey() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeControls();

    const IconImageStore& icons_;
    StoreCard card_;
    BarEnvironment environment_;
    QCheckBox* check_ = nullptr;
    QPushButton* action_ = nullptr;
    QProgressBar* progress_ = nullptr;
};

// A short text on a capsule: caption, secondary colour, quaternary fill, never cut.
QSizeF capsuleBadgeSize(const QString& text);
void drawCapsuleBadge(QPainter& painter, const QPointF& topLeft, const QString& text,
                      const QColor& foreground);

} // namespace velmo

#pragma once

// The order list under the layout designer: every action of the bar in saved order (spacers and
// separators are arranged on the canvas only), each row a check box named by the action's title
// that shows or hides it, with its icon, title, a delete button for extension actions and a kind
// badge. Rows move by dragging or, from the keyboard, with Alt+Up and Alt+Down on the focused row;
// a move goes through `ActionOrder::moveRows` and is written once.
//
// Thread contract: main thread only.

#include "Base/Observable.h"
#include "Velmo/Settings/SettingsLook.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QVBoxLayout;

namespace velmo {

class SettingsModel;

class ActionsTab : public QWidget {
public:
    ActionsTab(std::shared_ptr<SettingsModel> model, SettingsLook look, QWidget* parent = nullptr);
    ~ActionsTab() override;

    // The rows' check boxes, top to bottom.
    const std::vector<QCheckBox*>& rows() const { return boxes_; }
    // The row with the delete button and context menu of the action, when it has them.
    bool hasDelete(std::size_t row) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    int rowAt(const QPoint& listPoint) const;

    std::shared_ptr<SettingsModel> model_;
    SettingsLook look_;
    std::vector<Signal::Token> tokens_;
    QWidget* list_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::vector<QWidget*> rowWidgets_;
    std::vector<QCheckBox*> boxes_;
    std::vector<std::string> ids_;
    std::vector<bool> deletable_;
    std::vector<std::string> shownIDs_;
    std::optional<std::string> focusAfterRebuild_;
    // A row pressed by the mouse, and whether it travelled far enough to be dragged.
    int pressedRow_ = -1;
    QPoint pressAt_;
    bool dragging_ = false;
    bool rebuildPending_ = false;
};

} // namespace velmo

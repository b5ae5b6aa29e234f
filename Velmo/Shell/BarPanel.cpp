/*
 * Adapts one shared PopupPanel to the BarPresenter interface, mostly by forwarding: commands go to
 * the panel, while items, labels and animation flags are read from the panel's model. Its own
 * changing state is the closed callback and a feedback mark waiting to be shown. Feedback takes
 * two calls, showFeedback and then finishFeedback with the panel's current generation; the first
 * alone draws nothing. The poof and the collapse button belong to separate objects that are handed
 * what they need here.
 */
#include "Velmo/Shell/BarPanel.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velmo {

namespace {

// Use one adapter per panel at a time: the constructor takes over the panel's onClosed callback
// and the destructor clears it, so a second adapter over the same panel would cut off the first.
class BarPanel : public BarPresenter {
public:
    BarPanel(std::shared_ptr<PopupPanel> panel, std::shared_ptr<PoofPresenter> poof,
             const Platform::DesktopPreferences& preferences, CollapseButtonFollower& collapse)
        : panel_(std::move(panel)), poof_(std::move(poof)), preferences_(preferences), collapse_(collapse) {
        // The lambda looks up onClosed_ when the panel closes, so setOnClosed may come later or
        // replace the callback; a close before that is ignored.
        panel_->onClosed = [this] {
            if (onClosed_) onClosed_();
        };
    }
    // The composition root keeps the panel too: it must not call into a presenter that is gone.
    ~BarPanel() override { panel_->onClosed = nullptr; }
    BarPanel(const BarPanel&) = delete;
    BarPanel& operator=(const BarPanel&) = delete;
    bool isVisible() const override { return panel_->window().isVisible(); }
    void dismiss() override {
        if (isVisible()) panel_->dismiss();
    }
    void setOnClosed(std::function<void()> onClosed) override { onClosed_ = std::move(onClosed); }
    void show(std::vector<BarItem> items, bool showLabels, const BarAppearance& appearance,
              const Rect& selection) override {
        panel_->show(std::move(items), showLabels, appearance, selection);
    }
    Rect occupiedFrame() const override { return panel_->occupiedFrame(); }
    Rect frame() const override { return panel_->window().frame(); }
    Rect selection() const override { return panel_->selection(); }
    const std::vector<BarItem>& items() const override { return panel_->model()->items.get(); }
    bool hasAppeared() const override { return panel_->model()->effects.appeared.get(); }
    bool isDismissing() const override { return panel_->model()->effects.dismissing.get(); }
    bool showsLabels() const override { return panel_->model()->showLabels.get(); }
    bool reorderRecentlyActive() const override { return panel_->model()->press.reorderRecentlyActive(); }
    void setHandlers(BarHandlers handlers) override { setBarHandlers(*panel_->model(), std::move(handlers)); }
    // Takes both callbacks out of the model instead of setting a flag, so a later assignment to
    // them would put reordering back.
    void forbidReorder() override {
        panel_->model()->press.onReorder = nullptr;
        panel_->model()->press.canReorderID = nullptr;
    }
    void setOnChipExpand(std::function<void()> expand) override {
        panel_->model()->hover.onChipExpand = std::move(expand);
    }
    void resetCardInstall() override { panel_->model()->snippet.resetCardInstall(); }
    std::int64_t generation() const override { return panel_->generation(); }
    void showResult(const std::string& text, std::function<void()> tap) override {
        panel_->showResult(text, std::move(tap));
    }
    // The panel shows the mark and ends it in one step; the controller names the end right after.
    void showFeedback(BarFeedback feedback) override { feedback_ = feedback; }
    // Plays the waiting mark only if the panel still has the caller's generation. With a mark
    // stored and the panel at generation 7, finishFeedback(7, true) shows it and dismisses; a
    // repeat finds nothing stored and returns. Had the panel moved on to 8, the call with 7 would
    // return with the mark still stored.
    void finishFeedback(std::int64_t generation, bool dismiss) override {
        if (!feedback_ || generation != panel_->generation()) return;
        // The exchange empties feedback_ before the panel is called, so a call that comes back in
        // from there cannot play the same mark twice.
        panel_->showFeedback(*std::exchange(feedback_, std::nullopt), dismiss);
    }
    void pushItems(std::vector<BarItem> items) override { panel_->pushItems(std::move(items)); }
    void replaceItems(std::vector<BarItem> items, bool back) override {
        panel_->replaceItems(std::move(items), back);
    }
    bool stackEmpty() const override { return panel_->stackDepth() == 0; }
    void updateItems(std::vector<BarItem> items, const std::set<std::string>& newIDs,
                     std::optional<bool> showLabels) override {
        panel_->updateItems(std::move(items), newIDs, showLabels);
    }
    void showSnippetCard(const SnippetPreview& preview) override { panel_->showSnippetCard(preview); }
    void showPoof(const BarItem& item, Point at) override {
        // Relies on the model already holding an appearance. The motion preference is read at each
        // poof, so a change applies from the next one.
        const BarAppearance& appearance = *panel_->model()->appearance;
        poof_->show(item, preferences_.reduceMotion(), appearance.colorTiles, at);
    }
    void collapseToItems(std::vector<BarItem> items, bool showLabels) override {
        panel_->collapseToItems(std::move(items), showLabels);
    }
    void showCollapseButton(bool closesOnHover, std::function<void()> tap, double readySeconds) override {
        collapse_.show(panel_, closesOnHover, std::move(tap), readySeconds);
    }

private:
    std::shared_ptr<PopupPanel> panel_;
    std::shared_ptr<PoofPresenter> poof_;
    // This and collapse_ are borrowed references: both objects must outlive the adapter.
    const Platform::DesktopPreferences& preferences_;
    CollapseButtonFollower& collapse_;
    std::function<void()> onClosed_;
    std::optional<BarFeedback> feedback_;
};

} // namespace

std::unique_ptr<BarPresenter> makeBarPanel(std::shared_ptr<PopupPanel> panel,
                                           std::shared_ptr<PoofPresenter> poof,
                                           const Platform::DesktopPreferences& preferences,
                                           CollapseButtonFollower& collapse) {
    return std::make_unique<BarPanel>(std::move(panel), std::move(poof), preferences, collapse);
}

} // namespace velmo

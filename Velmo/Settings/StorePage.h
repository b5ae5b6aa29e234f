#pragma once

// The store page of the settings window, drawn from the store model alone: a note; the catalogue
// column (search field and reload button, filter segments with their counts, the show-unlisted
// switch and select all, the card grid or its empty state, the spinner, the model's message and
// the count-and-date line, then the batch panel or the batch bar); and, while an entry is
// selected, its detail pane in a 290-point column. The message of the last single install shows in
// that pane, or under the grid while no pane is open, so that an install started from a card
// never fails unseen. Every control writes a model field or calls a
// model operation; the page keeps nothing between showings and asks the model for a load each
// time it comes on screen.
//
// Thread contract: main thread only.

#include "Base/Observable.h"
#include "Storefront/StoreModel.h"
#include "Velmo/Bar/BarPainting.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QBoxLayout;
class QFrame;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace velmo {

class ComposingTextField;
class IconImageStore;
class StoreDetailPane;
class StoreGrid;

namespace Platform {
class URLOpener;
} // namespace Platform

// The rows that say what state the store's catalogue is in: in place of the cards, "nothing
// matches" over a loaded catalogue, or after a failed load with nothing to show why (in the
// program's words, then the failure's own) with a Retry; under the cards, the spinner while
// loading, the model's list message, the message of the last single install while no detail pane
// shows it, and the count-and-date line of the loaded index. It reads the model; only Retry acts
// on it.
class StoreCatalogueStatus {
public:
    // The empty and unreachable states, into the cards' column `stack`.
    // Retry asks `model` for a load.
    void addEmptyStates(QVBoxLayout& stack, QWidget* parent, StoreModel& model);
    // The spinner and the message and count lines, into the catalogue's `column`.
    void addLines(QVBoxLayout& column, QWidget* parent);
    // Shows the model's loading, list message and catalogue, and the empty state.
    void refresh(const StoreModel& model);
    void refreshEmptyState(const StoreModel& model);
    // The last single install's message, hidden while the detail pane is open to show it.
    void showActionMessage(const std::optional<std::string>& message, bool paneOpen);

    QLabel* emptyState() const { return empty_; }
    QWidget* unreachableState() const { return unreachable_; }
    QPushButton* retryButton() const { return retry_; }
    QLabel* countLabel() const { return count_; }
    QLabel* actionMessageLabel() const { return actionMessage_; }

private:
    QLabel* empty_ = nullptr;
    QWidget* unreachable_ = nullptr;
    QLabel* unreachableReason_ = nullptr;
    QPushButton* retry_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    QLabel* listMessage_ = nullptr;
    QLabel* actionMessage_ = nullptr;
    QLabel* count_ = nullptr;
};

class StorePage : public QWidget {
public:
    struct Parts {
        std::shared_ptr<StoreModel> model;
        // The tiles' pictures; the page keeps an empty store of its own without one.
        const IconImageStore* icons = nullptr;
        // Opens the detail pane's links; they open nowhere without one.
        Platform::URLOpener* opener = nullptr;
        BarEnvironment environment;
    };

    explicit StorePage(Parts parts, QWidget* parent = nullptr);
    ~StorePage() override;

    // The count-and-date line for the loaded index: entries not unlisted, and when it was fetched.
    static QString countLine(const StoreIndex& index);
    // The label of the batch bar's install button.
    static QString batchInstallTitle(std::size_t marked, std::size_t hidden);

    // For tests and the benchmark.
    StoreGrid* grid() const { return grid_; }
    QScrollArea* gridScroll() const { return gridScroll_; }
    ComposingTextField* searchField() const { return search_; }
    QWidget* batchArea() const { return batchArea_; }
    QWidget* detailColumn() const { return detailColumn_; }
    const StoreCatalogueStatus& status() const { return status_; }
    QPushButton* selectAllButton() const { return selectAll_; }
    std::vector<QAbstractButton*> filterButtons() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshField();
    void refreshFilters();
    void refreshStateRows();
    void refreshCards();
    void placeDetail();
    void refreshDetail();
    void refreshBatch();
    QWidget* batchPanel(const StoreBatch& batch, QWidget* parent);
    QWidget* batchBar(QWidget* parent);

    Parts parts_;
    std::unique_ptr<IconImageStore> ownIcons_;
    const IconImageStore* icons_ = nullptr;
    StoreModel& model_;
    ComposingTextField* search_ = nullptr;
    QToolButton* reload_ = nullptr;
    // In the order of StoreGallery::allFilters.
    std::vector<QPushButton*> filters_;
    QCheckBox* showUnlisted_ = nullptr;
    QPushButton* selectAll_ = nullptr;
    QScrollArea* gridScroll_ = nullptr;
    StoreGrid* grid_ = nullptr;
    StoreCatalogueStatus status_;
    QVBoxLayout* batchStack_ = nullptr;
    QWidget* batchArea_ = nullptr;
    QBoxLayout* mainRow_ = nullptr;
    QWidget* catalogue_ = nullptr;
    QFrame* divider_ = nullptr;
    QWidget* detailColumn_ = nullptr;
    StoreDetailPane* detail_ = nullptr;
    std::vector<Signal::Token> tokens_;
};

} // namespace velmo

#pragma once

// The right-hand column of the installed extensions page for the selected folder: its plate,
// name and tags (kind, store version, origin), why it may not work (downloading, failed to load,
// paused), its store submission, its description, one editor per option, the install summary of
// a JavaScript extension, and at its foot the buttons to modify it with the maker and to remove
// it. It changes nothing itself: options are written by their editors, removal goes through the
// model's confirmation, modification through the maker model. The page builds a new pane
// whenever what it shows changes.
//
// Thread contract: main thread only.

#include "Library/LoadedExtension.h"
#include "VelmoLogic/Settings/ExtensionListing.h"

#include <QFrame>
#include <QScrollArea>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace velmo {

class ExtensionTagView;
class IconImageStore;
class OptionField;
class SettingsModel;
class SubmissionBadgeView;

// A rounded card behind notes, options and details, tinted or neutral.
class DetailCard : public QFrame {
public:
    DetailCard(std::optional<ExtensionListing::Tint> tint, QWidget* parent = nullptr);
    QVBoxLayout* content() const { return content_; }
    std::optional<ExtensionListing::Tint> tint() const { return tint_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<ExtensionListing::Tint> tint_;
    QVBoxLayout* content_ = nullptr;
};

class ExtensionDetailPane : public QScrollArea {
public:
    ExtensionDetailPane(std::shared_ptr<SettingsModel> model, const LoadedExtension& entry,
                        IconImageStore* icons, QWidget* parent = nullptr);

    // What it shows, for tests.
    QLabel* titleLabel() const { return title_; }
    const std::vector<ExtensionTagView*>& tags() const { return tags_; }
    const std::vector<DetailCard*>& notes() const { return notes_; }
    SubmissionBadgeView* badge() const { return badge_; }
    const std::vector<OptionField*>& optionFields() const { return fields_; }
    QLabel* noOptions() const { return noOptions_; }
    QLabel* details() const { return details_; }
    QAbstractButton* editButton() const { return edit_; }
    QAbstractButton* removeButton() const { return remove_; }

private:
    std::shared_ptr<SettingsModel> model_;
    QLabel* title_ = nullptr;
    std::vector<ExtensionTagView*> tags_;
    std::vector<DetailCard*> notes_;
    SubmissionBadgeView* badge_ = nullptr;
    std::vector<OptionField*> fields_;
    QLabel* noOptions_ = nullptr;
    QLabel* details_ = nullptr;
    QAbstractButton* edit_ = nullptr;
    QAbstractButton* remove_ = nullptr;
};

} // namespace velmo

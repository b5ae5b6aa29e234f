#pragma once

// The small views of the installed extensions page: the capsule tag, the submission badge, an
// extension's plate icon, a one-line text cut at its end, and the list row of one extension
// folder. Each shows what `ExtensionListing` decided; the row keeps only its hover state. Every
// text is shown as plain text.
//
// Thread contract: main thread only.

#include "Bar/Animation.h"
#include "Base/Observable.h"
#include "Base/Time.h"
#include "Platform/DesktopPreferences.h"
#include "Velmo/Settings/FinderControls.h"
#include "VelmoLogic/Settings/ExtensionListing.h"

#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QTimer;

namespace velmo {

class IconImageStore;

namespace ExtensionViews {
// The colour of a tint in the widget's palette; `none` is the secondary text colour.
QColor tintColor(ExtensionListing::Tint tint, const QPalette& palette);
// A finder button of these pages with its symbol and title; `destructive` draws its label in red.
FinderButton* button(const QString& title, const std::string& symbol, FinderButton::Kind kind,
                     bool destructive = false, QWidget* parent = nullptr);
// Shows the symbol alone, with the title as tooltip and accessible name, or symbol and title.
void setCompact(FinderButton& button, const QString& title, bool compact);
} // namespace ExtensionViews

// A capsule with an optional symbol and a text, coloured by its tint; never squeezed.
class ExtensionTagView : public QWidget {
public:
    explicit ExtensionTagView(ExtensionListing::Tag tag, QWidget* parent = nullptr);
    const ExtensionListing::Tag& tag() const { return tag_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ExtensionListing::Tag tag_;
};

// A symbol drawn in a colour at a fixed size.
class SymbolView : public QWidget {
public:
    SymbolView(std::string symbol, QColor color, int side, QWidget* parent = nullptr);
    const std::string& symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    QColor color_;
};

// The state of the user's store submission: its symbol and text in the status colour.
class SubmissionBadgeView : public QWidget {
public:
    explicit SubmissionBadgeView(const StoreSubmissionRecord& record, QWidget* parent = nullptr);
    QLabel* label() const { return label_; }
    ExtensionListing::Tint tint() const { return tint_; }

private:
    QLabel* label_ = nullptr;
    ExtensionListing::Tint tint_ = ExtensionListing::Tint::none;
};

// An extension's icon on its plate; with an icon store its own image, else the puzzle piece.
class ExtensionPlateView : public QWidget {
public:
    struct Spec {
        std::optional<std::string> icon;
        std::optional<std::filesystem::path> directory;
        std::string identifier;
        double plate = 32;
    };
    // The plate of a listed folder: the cloud symbol while it downloads, else its package's icon.
    static Spec of(const LoadedExtension& entry, double plate);

    ExtensionPlateView(Spec spec, IconImageStore* icons, QWidget* parent = nullptr);
    const Spec& spec() const { return spec_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Spec spec_;
    IconImageStore* icons_;
    Signal::Token imagesToken_;
};

// One line of plain text, cut with an ellipsis at its end when too long; with a least scale below
// 1 the text first shrinks down to that fraction of its size before it is cut.
class ElidedLabel : public QWidget {
public:
    ElidedLabel(QString text, QWidget* parent = nullptr);
    const QString& text() const { return text_; }
    void setLeastScale(double scale);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // What is drawn at the present width: the scale of the font and the text, cut or whole.
    double drawnScale() const;
    QString drawnText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont drawnFont() const;

    QString text_;
    double leastScale_ = 1;
};

// One listed extension folder: plate, title, subtitle, kind and status tags; filled while
// selected or hovered, a click selects it. Given a clock, the fill and the selection's border ease
// out over 0.12 s when hover or selection change, unless the desktop asks for reduced motion;
// without one they change at once. Screen readers read the row as one selectable item made of its
// parts: the name, the kind and status tags, then the subtitle; pressing it selects.
class ExtensionListRow : public QWidget {
public:
    static constexpr int height = 48;

    ExtensionListRow(const LoadedExtension& entry, ExtensionListing::RowState state, IconImageStore* icons,
                     std::function<void()> onSelect, QWidget* parent = nullptr);

    // Eases later changes on `clock`, or lets them snap while `preferences` reduce motion.
    void animateWith(const Time::Clock& clock, const Platform::DesktopPreferences& preferences);

    const std::filesystem::path& directory() const { return directory_; }
    bool isSelected() const { return state_.selected; }
    // What a press by assistive technology does: the click's selection.
    void press();
    void setSelected(bool selected);
    bool isHovered() const { return hover_.on.get(); }
    QString titleText() const;
    const ExtensionListing::Subtitle& subtitle() const { return subtitle_; }
    ElidedLabel* subtitleLabel() const { return subtitleLabel_; }
    ExtensionTagView* kindTag() const { return kindTag_; }
    ExtensionTagView* statusTag() const { return statusTag_; }
    // The fill's opacity over the accent colour, as drawn now: selection wins over hover.
    double fillOpacity() const;
    // The selection border's opacity over the accent colour, as drawn now.
    double borderOpacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    double now() const;
    double restingFill() const;
    // Moves fill and border towards the present hover and selection.
    void follow();

    std::filesystem::path directory_;
    ExtensionListing::RowState state_;
    ExtensionListing::Subtitle subtitle_;
    std::function<void()> onSelect_;
    HoverFlag hover_;
    Signal::Token hoverToken_;
    ElidedLabel* title_ = nullptr;
    ElidedLabel* subtitleLabel_ = nullptr;
    ExtensionTagView* kindTag_ = nullptr;
    ExtensionTagView* statusTag_ = nullptr;
    const Time::Clock* clock_ = nullptr;
    const Platform::DesktopPreferences* preferences_ = nullptr;
    AnimatedValue fill_;
    AnimatedValue border_;
    QTimer* frames_ = nullptr;
};

} // namespace velmo

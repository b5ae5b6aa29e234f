#pragma once

// The sense finder's floating window and its view. The panel owns one `SenseFinderModel` for the
// run; the view draws the page of the model's step (store entries with install buttons, other
// intents and a wish, the wish to be made with the assistant's state, a spinner, the made snippet,
// a search extension's site) with a status line and a footer, and every control calls one of the
// model's callbacks (the "other" button moves to the ask page itself). The window is frameless and
// may take the keyboard focus (its fields take typing); Esc calls `onClose` once. `showNear` puts
// it 12 points below the selection, centred, kept 8 points inside the visible frame of the screen
// the selection is on.
//
// Thread contract: main thread only.

#include "Platform/DesktopPreferences.h"
#include "Platform/Screens.h"
#include "VelmoLogic/Controller/SenseFinderModel.h"
#include "VelmoLogic/Controller/SensePorts.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace velmo {

class ComposingTextField;
class FinderButton;
class IconImageStore;

// The top-left corner of the finder's frame for `selection`: centred 12 points below it, kept 8
// points inside the visible frame of the first screen meeting it (else the first screen), the
// right and top limits winning when the panel is larger.
Point finderOrigin(const Rect& selection, Size size, const std::vector<ScreenGeometry>& screens);

// The store header's text: the localised header split at "%@" around the accented intent name
// when it holds exactly one "%@"; otherwise the whole text formatted with the name. Gives the
// parts before, the name and after (accent only when `accented`).
struct FinderHeader {
    std::string before;
    std::string name;
    std::string after;
    bool accented = false;
};
FinderHeader finderHeader(const std::string& format, const std::string& intentName);

class SenseFinderView : public QWidget {
public:
    SenseFinderView(SenseFinderModel& model, const Platform::DesktopPreferences& preferences,
                    const IconImageStore& store);

    // Rebuilds the page from the model now; a page shown takes the keyboard in its text field. The
    // first page is built only when it is needed (the view polished, shown, laid out or rendered,
    // or its controls asked for); from then on the view rebuilds whenever an observed field changes.
    void rebuild();
    // Builds the page if none was built yet.
    void ensureBuilt();
    // Gives the page's text field the keyboard focus, where the page has one.
    void focusField();

    // The controls of the page of the model's step, for the accessibility tree and tests.
    std::vector<FinderButton*> buttons();
    ComposingTextField* field();
    QWidget* snippetArea();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildStore(QVBoxLayout& page);
    void buildAsk(QVBoxLayout& page);
    void buildMake(QVBoxLayout& page);
    void buildReview(QVBoxLayout& page);
    void buildSearch(QVBoxLayout& page);
    void addGateLine(QVBoxLayout& page, bool makePage);
    void submitField(bool search);
    void followFieldText();
    // Inks the page's texts and buttons for the theme's body.
    void followTheme();

    SenseFinderModel& model_;
    const Platform::DesktopPreferences& preferences_;
    const IconImageStore& store_;
    std::vector<Signal::Token> tokens_;
    QWidget* content_ = nullptr;
    ComposingTextField* field_ = nullptr;
    FinderButton* fieldButton_ = nullptr;
    QWidget* snippetArea_ = nullptr;
    // Whether the page's texts are inked for a light body, once inked.
    std::optional<bool> inkedLight_;
    // Whether a page was built yet.
    bool built_ = false;
};

class SenseFinderPanel : public SenseFinderPort {
public:
    SenseFinderPanel(Platform::Screens& screens, const Platform::DesktopPreferences& preferences,
                     const IconImageStore& store);
    ~SenseFinderPanel() override;

    SenseFinderModel& model() override { return *model_; }
    void showNear(const Rect& selection) override;
    void applyTheme(BarAppearance::Theme theme, bool colorTiles) override;
    void orderOut() override;

    QWidget* window() const;
    SenseFinderView* view() const { return view_; }

private:
    class Window;
    Platform::Screens& screens_;
    std::unique_ptr<SenseFinderModel> model_;
    std::unique_ptr<Window> window_;
    SenseFinderView* view_ = nullptr;
};

} // namespace velmo

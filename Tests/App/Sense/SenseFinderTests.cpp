// The sense finder: what its model notifies, where its panel goes, what its pages offer and when
// the first is built, how Tab walks them, what an input method's composition does to a submit, and
// its rows mirrored right to left (offscreen).

#include "Base/Queue.h"
#include "Locale/Localizer.h"
#include "Platform/Sim/SimDesktopPreferences.h"
#include "Platform/Sim/SimScreens.h"
#include "Sense/Classifier/SenseIntentReport.h"
#include "Support/EmptyIconStore.h"
#include "Support/OffscreenApplication.h"
#include "Velmo/Bar/IconImageStore.h"
#include "Velmo/Sense/SenseFinderPanel.h"
#include "Velmo/Settings/ComposingTextField.h"
#include "Velmo/Settings/FinderControls.h"
#include "VelmoLogic/Controller/SenseFinderModel.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace velmo {
namespace {

// The finder must be usable before a controller has filled it, so the defaults are part of the
// contract.
TEST(SenseFinderModel, StartsAskingWithTheAssistantOffOnGlassTiles) {
    const SenseFinderModel model;
    EXPECT_EQ(model.step.get(), SenseFinderModel::Step::ask);
    EXPECT_EQ(model.gate.get(), ChatGPTGate::off());
    EXPECT_EQ(model.theme.get(), BarAppearance::Theme::glass);
    EXPECT_TRUE(model.colorTiles.get());
    EXPECT_FALSE(model.busy.get());
    // The callbacks may be called before the controller sets them.
    model.onClose();
    model.onInstallStore(StoreEntry{});
}

// Equal writes must stay silent, since the view follows each notification; what counts as equal is
// the whole value, as the cases below show.
TEST(SenseFinderModel, NotifiesOnlyWhenAWriteChangesTheValue) {
    SenseFinderModel model;
    int steps = 0, entries = 0, gates = 0, errors = 0;
    auto stepToken = model.step.subscribe([&] { ++steps; });
    auto entryToken = model.storeEntries.subscribe([&] { ++entries; });
    auto gateToken = model.gate.subscribe([&] { ++gates; });
    auto errorToken = model.installError.subscribe([&] { ++errors; });

    // Ask is already the starting step, so this write changes nothing.
    model.step.set(SenseFinderModel::Step::ask);
    EXPECT_EQ(steps, 0);
    model.step.set(SenseFinderModel::Step::store);
    EXPECT_EQ(steps, 1);

    StoreEntry entry;
    entry.shortcode = "tool";
    model.storeEntries.set({entry});
    // A second, separately built list with the same content: the comparison is by value, not by
    // identity.
    model.storeEntries.set({entry});
    EXPECT_EQ(entries, 1);

    model.gate.set(ChatGPTGate::signedOut(false));
    model.gate.set(ChatGPTGate::signedOut(false));
    EXPECT_EQ(gates, 1);
    // The kind stays signedOut, but the flag inside differs, and that alone is a change.
    model.gate.set(ChatGPTGate::signedOut(true));
    EXPECT_EQ(gates, 2);

    model.installError.set(FinderInstallError{"tool", "no network"});
    model.installError.set(FinderInstallError{"tool", "no network"});
    // The same entry with another message counts as a change, so three writes give two
    // notifications.
    model.installError.set(FinderInstallError{"tool", "disk full"});
    EXPECT_EQ(errors, 2);
}

// The panel is centred under the selection, 12 points below it, and then moved to stay 8 points
// inside the visible frame. With room below: x = 600 + 50 - 250 = 400 and y = 280 + 20 + 12 = 312.
TEST(SenseFinderPanel, StaysEightPointsInsideTheVisibleFrameOfTheSelectionsScreen) {
    // The second screen starts above the main one, at y = -180, so negative coordinates are
    // ordinary here. The visible frames leave out 25 points at the top of the first and 40 at the
    // bottom of the second.
    const std::vector<ScreenGeometry> screens = {{{0, 0, 1440, 900}, {0, 25, 1440, 875}},
                                                 {{1440, -180, 1920, 1080}, {1440, -180, 1920, 1040}}};
    const Size size{500, 300};
    const struct {
        const char* name;
        Rect selection;
        Point origin;
    } cases[] = {
        {"room below", {600, 280, 100, 20}, {400, 312}},
        {"near the bottom: covers the selection", {600, 780, 100, 20}, {400, 592}},
        {"at the right edge", {1400, 280, 30, 20}, {1440 - 500 - 8, 312}},
        {"on the second screen", {1500, 380, 100, 20}, {1448, 412}},
        {"off every screen: the main one", {5000, -4110, 10, 10}, {1440 - 500 - 8, 25 + 8}},
    };
    for (const auto& c : cases) {
        const Point origin = finderOrigin(c.selection, size, screens);
        EXPECT_DOUBLE_EQ(origin.x, c.origin.x) << c.name;
        EXPECT_DOUBLE_EQ(origin.y, c.origin.y) << c.name;
    }
}

// The header is split around the intent's name only when the format has exactly one placeholder.
// In the other cases the whole text goes into the first part and nothing is accented; of two
// placeholders the first takes the name and the second becomes empty.
TEST(SenseFinderPanel, AccentsTheIntentOnlyInAHeaderWithOnePlaceholder) {
    const struct {
        const char* format;
        FinderHeader header;
    } cases[] = {
        {"Extensions to %@ now", {"Extensions to ", "translate", " now", true}},
        {"Extensions", {"Extensions", "", "", false}},
        {"%@ and %@", {"translate and ", "", "", false}},
    };
    for (const auto& c : cases) {
        const FinderHeader header = finderHeader(c.format, "translate");
        EXPECT_EQ(header.before, c.header.before) << c.format;
        EXPECT_EQ(header.name, c.header.name) << c.format;
        EXPECT_EQ(header.after, c.header.after) << c.format;
        EXPECT_EQ(header.accented, c.header.accented) << c.format;
    }
}

// Sends a press and a release straight to the widget, whichever widget has the focus. The release
// goes to the same widget even when the press moved the focus, as Tab does, so the widget must
// survive the press.
void key(QWidget* widget, int code, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// A text field inserts the event's text, so one key code can stand for all the letters. Space gets
// its real code, because a button reacts to the code.
void type(QWidget* widget, const QString& text) {
    for (const QChar character : text)
        key(widget, character == ' ' ? Qt::Key_Space : Qt::Key_X, QString(character));
}

// The labels below `widget`, at any depth.
std::vector<QLabel*> labelsBelow(QObject* widget) {
    std::vector<QLabel*> found;
    // Goes through QObject children, so hidden labels are found as well; a label comes before the
    // labels inside it.
    for (auto* child : widget->children()) {
        if (auto* label = dynamic_cast<QLabel*>(child)) found.push_back(label);
        const auto deeper = labelsBelow(child);
        found.insert(found.end(), deeper.begin(), deeper.end());
    }
    return found;
}

QString accessibleName(QWidget* widget) {
    // Qt returns null for an object without an accessible interface. That becomes an empty name,
    // which the callers' checks then report.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget);
    return element ? element->text(QAccessible::Name) : QString();
}

// What a screen reader calls the control: a button, a text field; never a bare client area.
QAccessible::Role accessibleRole(QWidget* widget) {
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget);
    return element ? element->role() : QAccessible::NoRole;
}

class SenseFinderPages : public ::testing::Test {
public:
    SenseFinderPages() {
        // Must come first: Qt widgets cannot be created before the application object.
        offscreenApplication();
        screens.setScreens({{{0, 0, 1440, 900}, {0, 0, 1440, 875}}});
        panel = std::make_unique<SenseFinderPanel>(screens, preferences, velmo::testing::emptyIconStore());
    }

    SenseFinderModel& model() { return panel->model(); }
    // Reads the buttons of the page as it stands, in the view's order. A step or list change can
    // replace them, so tests ask again after such a write and do not keep old pointers.
    std::vector<FinderButton*> buttons(FinderButton::Kind kind) {
        std::vector<FinderButton*> found;
        for (auto* button : panel->view()->buttons())
            if (button->kind() == kind) found.push_back(button);
        return found;
    }
    // Numbered from entry0. A longer list begins with the same entries as a shorter one, so going
    // from two to three only adds a row.
    std::vector<StoreEntry> entries(int count) {
        std::vector<StoreEntry> result;
        for (int index = 0; index < count; ++index) {
            StoreEntry entry;
            entry.shortcode = "entry" + std::to_string(index);
            entry.name = "Entry " + std::to_string(index);
            result.push_back(entry);
        }
        return result;
    }

    // The controls Tab reaches in turn from `first`, once round.
    std::vector<QWidget*> tabRound(QWidget* first) {
        panel->showNear({600, 600, 100, 20});
        // Only an active window has a focus widget; without this QApplication::focusWidget() would
        // be null and the walk empty.
        QApplication::setActiveWindow(panel->window());
        QApplication::processEvents();
        first->setFocus(Qt::TabFocusReason);
        std::vector<QWidget*> visited;
        // The walk ends when it is back at its first control. The limit of 30 stops it if Tab gets
        // caught among later controls and never returns.
        for (int step = 0; step < 30; ++step) {
            QWidget* focused = QApplication::focusWidget();
            if (!focused || (!visited.empty() && focused == visited.front())) break;
            visited.push_back(focused);
            key(focused, Qt::Key_Tab);
        }
        return visited;
    }

    Platform::SimScreens screens;
    Platform::SimDesktopPreferences preferences;
    // Declared after the screens and preferences it is given, so it is destroyed before them.
    std::unique_ptr<SenseFinderPanel> panel;
};

// The first page is built only when the finder is first needed: filled field by field before that,
// it comes up on the page of the model's last step with every field written, whichever way its
// window is first laid out, and follows each change at once from then on.
TEST_F(SenseFinderPages, AFinderFilledBeforeItFirstShowsOpensOnTheLastStepsPage) {
    const struct {
        const char* how;
        std::function<void(SenseFinderPanel&)> firstNeed;
    } cases[] = {
        {"shown near the selection",
         [](SenseFinderPanel& shown) {
             shown.showNear({600, 600, 100, 20});
         }},
        {"shown as a window", [](SenseFinderPanel& shown) { shown.window()->show(); }},
        {"rendered hidden",
         [](SenseFinderPanel& shown) {
             QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
             shown.window()->render(&image);
         }},
    };
    for (const auto& c : cases) {
        // A new panel for each case, as a panel has its first need only once.
        panel = std::make_unique<SenseFinderPanel>(screens, preferences, velmo::testing::emptyIconStore());
        model().intentName.set("translate");
        model().choices.set({{"define", "Define", "define it"}});
        model().storeEntries.set(entries(2));
        // The step is written last, after the lists its page shows, and at this point no page
        // exists to react to any of these writes.
        model().step.set(SenseFinderModel::Step::store);
        c.firstNeed(*panel);
        QApplication::processEvents();
        // Counted below the window, not through the view's accessors, which build a page themselves.
        const auto kinds = [&] {
            std::vector<FinderButton::Kind> found;
            // isVisibleTo asks whether a button would be visible if the window were, so the count
            // also works for the window that is rendered but never shown.
            for (auto* button : panel->window()->findChildren<FinderButton*>())
                if (button->isVisibleTo(panel->window())) found.push_back(button->kind());
            return found;
        };
        const auto count = [](const std::vector<FinderButton::Kind>& found, FinderButton::Kind kind) {
            return std::count(found.begin(), found.end(), kind);
        };
        const auto first = kinds();
        // Two entries give one primary and one secondary install button; the link is the way to
        // something other than the store's offers.
        EXPECT_EQ(count(first, FinderButton::Kind::primary), 1) << c.how;
        EXPECT_EQ(count(first, FinderButton::Kind::secondary), 1) << c.how;
        EXPECT_EQ(count(first, FinderButton::Kind::link), 1) << c.how;
        EXPECT_GT(panel->window()->height(), 2 * 48) << c.how;

        model().storeEntries.set(entries(3));
        // Counted without processing events in between, so the page must have changed during the
        // write itself.
        EXPECT_EQ(count(kinds(), FinderButton::Kind::secondary), 2) << c.how;
        panel->orderOut();
        // Written while the window is away: a page that has been built once goes on following the
        // model even when hidden.
        model().step.set(SenseFinderModel::Step::ask);
        const auto asked = kinds();
        EXPECT_EQ(count(asked, FinderButton::Kind::primary) + count(asked, FinderButton::Kind::secondary), 1)
            << c.how; // only the wish's button
    }
}

TEST_F(SenseFinderPages, OnlyTheFirstStoreRowIsPrimaryAndABusyInstallLocksEveryRow) {
    model().storeEntries.set(entries(3));
    model().step.set(SenseFinderModel::Step::store);
    EXPECT_EQ(buttons(FinderButton::Kind::primary).size(), 1u);
    EXPECT_EQ(buttons(FinderButton::Kind::secondary).size(), 2u);
    std::vector<std::string> installs;
    model().onInstallStore = [&](const StoreEntry& entry) { installs.push_back(entry.shortcode); };
    // The first secondary button belongs to the second row, hence entry1 and not entry0.
    buttons(FinderButton::Kind::secondary).front()->click();
    EXPECT_EQ(installs, std::vector<std::string>{"entry1"});

    // Two separate fields: the identifier picks the row that shows progress, and busy disables the
    // install buttons of all rows.
    model().installingID.set("entry1");
    model().busy.set(true);
    int installRows = 0;
    for (auto* button : panel->view()->buttons()) {
        // Cancel and the link are left out: the lock concerns the install buttons only.
        if (button->kind() == FinderButton::Kind::quiet || button->kind() == FinderButton::Kind::link)
            continue;
        ++installRows;
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->label().busy, button == buttons(FinderButton::Kind::secondary).front());
    }
    // Guards the loop above, which would pass without checking anything if the page had no install
    // rows.
    EXPECT_EQ(installRows, 3);
}

TEST_F(SenseFinderPages, AStoreRowsDescriptionIsCutWithAnEllipsisAtItsSecondLine) {
    // Has to outlive the table below, which keeps only a pointer to its characters.
    const std::string longText =
        "Looks words up in three dictionaries at once and shows their meanings, their origins, the ways "
        "they are pronounced and the phrases they are used in, with examples for every sense";
    const struct {
        const char* description;
        int lines;
        bool cut;
    } cases[] = {{"Looks words up.", 1, false}, {longText.c_str(), 2, true}};
    for (const auto& c : cases) {
        auto offered = entries(1);
        offered[0].description = c.description;
        model().storeEntries.set(offered);
        model().step.set(SenseFinderModel::Step::store);
        panel->showNear({600, 600, 100, 20});
        QApplication::processEvents();
        QLabel* description = nullptr;
        // The label is found by its accessible name, which keeps the full description while the
        // drawn text may be cut. So this also checks that a screen reader gets the whole sentence.
        for (auto* label : labelsBelow(panel->view()))
            if (accessibleName(label).toStdString() == c.description) description = label;
        ASSERT_NE(description, nullptr) << c.description;
        // The view puts the line breaks into the text itself, so lines can be counted here and
        // only the last one may carry the ellipsis.
        const QStringList lines = description->text().split('\n');
        EXPECT_EQ(lines.size(), c.lines) << c.description;
        EXPECT_EQ(lines.back().endsWith(QChar(0x2026)), c.cut) << c.description;
        // Measured with the label's own font: each line must fit the width as it is, or the text
        // would be clipped or wrapped into a third line.
        const QFontMetrics metrics(description->font());
        for (const auto& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), description->width()) << line.toStdString();
        EXPECT_LE(description->height(), 2 * metrics.lineSpacing());
    }
}

TEST_F(SenseFinderPages, ReturnInABlankWishStillSubmitsWhileNextIsDisabled) {
    int submits = 0;
    model().onSubmitCustom = [&] { ++submits; };
    model().step.set(SenseFinderModel::Step::ask);
    auto* field = panel->view()->field();
    ASSERT_NE(field, nullptr);
    type(field, "  ");
    // The model keeps the spaces as typed; the wish is blank for the button but not empty in the
    // model.
    EXPECT_EQ(model().customText.get(), "  ");
    EXPECT_FALSE(buttons(FinderButton::Kind::primary).front()->isEnabled());
    // Return does not go through the button, so the disabled state does not stop it. What to do
    // with a blank wish is left to the callback.
    key(field, Qt::Key_Return);
    EXPECT_EQ(submits, 1);
    // The text is now two spaces and an x: one visible character is enough to enable the button.
    type(field, "x");
    EXPECT_TRUE(buttons(FinderButton::Kind::primary).front()->isEnabled());
}

// Consent needed and ready both offer the primary button, signed out offers a secondary one, and
// off and unavailable offer neither.
TEST_F(SenseFinderPages, TheMakeButtonFollowsTheGateOnTheMakePageOnly) {
    const struct {
        ChatGPTGate gate;
        bool onMake;
    } cases[] = {{ChatGPTGate::signedOut(false), false},
                 {ChatGPTGate::off(), false},
                 {ChatGPTGate::needConsent(), true},
                 {ChatGPTGate::ready(), true},
                 {ChatGPTGate::unavailable(), false}};
    for (const auto& c : cases) {
        model().gate.set(c.gate);
        model().step.set(SenseFinderModel::Step::make);
        EXPECT_EQ(buttons(FinderButton::Kind::primary).size(), c.onMake ? 1u : 0u);
        EXPECT_EQ(buttons(FinderButton::Kind::secondary).size(),
                  c.gate.kind == ChatGPTGate::Kind::signedOut ? 1u : 0u);
        // The search page has its one primary button under each gate. Going there also makes the
        // next write of make a real change of step.
        model().step.set(SenseFinderModel::Step::search);
        EXPECT_EQ(buttons(FinderButton::Kind::primary).size(), 1u);
    }
}

TEST_F(SenseFinderPages, TheSnippetAreaKeepsBetween120And220Points) {
    model().step.set(SenseFinderModel::Step::review);
    // One line is raised to the minimum of 120 and two hundred lines are held at the maximum of
    // 220; the height is read right after the write, without showing the panel.
    for (const auto& [lines, height] : std::vector<std::pair<int, int>>{{1, 120}, {200, 220}}) {
        std::string snippet;
        for (int line = 0; line < lines; ++line)
            snippet += "line\n";
        model().snippet.set(snippet);
        EXPECT_EQ(panel->view()->snippetArea()->height(), height) << lines;
    }
}

// The largest difference in lightness between the body around `area` (its bottom right corner, left
// blank by the page) and any pixel inside it.
int inkContrast(const QImage& image, const QRect& area) {
    // QRect::right() and bottom() are the last pixels inside, so this sample lies one pixel in
    // from the corner. The area must lie within the image, and its corner must be free of ink, or
    // the measure starts from the wrong colour.
    const int body = QColor(image.pixel(area.right() - 1, area.bottom() - 1)).lightness();
    int contrast = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            contrast = std::max(contrast, std::abs(QColor(image.pixel(x, y)).lightness() - body));
    // The difference is absolute, so light text on a dark body counts like dark text on a light
    // one: a body of 30 with ink at 230 gives 200.
    return contrast;
}

TEST_F(SenseFinderPages, TitleAndCancelAreReadableOnEveryThemesBodyInEitherScheme) {
    struct Case {
        BarAppearance::Theme theme;
        bool darkDesktop;
    };
    // In this order: the desktop's scheme changes under one theme as well as the theme itself.
    for (const auto& c : std::vector<Case>{{BarAppearance::Theme::midnight, false},
                                           {BarAppearance::Theme::midnight, true},
                                           {BarAppearance::Theme::chrome, false},
                                           {BarAppearance::Theme::chrome, true},
                                           {BarAppearance::Theme::glass, true},
                                           {BarAppearance::Theme::glass, false}}) {
        preferences.dark = c.darkDesktop;
        model().storeEntries.set(entries(1));
        model().installError.set(FinderInstallError{"entry0", "Download failed."});
        model().step.set(SenseFinderModel::Step::store);
        panel->applyTheme(c.theme, false);
        QWidget* window = panel->window();
        window->adjustSize();
        QImage image(window->size(), QImage::Format_ARGB32);
        // A new QImage has undefined pixels, and a translucent body lets what is under it show
        // through. Middle grey favours neither light nor dark ink.
        image.fill(QColor(128, 128, 128));
        window->render(&image);
        const auto context = ::testing::Message()
                             << "theme " << static_cast<int>(c.theme) << ", dark desktop " << c.darkDesktop;

        // The header: the largest text of the page.
        QLabel* title = nullptr;
        for (auto* label : panel->view()->findChildren<QLabel*>())
            if (label->isVisibleTo(panel->view()) && !label->text().isEmpty() &&
                (!title || label->font().pointSizeF() > title->font().pointSizeF()))
                title = label;
        ASSERT_NE(title, nullptr) << context;
        const QRect titleArea(title->mapTo(window, QPoint(0, 0)), title->size());
        EXPECT_GT(inkContrast(image, titleArea), 120) << context;

        // The install error keeps its red on every body.
        QLabel* error = nullptr;
        for (auto* label : panel->view()->findChildren<QLabel*>())
            if (label->isVisibleTo(panel->view()) && label->text() == "Download failed.") error = label;
        ASSERT_NE(error, nullptr) << context;
        // Compared exactly, not by contrast: the theme may recolour the other texts but not this
        // one.
        EXPECT_EQ(error->palette().color(QPalette::WindowText), QColor(Qt::red)) << context;

        const auto cancels = buttons(FinderButton::Kind::quiet);
        ASSERT_EQ(cancels.size(), 1u) << context;
        const QRect cancelArea(cancels[0]->mapTo(window, QPoint(0, 0)), cancels[0]->size());
        // Four points are taken off each side, so the contrast has to come from the label and not
        // from the button's edge or the page around it.
        EXPECT_GT(inkContrast(image, cancelArea.adjusted(4, 4, -4, -4)), 90) << context;

        // The store row's symbol, at the row's leading edge, is inked like the page's texts.
        const auto installs = buttons(FinderButton::Kind::primary);
        ASSERT_FALSE(installs.empty()) << context;
        // The install button is a direct child of its row, which is how the test reaches the row
        // without an accessor.
        QWidget* row = installs.front()->parentWidget();
        const QRect tileArea(row->mapTo(window, QPoint(8, 8)), QSize(32, 32));
        // Grown by one so that inkContrast samples the last pixel of the 32-point square: right()
        // moves from x + 31 to x + 32, and the sample is taken at right() - 1, which is x + 31.
        EXPECT_GT(inkContrast(image, tileArea.adjusted(0, 0, 1, 1)), 90) << context;
    }
}

TEST_F(SenseFinderPages, EscClosesOnce) {
    int closes = 0;
    model().onClose = [&] { ++closes; };
    panel->showNear({600, 600, 100, 20});
    // Sends a press and a release, so a panel that closed on both would count two.
    key(panel->window(), Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
}

TEST_F(SenseFinderPages, TabWalksEveryControlInOrderAndEachHasAName) {
    // The model is filled inside this initialiser, before the button lookups below, because they
    // read the page as it is at that moment.
    auto* other = [&] {
        model().storeEntries.set(entries(2));
        model().step.set(SenseFinderModel::Step::store);
        return buttons(FinderButton::Kind::link).front();
    }();
    auto installs = buttons(FinderButton::Kind::primary);
    installs.push_back(buttons(FinderButton::Kind::secondary).front());
    auto* cancel = buttons(FinderButton::Kind::quiet).front();
    // The order expected is the order on the page: the rows from the top, the link, then cancel.
    const std::vector<QWidget*> store = {installs[0], installs[1], other, cancel};
    EXPECT_EQ(tabRound(store.front()), store) << "the store page";
    for (auto* control : store) {
        EXPECT_FALSE(accessibleName(control).isEmpty()) << typeid(*control).name();
        EXPECT_EQ(accessibleRole(control), QAccessible::Button) << typeid(*control).name();
    }

    model().choices.set({{"translate", "Translate", "translate it"}, {"define", "Define", "define it"}});
    model().step.set(SenseFinderModel::Step::ask);
    // With a blank wish the next button is disabled, and Tab passes over disabled widgets, so the
    // round would be one control short.
    model().customText.set("a wish");
    const auto choices = buttons(FinderButton::Kind::quiet);
    ASSERT_EQ(choices.size(), 3u); // two choices and cancel
    // Choices and cancel are of the same kind, so the third quiet button is cancel, and it comes
    // last, after the field and its button.
    const std::vector<QWidget*> ask = {choices[0], choices[1], panel->view()->field(),
                                       buttons(FinderButton::Kind::primary).front(), choices[2]};
    EXPECT_EQ(tabRound(ask.front()), ask) << "the ask page";
    for (auto* control : ask) {
        EXPECT_FALSE(accessibleName(control).isEmpty()) << typeid(*control).name();
        EXPECT_EQ(accessibleRole(control),
                  control == panel->view()->field() ? QAccessible::EditableText : QAccessible::Button)
            << typeid(*control).name();
    }
    EXPECT_EQ(accessibleName(choices[1]), "Define");
}

// The finder opens with the keyboard in its wish field, also when the page is built again while
// it shows: a space typed toward the field lands in it and picks no choice.
TEST_F(SenseFinderPages, OpensWithTheKeyboardInItsTextFieldSoASpaceNeverPicksAChoice) {
    // Space presses a focused button, so with the focus on a choice the first space of a wish
    // would pick that choice.
    int chosen = 0;
    model().onChoose = [&](const auto&) { ++chosen; };
    model().choices.set({{"listen", "Listen", "read it aloud"}, {"define", "Define", "define it"}});
    model().step.set(SenseFinderModel::Step::ask);
    panel->showNear({600, 600, 100, 20});
    QApplication::setActiveWindow(panel->window());
    QApplication::processEvents();
    for (const bool rebuilt : {false, true}) {
        if (rebuilt) {
            // Leaving the page and coming back builds it again, with a new field that has to
            // receive the focus anew.
            model().step.set(SenseFinderModel::Step::search);
            model().step.set(SenseFinderModel::Step::ask);
            QApplication::processEvents();
        }
        ASSERT_EQ(QApplication::focusWidget(), panel->view()->field()) << (rebuilt ? "rebuilt" : "opened");
        // Sent to whatever has the focus, not to the field by name, so a choice holding the focus
        // would be pressed and counted.
        key(QApplication::focusWidget(), Qt::Key_Space, " ");
        EXPECT_EQ(chosen, 0);
    }
    // One space from each round: the rebuilt field took over the text already in the model and
    // added to it.
    EXPECT_EQ(model().customText.get(), "  ");
}

TEST_F(SenseFinderPages, AWishSubmittedWhileAnInputMethodComposesIncludesTheComposition) {
    const struct {
        const char* name;
        bool byButton;
    } cases[] = {{"Return in the field", false}, {"the next button", true}};
    for (const auto& c : cases) {
        // The model keeps the wish of the case before, so it is emptied first; the two steps that
        // follow build a page with a new field.
        model().customText.set("");
        model().step.set(SenseFinderModel::Step::search);
        model().step.set(SenseFinderModel::Step::ask);
        std::optional<std::string> submitted;
        // Copies the text inside the callback: the composition must be in the model by the time of
        // the submit, not some time after it.
        model().onSubmitCustom = [&] { submitted = model().customText.get(); };
        auto* field = panel->view()->field();
        ASSERT_NE(field, nullptr);
        type(field, "go ");
        // Only preedit text and no commit: the field shows the syllable, but a line edit's own
        // text does not contain it yet. A submit that read just the committed text would give "go
        // " here.
        QInputMethodEvent composing(QString::fromUtf8("한"), {});
        QApplication::sendEvent(field, &composing);
        if (c.byButton)
            buttons(FinderButton::Kind::primary).front()->click();
        else
            key(field, Qt::Key_Return);
        EXPECT_EQ(submitted, std::optional<std::string>("go 한")) << c.name;
    }
}

// The interface language for the life of the value.
class InterfaceLanguage {
public:
    // The old choice is read in the initialiser list, before the body replaces it. The localizer
    // is shared, so a language left behind would reach the tests that run later.
    explicit InterfaceLanguage(AppLanguage language) : previous_(Localizer::shared().choice()) {
        Localizer::shared().setChoice(language);
    }
    ~InterfaceLanguage() { Localizer::shared().setChoice(previous_); }
    // A copy would restore the old language a second time, possibly while another value is still
    // in force.
    InterfaceLanguage(const InterfaceLanguage&) = delete;
    InterfaceLanguage& operator=(const InterfaceLanguage&) = delete;

private:
    AppLanguage previous_;
};

TEST_F(SenseFinderPages, StoreRowsAreMirroredInARightToLeftInterface) {
    auto offered = entries(1);
    offered[0].icon = "symbol:star";
    model().storeEntries.set(offered);
    model().installError.set(FinderInstallError{"entry0", "no network"});
    model().step.set(SenseFinderModel::Step::store);
    // What each direction draws: the row, where its tile's top edge would be at either end, and
    // where the error line and the entry's name lie.
    struct Drawn {
        QImage row;
        QRect button, name, error;
    };
    const auto drawn = [&](AppLanguage language) {
        // Set before the panel is shown and restored on return, so the row is laid out, drawn and
        // measured in this one language.
        InterfaceLanguage interface(language);
        panel->showNear({600, 600, 100, 20});
        QApplication::processEvents();
        auto* install = buttons(FinderButton::Kind::primary).front();
        QWidget* row = install->parentWidget();
        Drawn result;
        // Four image pixels to a point, with the ratio set to match, so the row still draws in its
        // own coordinates while the probes below hit exact places.
        result.row = QImage(row->size() * 4, QImage::Format_ARGB32_Premultiplied);
        result.row.setDevicePixelRatio(4);
        result.row.fill(Qt::white);
        // Draws the children without the row's own background, so the white fill stays wherever no
        // child paints. The tile can then be told apart from an empty place.
        row->render(&result.row, QPoint(), QRegion(), QWidget::DrawChildren);
        result.button = install->geometry();
        for (auto* label : labelsBelow(row)) {
            // Mapped into the row, since a label may sit in a nested widget whose own coordinates
            // start elsewhere.
            const QRect inRow(label->mapTo(row, QPoint(0, 0)), label->size());
            if (label->text() == "Entry 0") result.name = inRow;
            if (label->text() == "no network") result.error = inRow;
        }
        return result;
    };
    const Drawn leftToRight = drawn(AppLanguage::en);
    const Drawn rightToLeft = drawn(AppLanguage::ar);
    const int width = leftToRight.row.width() / 4;
    // The mirrored positions are worked out from one width, so both rows must have the same.
    ASSERT_EQ(rightToLeft.row.width() / 4, width);

    // The install button at the trailing end, the name beside the tile at the leading one.
    EXPECT_GT(leftToRight.button.left(), width / 2);
    EXPECT_LT(rightToLeft.button.right(), width / 2);
    EXPECT_LT(leftToRight.name.left(), width / 2);
    EXPECT_GT(rightToLeft.name.right(), width / 2);
    // The error line is indented under the name from the leading edge.
    EXPECT_EQ(leftToRight.error.left(), leftToRight.name.left());
    // Mirrored, the shared leading edge is the right one, so right sides are compared where the
    // line above compared left sides.
    EXPECT_EQ(rightToLeft.error.right(), rightToLeft.name.right());

    // The tile: 32 points at 8 from the leading edge; probed on its top edge, above the symbol.
    const auto pixel = [](const QImage& image, double x, double y) {
        return image.pixelColor(static_cast<int>(x * 4), static_cast<int>(y * 4));
    };
    // The middle of the tile, 8 + 16 = 24 points from the leading edge and 3 points below its top;
    // the mirrored place is width - 24.
    const QColor tile = pixel(leftToRight.row, 8 + 16, 8 + 3);
    EXPECT_NE(tile, QColor(Qt::white)) << "no tile at the leading edge";
    EXPECT_EQ(pixel(rightToLeft.row, width - 8 - 16, 8 + 3), tile) << "the tile is not at the right";
    // Rules out a tile drawn at both ends, which the check before this one would accept.
    EXPECT_NE(pixel(rightToLeft.row, 8 + 16, 8 + 3), tile) << "a tile left at the left";
}

} // namespace
} // namespace velmo

/*
 * Runs the settings window offscreen and checks it from both sides: tests change the model and
 * read the widgets, or work the widgets and read the model. A shared fixture builds the model over
 * in-memory services and makes the window on first request, so whatever a test sets before that
 * request is what the window is built with. Widgets are found by walking the object tree and
 * comparing class names, texts or accessible names, and colours are judged by the lightness of
 * pixels in a grabbed image. Measurements of layout follow a round of event processing. The tests
 * outside the fixture cover the application picker, the destructive confirmation and the composing
 * text field, with callbacks, key events or input method events in the user's place.
 */
#include "Base/Defaults.h"
#include "Locale/L10n.h"
#include "Locale/Localizer.h"
#include "Platform/Sim/SimApplicationFinder.h"
#include "Platform/Sim/SimDesktopPreferences.h"
#include "Support/BarModelTesting.h"
#include "Support/DroppedList.h"
#include "Support/OffscreenApplication.h"
#include "Support/SettingsLookTesting.h"
#include "Support/TemporaryFolder.h"
#include "Support/WidgetGestures.h"
#include "Velmo/Settings/ComposingTextField.h"
#include "Velmo/Settings/GeneralPage.h"
#include "Velmo/Settings/QtSettingsDialogs.h"
#include "Velmo/Settings/SettingsWindow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <fstream>
#include <gtest/gtest.h>

namespace velmo {
namespace {
using testing::LanguageScope;
using namespace gestures;

// A login item kept in memory. A test sets failure to make registration refuse, and the status
// then stays as it was, as the reason is returned before current is touched.
class FakeLoginItem : public LoginItemService {
public:
    Status status() override { return current; }
    std::optional<std::string> registerItem() override {
        // The failure is not used up by being returned: registration goes on failing until the
        // test resets it.
        if (failure) return failure;
        current = Status::enabled;
        return std::nullopt;
    }
    // Takes no notice of failure, so turning the item off succeeds even while turning it on is set
    // to fail.
    std::optional<std::string> unregisterItem() override {
        current = Status::notRegistered;
        return std::nullopt;
    }
    Status current = Status::notRegistered;
    std::optional<std::string> failure;
};

// Answers at once with what the test put in chosen. An empty optional stands for a cancelled
// dialog and is also the answer when a test sets nothing.
class FakePicker : public ApplicationPicker {
public:
    std::optional<std::vector<std::filesystem::path>> chooseApplications() override { return chosen; }
    std::optional<std::vector<std::filesystem::path>> chosen;
};

// Every descendant of a Qt class, in creation order. By class name: this program is not built as
// position-independent code, so its copies of Qt's class descriptions are not the library's, and
// Qt's own type tests (qobject_cast, findChildren) would find nothing.
template <typename T> const char* qtClassName();
// The general template has no body, so descendants() links for just those classes that are named
// here. A test that looks for a further class needs its specialization added before the first use.
template <> const char* qtClassName<QLabel>() {
    return "QLabel";
}
template <> const char* qtClassName<QComboBox>() {
    return "QComboBox";
}
template <> const char* qtClassName<QGroupBox>() {
    return "QGroupBox";
}
template <> const char* qtClassName<QCheckBox>() {
    return "QCheckBox";
}
template <> const char* qtClassName<QPushButton>() {
    return "QPushButton";
}
template <> const char* qtClassName<QProgressBar>() {
    return "QProgressBar";
}
template <> const char* qtClassName<QListWidget>() {
    return "QListWidget";
}
template <> const char* qtClassName<QSpinBox>() {
    return "QSpinBox";
}
// Each widget inherits QWidget, so this name makes descendants() gather widgets of whatever kind,
// which the Tab test relies on.
template <> const char* qtClassName<QWidget>() {
    return "QWidget";
}

// Walks depth first and puts a parent before what it contains. With a group box holding label A,
// followed by a sibling label B, the result is A, B. Tests that take front() or an index depend on
// this order. Hidden widgets are found too, since the walk goes by parentage and not by
// visibility.
template <typename T> std::vector<T*> descendants(QObject* root) {
    std::vector<T*> found;
    for (QObject* child : root->children()) {
        // The name is compared along the whole chain of base classes, so a subclass of T matches
        // as well. That match is what justifies the static_cast.
        if (child->inherits(qtClassName<T>())) found.push_back(static_cast<T*>(child));
        for (T* deeper : descendants<T>(child))
            found.push_back(deeper);
    }
    return found;
}

// Owns everything the window and the model work on. Members are destroyed in reverse order, so
// window_, declared last, goes before the model, the desktop and the queue it was built over; keep
// it last when adding members.
class SettingsWindowTest : public ::testing::Test {
protected:
    SettingsWindowTest() {
        // Qt needs its application object before the first widget is made, so this comes ahead of
        // everything else in the body.
        offscreenApplication();
        language =
            std::make_shared<LanguageModel>(AppLanguage::en, DevicePrefs(defaults), Localizer::shared());
        SettingsModel::Services services;
        services.main = &main;
        // Background work runs at once on the calling thread, so a test can check its outcome
        // without waiting.
        services.background = [](std::function<void()> work) { work(); };
        services.loginItem = loginItem;
        // The record handed over is ignored and just the number of calls is kept. Tests compare
        // changes before and after an action to see whether it wrote anything.
        model = SettingsModel::make(
            VelmoSettings(), language, [this](const VelmoSettings&) { ++changes; }, services);
        // Gives org.example.Mail a name the finder knows. The excluded list test uses it beside
        // identifiers that have none.
        finder->install("org.example.Mail", "Mail");
    }
    // The localizer is shared by the whole process, so a language chosen in one test would
    // otherwise reach the tests run after it.
    ~SettingsWindowTest() override { Localizer::shared().setChoice(AppLanguage::en); }

    // Builds and shows the window on the first call and returns the same one afterwards. Resetting
    // window_ makes the next call build a new one, which is how tests see the window built under
    // another desktop scheme. References and widget pointers from the earlier window are dead
    // after such a reset.
    SettingsWindow& window() {
        if (!window_) {
            window_ = std::make_unique<SettingsWindow>(SettingsWindow::Parts{
                .model = model,
                .desktop = &desktop,
                .applicationPicker = picker,
                .applicationFinder = finder,
                .look = testing::desktopLook(),
            });
            window_->show();
            // Lets the pending show and layout events run, so that positions and sizes read by the
            // caller are settled.
            QApplication::processEvents();
        }
        return *window_;
    }

    // Repaints at once and grabs the window with its children. Callers index the image with window
    // coordinates, which holds while one image pixel is one logical pixel.
    QImage render() {
        window().repaint();
        return window().grab().toImage();
    }

    // Searches below one page. The pages sit in the same window, so a search from the window
    // itself would mix in the controls of the others.
    template <typename T> std::vector<T*> controls(QWidget* page) { return descendants<T>(page); }

    // The number of the SettingsPage value is used as the index in the stack, so the enumeration
    // and the order in which pages are added must agree. The first call also builds the window.
    QWidget* page(SettingsPage which) {
        return static_cast<QStackedWidget*>(window().pageArea())->widget(static_cast<int>(which));
    }

    LanguageScope english{AppLanguage::en};
    MemoryDefaults defaults;
    ManualQueue main;
    Platform::SimDesktopPreferences desktop;
    std::shared_ptr<FakeLoginItem> loginItem = std::make_shared<FakeLoginItem>();
    std::shared_ptr<FakePicker> picker = std::make_shared<FakePicker>();
    std::shared_ptr<Platform::SimApplicationFinder> finder =
        std::make_shared<Platform::SimApplicationFinder>();
    std::shared_ptr<LanguageModel> language;
    std::shared_ptr<SettingsModel> model;
    int changes = 0;
    std::unique_ptr<SettingsWindow> window_;
};

// Runs from 0 for black to 255 for white. The tests ask for less than 80 in a dark scheme and more
// than 170 in a light one, so a middling grey passes as neither.
int lightness(const QImage& image, int x, int y) {
    return image.pixelColor(x, y).lightness();
}

TEST_F(SettingsWindowTest, TheWindowKeepsItsMinimumSizeAndTheBannerPushesTheSidebarDown) {
    // Asks for far less than the minimum, so the size read back shows the limit at work and not
    // the request.
    window().resize(100, 100);
    QApplication::processEvents();
    EXPECT_GE(window().width(), SettingsWindow::minimumWidth);
    EXPECT_GE(window().height(), SettingsWindow::minimumHeight);

    EXPECT_FALSE(window().banner()->isVisible());
    EXPECT_EQ(window().sidebar()->mapTo(&window(), QPoint(0, 0)).y(), 0);
    model->editError.set(std::string("The change was not saved: locked"));
    QApplication::processEvents();
    // The height with a one-line message is kept as the measure for the three-line one that
    // follows.
    const int oneLine = window().banner()->height();
    model->editError.set(std::string("The change was not saved:\nthe data folder\nis being moved"));
    QApplication::processEvents();
    EXPECT_TRUE(window().banner()->isVisible());
    EXPECT_GT(window().banner()->height(), oneLine);
    // The sidebar must start at or below the banner's lower edge: the banner takes its own room
    // instead of covering the first rows.
    EXPECT_GE(window().sidebar()->mapTo(&window(), QPoint(0, 0)).y(), window().banner()->height());
    // Clearing the error gives the room back, and the sidebar returns to the top.
    model->editError.set(std::nullopt);
    QApplication::processEvents();
    EXPECT_EQ(window().sidebar()->mapTo(&window(), QPoint(0, 0)).y(), 0);
}

// The window opens at its ideal size where the screen has room and never larger than the area the
// desktop leaves free, whatever the scale makes of it.
TEST_F(SettingsWindowTest, TheWindowOpensNoLargerThanTheScreensAvailableArea) {
    struct Case {
        QSize available, opening, least;
    };
    // Width and height are limited separately. With 960x540 free, the width of 820 fits and stays,
    // while the height of 560 is cut to 540. The least size is cut in the same way, so on 700x450
    // it drops from 720x480 to 700x450 and the window can still fit.
    const Case cases[] = {
        {{1920, 1080}, {820, 560}, {720, 480}},
        {{960, 540}, {820, 540}, {720, 480}}, // a 1920x1080 screen at scale 2
        {{700, 450}, {700, 450}, {700, 450}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(::testing::Message() << test.available.width() << "x" << test.available.height());
        EXPECT_EQ(SettingsWindow::openingSize(test.available), test.opening);
        EXPECT_EQ(SettingsWindow::leastSize(test.available), test.least);
    }
    // The table checked the calculation alone; from here the shown window is held against the
    // screen the application really has.
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_EQ(window().size(), SettingsWindow::openingSize(available));
    EXPECT_LE(window().width(), available.width());
    EXPECT_LE(window().height(), available.height());
}

// The window opens wholly inside the screen's available area: centred the first time, and where it
// was last, moved in just far enough, when opened again.
TEST_F(SettingsWindowTest, TheWindowOpensInsideTheScreensAvailableArea) {
    struct Case {
        const char* name;
        QRect available;
        std::optional<QPoint> placed;
        QPoint opening;
    };
    const QSize size(820, 560);
    // The first area reaches from y 32 to 1080. Centred, x is (1920 - 820) / 2 = 550 and y is 32 +
    // (1048 - 560) / 2 = 276. A place at y 800 would end at 1360, so it moves up to 1080 - 560 =
    // 520, and x 1500 moves back to 1920 - 820 = 1100. An axis that already fits is left alone.
    // Where the area is smaller than the window, the upper left corner wins.
    const Case cases[] = {
        {"first time", {0, 32, 1920, 1048}, std::nullopt, {550, 276}},
        {"inside", {0, 32, 1920, 1048}, QPoint(100, 200), {100, 200}},
        {"below the screen", {0, 32, 1920, 1048}, QPoint(900, 800), {900, 520}},
        {"past the trailing edge and above", {0, 32, 1920, 1048}, QPoint(1500, 0), {1100, 32}},
        {"second screen", {1920, 0, 1280, 1024}, QPoint(100, 100), {1920, 100}},
        {"area smaller than the window", {0, 0, 700, 450}, QPoint(50, 50), {0, 0}},
    };
    for (const auto& test : cases)
        EXPECT_EQ(SettingsWindow::openingPlace(test.available, size, test.placed), test.opening) << test.name;

    // The window is put far outside the screen while hidden, so present() has to bring it back in.
    window().hide();
    window().move(5000, 5000);
    window().present();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The window is as wide as this screen's area: its frame can only keep inside it from above
    // and below.
    const QRect at = window().frameGeometry();
    EXPECT_GE(at.top(), available.top());
    EXPECT_LE(at.bottom(), available.bottom());
}

TEST_F(SettingsWindowTest, TheThemeDecidesTheSchemeOverTheDesktops) {
    struct Case {
        BarAppearance::Theme theme;
        bool desktopDark;
        bool dark;
    };
    // Midnight and chrome are each set against the opposite desktop, which shows that the theme
    // wins. Automatic is tried on both and has to follow the desktop.
    const Case cases[] = {
        {BarAppearance::Theme::midnight, false, true},   {BarAppearance::Theme::chrome, true, false},
        {BarAppearance::Theme::automatic, true, true},   {BarAppearance::Theme::glass, false, false},
        {BarAppearance::Theme::automatic, false, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(rawValue(test.theme)) + (test.desktopDark ? " on dark" : " on light"));
        desktop.dark = test.desktopDark;
        // Setting desktop.dark tells nobody, so the window is told by hand. One window serves all
        // the cases, so each must also undo the colours of the case before it.
        window().desktopSchemeChanged();
        model->settings.modify([&](VelmoSettings& record) { record.appearance.theme = test.theme; });
        QApplication::processEvents();
        const QImage image = render();
        // A point ten pixels in from the lower right corner of the page area, read as the ground
        // of the page.
        const QPoint inPage = window().pageArea()->mapTo(
            &window(), QPoint(window().pageArea()->width() - 10, window().pageArea()->height() - 10));
        if (test.dark)
            EXPECT_LT(lightness(image, inPage.x(), inPage.y()), 80);
        else
            EXPECT_GT(lightness(image, inPage.x(), inPage.y()), 170);
        // The lists the combo boxes drop down are windows of their own, in the same scheme.
        const auto combos = controls<QComboBox>(page(SettingsPage::general));
        ASSERT_FALSE(combos.empty());
        for (QComboBox* combo : combos) {
            ASSERT_GE(combo->count(), 2);
            // The list is measured apart from the page: it is a separate window, so a correct page
            // says nothing about its colours.
            const int list = testing::droppedListGround(*combo);
            if (test.dark)
                EXPECT_LT(list, 80) << combo->accessibleName().toStdString();
            else
                EXPECT_GT(list, 170) << combo->accessibleName().toStdString();
        }
    }
}

// Built on a dark desktop, a row's note is as readable as on a light one.
TEST_F(SettingsWindowTest, ANoteIsReadableInTheSchemeTheWindowIsBuiltIn) {
    for (bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        desktop.dark = dark;
        // The scheme is set first and the old window dropped next, so that render() builds a
        // window which has known no other scheme.
        window_.reset();
        const QImage image = render();
        const QPoint inPage =
            window().pageArea()->mapTo(&window(), QPoint(window().pageArea()->width() - 10, 10));
        const QString noteText = QString::fromStdString(L10n::t("settings.general.enabledNote"));
        const QLabel* note = nullptr;
        // The note is recognised by its translated text, so the test keeps working when the
        // wording changes.
        for (QLabel* label : controls<QLabel>(page(SettingsPage::general)))
            if (label->text() == noteText) note = label;
        ASSERT_NE(note, nullptr);
        // The strongest ink the note's glyphs put on the page.
        const QImage drawn = image.copy(QRect(note->mapTo(&window(), QPoint(0, 0)), note->size()));
        const int ground = lightness(image, inPage.x(), inPage.y());
        // Glyph edges blend into the ground, so one fixed pixel would prove little. The largest
        // difference in lightness over the note's rectangle is taken instead. On a ground of 30,
        // ink of 120 gives 90 and passes, while ink of 80 gives 50 and fails.
        int strongest = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                strongest = std::max(strongest, std::abs(drawn.pixelColor(x, y).lightness() - ground));
        EXPECT_GT(strongest, 60);
    }
}

TEST_F(SettingsWindowTest, TheSelectedSidebarRowShowsItsSymbolInItsTextColour) {
    for (bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        desktop.dark = dark;
        window_.reset();
        auto* sidebar = window().sidebar();
        // Read after the rebuild, so that the expected colour belongs to the scheme under test.
        const QPalette palette = sidebar->palette();
        for (int row = 0; row < sidebar->count(); ++row) {
            auto* item = sidebar->item(row);
            // Rows without a symbol have nothing to compare.
            if (item->icon().isNull()) continue;
            SCOPED_TRACE(item->text().toStdString());
            // The symbol's most opaque ink when its row is selected.
            const QImage drawn = item->icon().pixmap(QSize(16, 16), QIcon::Selected).toImage();
            // Starts fully transparent, and a pixel replaces it only when it is more opaque. Soft
            // edges therefore lose to solid strokes, and among equally opaque pixels the first one
            // met stays.
            QColor ink(0, 0, 0, 0);
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    if (drawn.pixelColor(x, y).alpha() > ink.alpha()) ink = drawn.pixelColor(x, y);
            const QColor expected = palette.color(QPalette::HighlightedText);
            // Compares lightness alone, with some room for rounding; a difference in hue would not
            // be noticed here.
            EXPECT_LT(std::abs(ink.lightness() - expected.lightness()), 30)
                << ink.name().toStdString() << " against " << expected.name().toStdString();
        }
    }
}

TEST_F(SettingsWindowTest, ChromeShowsItsGradientBehindThePages) {
    // Theme and page are set before the first call of window(), so the window is built with both
    // in place.
    model->settings.modify(
        [](VelmoSettings& record) { record.appearance.theme = BarAppearance::Theme::chrome; });
    model->page.set(SettingsPage::appearance);
    QApplication::processEvents();
    const QImage image = render();
    // Both samples lie in one column near the right edge, so the comparison is between heights of
    // the gradient and not between sides.
    const QColor top = image.pixelColor(window().width() - 40, 80);
    const QColor bottom = image.pixelColor(window().width() - 40, window().height() - 5);
    // Blue minus red measures how bluish a colour is. The top needs just a trace of it, while the
    // bottom must exceed 15: a colour with red 150 and blue 170 gives 20 and passes.
    EXPECT_GT(top.blue() - top.red(), 0);
    EXPECT_GT(top.lightness(), bottom.lightness()); // lighter at the top
    EXPECT_GT(bottom.blue() - bottom.red(), 15);    // grey-blue at the bottom
}

TEST_F(SettingsWindowTest, ARunningSyncSwitchShowsTheSyncPageDisabledAndTheSidebarStaysUsable) {
    ASSERT_EQ(model->page.get(), SettingsPage::general);
    // The window must exist before the switch starts, since the test is about how an open window
    // reacts.
    window();
    // No events are processed after this, so the model has to change the page, and the window has
    // to follow, within the call.
    model->sync.busy.set(true);
    EXPECT_EQ(model->page.get(), SettingsPage::sync);
    EXPECT_EQ(window().currentPage(), page(SettingsPage::sync));
    EXPECT_FALSE(window().pageArea()->isEnabled());
    EXPECT_TRUE(window().sidebar()->isEnabled());
    // When the switch ends, the page is enabled again and stays on sync; the user is not sent back
    // to where they were.
    model->sync.busy.set(false);
    EXPECT_EQ(model->page.get(), SettingsPage::sync);
    EXPECT_TRUE(window().pageArea()->isEnabled());
}

TEST_F(SettingsWindowTest, TheSidebarListsThreeSectionsAndArrowsMoveBetweenPagesOnly) {
    auto* sidebar = window().sidebar();
    QStringList texts;
    for (int row = 0; row < sidebar->count(); ++row)
        texts << sidebar->item(row)->text();
    EXPECT_EQ(texts, (QStringList{"Velmo", "General", "Appearance", "Bar Layout", "Sense", "Extensions",
                                  "Installed", "Store", "Advanced", "Excluded Apps", "Sync"}));
    // A screen reader meets the section headers as headings it cannot choose or act on, and the
    // pages as list items, the chosen one selected.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(sidebar);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), sidebar->count());
    for (int row = 0; row < list->childCount(); ++row) {
        QAccessibleInterface* each = list->child(row);
        ASSERT_NE(each, nullptr);
        EXPECT_EQ(list->indexOfChild(each), row);
        EXPECT_EQ(each->text(QAccessible::Name), texts[row]);
        // The headers are Velmo, Extensions and Advanced at rows 0, 5 and 8.
        const bool header = row == 0 || row == 5 || row == 8;
        EXPECT_EQ(each->role(), header ? QAccessible::Heading : QAccessible::ListItem) << row;
        EXPECT_EQ(each->state().selectable, !header) << row;
        EXPECT_EQ(each->state().focusable, !header) << row;
        EXPECT_EQ(each->state().selected, row == 1) << row;
        // A row may have no action interface at all, so a missing one is read as an empty list of
        // actions.
        const auto* actions = each->actionInterface();
        EXPECT_EQ(actions ? actions->actionNames() : QStringList(),
                  header ? QStringList() : QStringList{QAccessibleActionInterface::pressAction()})
            << row;
    }
    // Row 7 is Store and row 1 is General. Pressing through accessibility must change the model's
    // page just as a click would.
    list->child(7)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(model->page.get(), SettingsPage::store);
    list->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(model->page.get(), SettingsPage::general);

    sidebar->setFocus();
    // Sends the key straight to the sidebar, so the test does not depend on the window being the
    // active one.
    const auto key = [&](int which) {
        QKeyEvent event(QEvent::KeyPress, which, Qt::NoModifier);
        QApplication::sendEvent(sidebar, &event);
    };
    key(Qt::Key_Up); // nothing above General but its header
    EXPECT_EQ(model->page.get(), SettingsPage::general);
    // From General at row 1 the steps reach rows 2, 3, 4 and then 6, as the header at row 5 is
    // passed over. The step up afterwards passes it again and lands on row 4.
    for (int step = 0; step < 4; ++step)
        key(Qt::Key_Down);
    EXPECT_EQ(model->page.get(), SettingsPage::extensions);
    key(Qt::Key_Up);
    EXPECT_EQ(model->page.get(), SettingsPage::sense);

    // Clicking the chosen row again keeps it chosen.
    const QRect senseRow = sidebar->visualItemRect(sidebar->item(4));
    mouseClick(sidebar->viewport(), Qt::LeftButton, Qt::NoModifier, senseRow.center());
    mouseClick(sidebar->viewport(), Qt::LeftButton, Qt::NoModifier, senseRow.center());
    EXPECT_EQ(model->page.get(), SettingsPage::sense);
    EXPECT_TRUE(sidebar->item(4)->isSelected());
    // The chosen page is the one shown: the sense page opens with its introduction.
    auto titles = descendants<QLabel>(window().currentPage());
    ASSERT_FALSE(titles.empty());
    // The search puts labels in tree order, so the first is the one that opens the page.
    auto* title = titles.front();
    EXPECT_EQ(title->text().toStdString(), L10n::t("settings.sense.intro"));
}

TEST_F(SettingsWindowTest, TheVersionLineReportsClicks) {
    int clicks = 0;
    model->onVersionClick = [&] { ++clicks; };
    QLabel* version = nullptr;
    // The label is known by its beginning alone, so the test does not depend on the version number
    // that follows.
    for (auto* label : descendants<QLabel>(&window()))
        if (label->text().startsWith("Velmo ")) version = label;
    ASSERT_NE(version, nullptr);
    mouseClick(version, Qt::LeftButton, Qt::NoModifier, QPointF(10, 5));
    // A second click at the same spot must count on its own and not be swallowed as part of a
    // double click.
    mouseClick(version, Qt::LeftButton, Qt::NoModifier, QPointF(10, 5));
    EXPECT_EQ(clicks, 2);
}

TEST_F(SettingsWindowTest, ArabicMirrorsTheWindowAndTheLanguageRebuildsIt) {
    const int before = window().sidebar()->mapTo(&window(), QPoint(0, 0)).x();
    EXPECT_EQ(before, 0);
    language->select(AppLanguage::ar);
    // Two rounds of events, so that work queued during the first is also done before anything is
    // measured.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(window().layoutDirection(), Qt::RightToLeft);
    // Mirrored, the sidebar touches the right edge, so its left side lies one sidebar width in
    // from there. The sidebar is asked for anew because the change of language rebuilds the
    // contents.
    EXPECT_EQ(window().sidebar()->mapTo(&window(), QPoint(0, 0)).x(),
              window().width() - SettingsWindow::sidebarWidth);
    language->select(AppLanguage::en);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(window().layoutDirection(), Qt::LeftToRight);
}

TEST_F(SettingsWindowTest, TheGeneralPageListsItsChoicesInOrder) {
    QWidget* general = page(SettingsPage::general);
    auto combos = controls<QComboBox>(general);
    // The boxes are told apart by position below: search engine first, language last. A box added
    // to the page shifts these indexes.
    ASSERT_EQ(combos.size(), 3U);
    QStringList engines;
    for (int index = 0; index < combos[0]->count(); ++index)
        engines << combos[0]->itemText(index);
    EXPECT_EQ(engines, (QStringList{"Google", "Naver", "Daum", "DuckDuckGo", "Duck.ai", "ChatGPT", "Claude",
                                    "Gemini", "Grok", "Perplexity"}));
    EXPECT_EQ(combos[1]->itemText(0), "Among the actions");
    EXPECT_EQ(combos[1]->itemText(1), "As a card");
    EXPECT_EQ(combos[1]->itemText(2), "Off");
    // The system entry names the language the system's own list resolves to, not the chosen one.
    const std::string system(autonym(AppLanguages::resolve(Localizer::osLanguages())));
    EXPECT_EQ(combos[2]->itemText(0).toStdString(), L10n::f("language.systemWithCurrent", {system}));
    EXPECT_EQ(combos[2]->count(), 13); // system, a divider, eleven languages

    // Without an updater: the notice and four sections at most.
    EXPECT_EQ(controls<QGroupBox>(general).size(), 4U);
}

// Claims to be available and ready but reports nothing back: it drops the delegate and just counts
// the checks asked for.
struct CountingUpdater : SoftwareUpdater {
    bool isAvailable() const override { return true; }
    void setDelegate(Delegate) override {}
    void start() override {}
    bool automaticallyChecks() const override { return false; }
    void setAutomaticallyChecks(bool) override {}
    std::optional<Time::SystemTime> lastCheckDate() const override { return std::nullopt; }
    bool canCheckForUpdates() const override { return true; }
    void checkForUpdates() override { ++checks; }
    int checks = 0;
};

TEST_F(SettingsWindowTest, AnUpdaterAddsItsSectionAndTheNoticeComesFirst) {
    // The page is taken before the updater exists, so the new section has to appear in a page that
    // is already built.
    QWidget* general = page(SettingsPage::general);
    auto owned = std::make_unique<CountingUpdater>();
    // The reference is taken before ownership moves into the checker. The object itself stays
    // where it is, so it remains valid while the model holds the checker.
    auto& updater = *owned;
    model->updates.set(std::make_shared<UpdateChecker>(std::move(owned), nullptr));
    EXPECT_EQ(controls<QGroupBox>(general).size(), 5U);
    model->sync.notice.set(std::string("The cloud folder cannot be reached."));
    QLabel* notice = nullptr;
    for (auto* label : controls<QLabel>(general))
        if (label->text() == "The cloud folder cannot be reached.") notice = label;
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isHidden());
    // Both positions are mapped to the page, as the two widgets may have different parents. The
    // smaller y is the higher one.
    EXPECT_LT(notice->mapTo(general, QPoint(0, 0)).y(),
              controls<QGroupBox>(general).front()->mapTo(general, QPoint(0, 0)).y());
    // The buttons are looked up after the updater is set, since the one to press belongs to the
    // section it adds.
    for (auto* button : controls<QPushButton>(general))
        if (button->text() == "Check Now") button->click();
    EXPECT_EQ(updater.checks, 1);
}

// Without an updater on the system the section offers no check: one line says where updates come
// from, and nothing claims a check happened.
TEST_F(SettingsWindowTest, WithoutAnUpdaterTheSectionSaysWhereUpdatesComeFrom) {
    QWidget* general = page(SettingsPage::general);
    model->updates.set(std::make_shared<UpdateChecker>(std::make_unique<NullUpdater>(), nullptr));
    // The section is there even though this updater can do nothing; what differs is its content,
    // checked below.
    ASSERT_EQ(controls<QGroupBox>(general).size(), 5U);
    QGroupBox* section = nullptr;
    for (auto* box : controls<QGroupBox>(general))
        if (box->title().toStdString() == L10n::t("settings.update.section")) section = box;
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(controls<QPushButton>(section).empty());
    EXPECT_TRUE(controls<QCheckBox>(section).empty());
    std::vector<std::string> lines;
    for (auto* label : controls<QLabel>(section))
        lines.push_back(label->text().toStdString());
    // The whole list is compared, so an additional line fails the test. The section's title is
    // drawn by the group box itself and is not among the labels.
    EXPECT_EQ(lines, std::vector<std::string>{L10n::t("settings.update.fromPackage")});
}

TEST_F(SettingsWindowTest, ChoosingTheShownValueCallsNoHandlerAndAChangeWritesTheRecord) {
    QWidget* general = page(SettingsPage::general);
    auto combos = controls<QComboBox>(general);
    // Qt emits activated even when the user picks the entry already shown, so the page has to
    // compare the values itself before it writes.
    emit combos[0]->activated(combos[0]->currentIndex());
    emit combos[1]->activated(combos[1]->currentIndex());
    int languageChanges = 0;
    const auto observed = language->revision.subscribe([&] { ++languageChanges; });
    // The entry is found by the language stored with it, not by its position, and it is the
    // language already in use.
    emit combos[2]->activated(combos[2]->findData(static_cast<int>(AppLanguage::en)));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(languageChanges, 0);
    // Index 3 is DuckDuckGo, after Google, Naver and Daum. Exactly one hand-over of the record is
    // expected for it.
    emit combos[0]->activated(3);
    EXPECT_EQ(model->settings->searchEngine, SearchEngine::duckduckgo);
    EXPECT_EQ(changes, 1);
    // A flip of a switch writes its field.
    auto switches = controls<QCheckBox>(general);
    ASSERT_GE(switches.size(), 2U);
    const bool was = model->settings->enabled;
    // Compared with the value before the click, so the test holds whichever way the setting
    // starts.
    switches[0]->click();
    EXPECT_EQ(model->settings->enabled, !was);
}

TEST_F(SettingsWindowTest, AFailedLoginItemRegistrationShowsWhyAndLeavesTheSwitchOff) {
    QWidget* general = page(SettingsPage::general);
    QCheckBox* startAtLogin = nullptr;
    for (auto* box : controls<QCheckBox>(general))
        if (box->accessibleName() == "Start at login") startAtLogin = box;
    ASSERT_NE(startAtLogin, nullptr);
    // Set before the click, because the switch asks the service to register during the click
    // itself.
    loginItem->failure = "Operation not permitted";
    startAtLogin->click();
    EXPECT_FALSE(startAtLogin->isChecked());
    EXPECT_EQ(model->login.error.get(),
              L10n::f("settings.general.loginFailed", {std::string("Operation not permitted")}));
    bool shown = false;
    // isHidden() asks about the label's own state, so the answer does not depend on which page is
    // in front.
    for (auto* label : controls<QLabel>(general))
        shown = shown || (label->text().toStdString() == *model->login.error.get() && !label->isHidden());
    EXPECT_TRUE(shown);
    // With the cause gone, the same click succeeds, and success must also clear the earlier
    // message.
    loginItem->failure.reset();
    startAtLogin->click();
    EXPECT_TRUE(startAtLogin->isChecked());
    EXPECT_FALSE(model->login.error.get());
}

TEST_F(SettingsWindowTest, TheSyncSwitchFollowsTheModelAndOnlyAsks) {
    QWidget* sync = page(SettingsPage::sync);
    auto* toggle = controls<QCheckBox>(sync).front();
    // The bar's parent is the row that is shown and hidden as a whole, so that is what the test
    // watches.
    auto* progress = controls<QProgressBar>(sync).front()->parentWidget();
    std::vector<bool> asked;
    // Notes the request and changes nothing in the model.
    model->handlers.setSync = [&](bool on) { asked.push_back(on); }; // the user cancels the confirmation
    struct Case {
        bool available, enabled, busy, switchEnabled;
    };
    // The switch works when nothing is running and either the drive is available or sync is
    // already on. The second row shows why both count: with the drive gone, sync can still be
    // turned off.
    const Case cases[] = {
        {false, false, false, false}, {false, true, false, true}, {true, false, false, true},
        {true, true, true, false},    {true, false, true, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(::testing::Message() << test.available << test.enabled << test.busy);
        model->sync.cloudDriveAvailable.set(test.available);
        model->sync.enabled.set(test.enabled);
        model->sync.busy.set(test.busy);
        EXPECT_EQ(toggle->isEnabled(), test.switchEnabled);
        EXPECT_EQ(!progress->isHidden(), test.busy);
        EXPECT_EQ(toggle->isChecked(), test.enabled);
    }
    // The drive stays available from the last case, so with these two cleared the switch is
    // enabled and the click gets through.
    model->sync.busy.set(false);
    model->sync.enabled.set(false);
    toggle->click();
    EXPECT_EQ(asked, std::vector<bool>{true});
    EXPECT_FALSE(toggle->isChecked()); // cancelled: the former position stays
    // The model alone moves the switch: it goes on when enabled is set, not when the user clicked.
    model->sync.enabled.set(true);     // the application finished the switch
    EXPECT_TRUE(toggle->isChecked());
}

TEST_F(SettingsWindowTest, TheExcludedListSortsByIdentifierAndRemovesTheSelection) {
    // The identifiers are given out of order. Capitals sort before small letters, so
    // com.example.Zeta comes before com.example.alpha, and org.example.Mail follows both.
    model->settings.modify([](VelmoSettings& record) {
        record.excludedApps = {"com.example.alpha", "org.example.Mail", "com.example.Zeta"};
    });
    QWidget* excluded = page(SettingsPage::excluded);
    auto* list = controls<QListWidget>(excluded).front();
    ASSERT_EQ(list->count(), 3);
    EXPECT_TRUE(list->item(0)->text().endsWith("com.example.Zeta"));
    EXPECT_TRUE(list->item(1)->text().endsWith("com.example.alpha"));
    EXPECT_TRUE(list->item(2)->text().startsWith("Mail"));
    QPushButton* remove = nullptr;
    QPushButton* add = nullptr;
    // Whatever is not Remove is taken for the add button, which rests on the page having just
    // these two.
    for (auto* button : controls<QPushButton>(excluded))
        (button->text() == "Remove" ? remove : add) = button;
    EXPECT_FALSE(remove->isEnabled());
    list->setCurrentRow(1);
    EXPECT_EQ(model->excludedAppsSelection.get(), "com.example.alpha");
    EXPECT_TRUE(remove->isEnabled());
    // The same list widget is read before and after, so the page must refill it and not replace
    // it. The selection is cleared too and does not pass to a neighbouring row, which is why
    // Remove is disabled again.
    remove->click();
    EXPECT_EQ(list->count(), 2);
    EXPECT_FALSE(model->excludedAppsSelection.get());
    EXPECT_FALSE(remove->isEnabled());

    TemporaryFolder folder;
    const auto entry = folder.path() / "com.example.beta.desktop";
    // The temporary stream closes at the end of the statement, so the entry is on disk before the
    // picker hands it out.
    std::ofstream(entry) << "[Desktop Entry]\n";
    picker->chosen = std::vector<std::filesystem::path>{entry};
    const int before = changes;
    add->click();
    // Adding is a single write. The list then holds the two remaining identifiers and the new one.
    EXPECT_EQ(changes, before + 1);
    EXPECT_EQ(list->count(), 3);
    picker->chosen.reset(); // cancelled
    add->click();
    EXPECT_EQ(changes, before + 1);
}

// Add Application… lists the installed applications by name, in the order of their names: the
// first entry of an identifier counts, entries the desktop does not know as applications stay out,
// and the chosen ones come back as their entries.
TEST(QtApplicationPickerTest, ListsTheInstalledApplicationsByNameAndGivesTheChosenEntries) {
    offscreenApplication();
    TemporaryFolder folder;
    const auto user = folder.path() / "user";
    const auto system = folder.path() / "system";
    // Each entry has its part: atlas lies in both folders, Hidden has a file but is not made known
    // to the finder, and notes.txt is not a desktop entry.
    for (const auto& [where, identifier] :
         {std::pair{system, "org.example.Zed"}, std::pair{system, "org.example.atlas"},
          std::pair{system, "org.example.Hidden"}, std::pair{user, "org.example.atlas"},
          std::pair{system, "notes.txt"}}) {
        std::filesystem::create_directories(where);
        std::ofstream(where /
                      (std::string(identifier) + (std::string(identifier) == "notes.txt" ? "" : ".desktop")))
            << "[Desktop Entry]\nIcon=text-editor\n";
    }
    auto finder = std::make_shared<Platform::SimApplicationFinder>();
    finder->install("org.example.Zed", "Zed");
    // Entered by hand, because the application must carry the path in the user folder; install()
    // takes no path.
    finder->installed["org.example.atlas"] =
        Platform::Application{"org.example.atlas", "atlas", (user / "org.example.atlas.desktop").string()};
    // The picker calls through this variable, so each step can put in another answer. It must be
    // filled before a dialog opens, since calling an empty function throws; offered() opens none.
    std::function<void(QDialog&)> answer;
    QtApplicationPicker picker({user, system}, finder, nullptr, [&](QDialog& dialog) { answer(dialog); });

    std::vector<std::string> names;
    for (const auto& application : picker.offered())
        names.push_back(application.name);
    // By plain character order Zed would come before atlas, so the names are sorted without regard
    // to case.
    EXPECT_EQ(names, (std::vector<std::string>{"atlas", "Zed"}));

    answer = [](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(0)->text(), "atlas");
        // Selected from the bottom up, yet the result is expected in list order. Both stay
        // selected just because the list allows more than one choice.
        list->item(1)->setSelected(true);
        list->item(0)->setSelected(true);
        dialog.accept();
    };
    // Zed comes back with the path the finder gives and not with that of the file in the system
    // folder: the application's own entry counts.
    EXPECT_EQ(picker.chooseApplications(),
              (std::vector<std::filesystem::path>{user / "org.example.atlas.desktop",
                                                  "/sim/applications/org.example.Zed.desktop"}));
    answer = [](QDialog& dialog) { dialog.reject(); };
    EXPECT_FALSE(picker.chooseApplications());
}

TEST_F(SettingsWindowTest, TabVisitsEveryEnabledControlOfEachPageAndEachHasAName) {
    // Without a drive the sync switch is disabled, and the walk would not count it.
    model->sync.cloudDriveAvailable.set(true);
    for (const auto which : {SettingsPage::general, SettingsPage::sync, SettingsPage::excluded}) {
        SCOPED_TRACE(static_cast<int>(which));
        model->page.set(which);
        QApplication::processEvents();
        QWidget* shown = page(which);
        std::vector<QWidget*> focusable;
        // Gathers what Tab should reach on this page. Scroll areas can take the focus as well but
        // are left out, as they are no controls in need of a name.
        for (auto* widget : descendants<QWidget>(shown)) {
            if (widget->isEnabled() && widget->isVisibleTo(shown) && (widget->focusPolicy() & Qt::TabFocus) &&
                !widget->inherits("QScrollArea"))
                focusable.push_back(widget);
        }
        ASSERT_FALSE(focusable.empty());
        std::set<QWidget*> visited;
        QWidget* first = focusable.front();
        QWidget* current = first;
        // The step limit ends the walk even if the chain does not come back to its first widget.
        for (std::size_t step = 0; step < focusable.size() * 3 && current; ++step) {
            visited.insert(current);
            current = current->nextInFocusChain();
            // Qt's focus chain also holds disabled and hidden widgets and those without a Tab
            // stop, so they are passed over here. The chain is a ring, and the check against first
            // keeps this loop from running round it for ever.
            while (current && current != first &&
                   !(current->isEnabled() && current->isVisibleTo(shown) &&
                     (current->focusPolicy() & Qt::TabFocus)))
                current = current->nextInFocusChain();
            if (current == first) break;
        }
        for (auto* widget : focusable) {
            EXPECT_TRUE(visited.count(widget)) << widget->metaObject()->className();
            // A button that shows text is named by it; other controls need an accessible name of
            // their own.
            const bool titled = widget->inherits("QAbstractButton") &&
                                !static_cast<QAbstractButton*>(widget)->text().isEmpty();
            EXPECT_TRUE(!widget->accessibleName().isEmpty() || titled) << widget->metaObject()->className();
        }
    }
}

TEST_F(SettingsWindowTest, TheHotKeyIsShownAndNamedByTheKeysOfTheKeyboard) {
    model->page.set(SettingsPage::general);
    QApplication::processEvents();
    int found = 0;
    for (auto* label : descendants<QLabel>(page(SettingsPage::general))) {
        if (label->text() != GeneralPage::hotKeyText()) continue;
        ++found;
        EXPECT_EQ(label->accessibleName(), "Ctrl+Alt+Super+P");
    }
    EXPECT_EQ(found, 1);
    // The search above follows hotKeyText() wherever it goes, so the wording itself is pinned
    // here.
    EXPECT_EQ(GeneralPage::hotKeyText(), "Ctrl+Alt+Super+P");
}

// Each combo box of a page is labelled by its setting's title, which screen readers read for it.
TEST_F(SettingsWindowTest, EveryComboBoxIsLabelledByItsTitle) {
    for (const auto which : {SettingsPage::general, SettingsPage::appearance}) {
        SCOPED_TRACE(static_cast<int>(which));
        const auto combos = controls<QComboBox>(page(which));
        ASSERT_FALSE(combos.empty());
        for (auto* combo : combos) {
            QAccessibleInterface* box = QAccessible::queryAccessibleInterface(combo);
            ASSERT_NE(box, nullptr);
            QStringList labels;
            for (const auto& [other, relation] : box->relations(QAccessible::Label))
                labels << other->text(QAccessible::Name);
            // Comparing the whole list demands exactly one label, with the same name the box gives
            // for itself.
            EXPECT_EQ(labels, QStringList{combo->accessibleName()}) << combo->currentText().toStdString();
            EXPECT_FALSE(combo->accessibleName().isEmpty());
        }
    }
}

// The grid's column count shows once, in its box, which its title labels.
TEST_F(SettingsWindowTest, TheColumnsBoxIsLabelledByItsTitleAndShowsTheCountOnce) {
    // Set before the page is built. The grid layout comes with the count, as the columns box is
    // looked for in that layout.
    model->settings.modify([](VelmoSettings& record) {
        record.appearance.layout = BarAppearance::Layout::grid;
        record.appearance.setGridColumns(8);
    });
    const auto boxes = controls<QSpinBox>(page(SettingsPage::actions));
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes.front()->value(), 8);
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(boxes.front());
    ASSERT_NE(box, nullptr);
    QStringList labels;
    for (const auto& [other, relation] : box->relations(QAccessible::Label))
        labels << other->text(QAccessible::Name);
    EXPECT_EQ(labels, QStringList{"Columns"});
    EXPECT_EQ(boxes.front()->accessibleName(), "Columns");
    // A digit 8 in a label would mean the count is shown a second time. This works as long as no
    // other text on the page contains that digit.
    for (auto* label : controls<QLabel>(page(SettingsPage::actions)))
        EXPECT_FALSE(label->text().contains("8")) << label->text().toStdString();
}

TEST(DestructiveConfirmationTest, ReturnConfirmsNothingAndEscapeCancels) {
    offscreenApplication();
    struct Case {
        int key;
        bool clickRemove;
        bool confirmed;
    };
    // A key of 0 marks the case that presses the Remove button instead of sending a key.
    const Case cases[] = {{Qt::Key_Return, false, false}, {Qt::Key_Escape, false, false}, {0, true, true}};
    for (const auto& test : cases) {
        // The callback gets the open message box and plays the user. It has to end the dialog on
        // each path, or confirm() would not return.
        QtDestructiveConfirmation confirmation(nullptr, [&](QMessageBox& box) {
            if (test.clickRemove) {
                for (auto* button : box.buttons())
                    if (button->text() == "Remove") button->click();
                return;
            }
            QKeyEvent press(QEvent::KeyPress, test.key, Qt::NoModifier);
            // The key goes to the focused widget, as a real one would, so a focused button gets
            // its chance to react to Return.
            QApplication::sendEvent(box.focusWidget() ? box.focusWidget() : &box, &press);
            // Whatever the key did, the dialog must end for the test to go on.
            if (box.isVisible()) box.reject();
        });
        EXPECT_EQ(confirmation.confirm("Remove Tidy?", "This removes it.", "Cancel", "Remove"),
                  test.confirmed)
            << test.key;
    }
}

TEST(ComposingTextFieldTest, PreeditReachesTheBindingAndOutsideChangesWaitForTheComposition) {
    offscreenApplication();
    std::string first = "ab";
    std::string second = "zz";
    // The binding refers to the caller's string and does not copy it. The strings are declared
    // before the window, so they outlive the fields that write to them.
    const auto bind = [](std::string& target) {
        return ComposingTextField::Binding{[&target] { return target; },
                                           [&target](const std::string& value) { target = value; }};
    };
    QWidget window;
    auto* one = new ComposingTextField("Search", bind(first), &window);
    auto* two = new ComposingTextField("Search", bind(second), &window);
    window.show();
    // The cursor is put behind "ab", so the composed character is appended and the expected value
    // is plain.
    one->setCursorPosition(2);
    // Carries text still being composed and commits nothing. The field's own text stays "ab",
    // while the binding already gets "ab한", so a search can follow the typing.
    QInputMethodEvent composing("한", {});
    QApplication::sendEvent(one, &composing);
    EXPECT_TRUE(one->isComposing());
    EXPECT_EQ(first, "ab한");
    EXPECT_EQ(second, "zz");
    first = "changed outside";
    // Taking over the outside value now would break into the composition, so the field keeps its
    // text.
    one->update("Search", bind(first));
    EXPECT_EQ(one->text(), "ab");
    // Carries the final text and an empty composition, which ends composing. The field then writes
    // its own value, and that replaces what was put into first meanwhile.
    QInputMethodEvent commit;
    commit.setCommitString("한");
    QApplication::sendEvent(one, &commit);
    EXPECT_FALSE(one->isComposing());
    EXPECT_EQ(first, "ab한");
    EXPECT_EQ(second, "zz");
    // This field is not composing, so the outside value is taken over at once, along with the new
    // placeholder.
    second = "replaced";
    two->update("Find", bind(second));
    EXPECT_EQ(two->text(), "replaced");
    EXPECT_EQ(two->placeholderText(), "Find");
}

// The pages answer every keystroke by giving the field a new binding, from inside the setter the
// keystroke called.
TEST(ComposingTextFieldTest, ASetterThatReplacesTheBindingRunsToItsEnd) {
    offscreenApplication();
    std::vector<std::string> written;
    ComposingTextField* field = nullptr;
    // Kept in a std::function so that the setter can call it by name to make its successor. The
    // tag is captured by value and so lives inside the setter's own closure.
    std::function<ComposingTextField::Binding(std::string)> bind = [&](std::string tag) {
        return ComposingTextField::Binding{[] { return std::string(); },
                                           [&, tag](const std::string& value) {
                                               // Replaces the binding whose setter is still
                                               // running. The next line reads tag from that
                                               // closure, so the field must keep the old setter
                                               // alive until it returns.
                                               field->update("Search", bind(tag + "+"));
                                               written.push_back(tag + ": " + value);
                                           }};
    };
    QWidget window;
    // The long tag lies on the heap, so its memory would be released with the closure; a short one
    // might linger in place and hide the loss.
    field = new ComposingTextField("Search", bind("a binding whose tag outgrows any inline buffer"), &window);
    window.show();
    // Emitting the signal passes the value without changing the field's text. The first setter
    // writes "x" under its own tag although it has already been replaced, and "y" then arrives at
    // the successor, whose tag ends in a plus sign.
    emit field->textEdited("x");
    emit field->textEdited("y");
    EXPECT_EQ(written, (std::vector<std::string>{"a binding whose tag outgrows any inline buffer: x",
                                                 "a binding whose tag outgrows any inline buffer+: y"}));
}

} // namespace
} // namespace velmo

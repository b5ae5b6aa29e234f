/*
 * Drives the extension maker's window offscreen through its model and checks what the widgets then
 * show. The fixture builds a signed-in model and a window over it in English; tests change the
 * model's fields or phase, let Qt's events run, and search the widget tree for buttons, labels and
 * fields by their localized text. Further tests cover the chip layout's arithmetic, closing,
 * theming by measured lightness, keyboard access, dragging the window and the settings row. The
 * face for a phase may be rebuilt on a change, so widgets are looked up again after it, not kept.
 */
#include "Base/Queue.h"
#include "Locale/AppLanguage.h"
#include "Locale/L10n.h"
#include "Locale/Localizer.h"
#include "Platform/Sim/SimDesktopPreferences.h"
#include "Support/DroppedList.h"
#include "Support/OffscreenApplication.h"
#include "Velmo/Maker/ChipFlowLayout.h"
#include "Velmo/Maker/ExtensionMakerView.h"
#include "Velmo/Maker/ExtensionMakerWindow.h"
#include "Velmo/Maker/MakerRequestEditor.h"
#include "Velmo/Settings/ExtensionMakerRow.h"
#include "Velmo/Settings/FinderControls.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <set>

namespace velmo {
namespace {

using Phase = ExtensionMakerModel::Phase;

// Appends descendants depth first, a parent before its children. A child that is no widget, such
// as a layout, is skipped together with what lies below it. The isWidgetType test is what makes
// the static_cast valid.
void collect(QObject* root, std::vector<QWidget*>& found) {
    for (auto* child : root->children()) {
        if (!child->isWidgetType()) continue;
        found.push_back(static_cast<QWidget*>(child));
        collect(child, found);
    }
}

// Visible descendants of type T, walked by hand (Qt's own type tests see other copies of its
// class descriptions in this program).
template <typename T> std::vector<T*> shown(QWidget* root) {
    std::vector<QWidget*> all;
    collect(root, all);
    std::vector<T*> found;
    for (auto* widget : all)
        if (auto* typed = dynamic_cast<T*>(widget); typed != nullptr && widget->isVisibleTo(root))
            found.push_back(typed);
    return found;
}

// Returns the first visible match in tree order, or null. Tests use the null to prove that a
// button is absent, so a title must match in full.
FinderButton* buttonTitled(QWidget* root, const std::string& title) {
    for (auto* button : shown<FinderButton>(root))
        if (button->label().title.toStdString() == title) return button;
    return nullptr;
}

bool showsText(QWidget* root, const std::string& text) {
    for (auto* label : shown<QLabel>(root))
        if (label->text().toStdString() == text) return true;
    return false;
}

class MakerWindowTest : public ::testing::Test {
protected:
    // The language choice is shared by the whole process, so the old one is saved before English
    // is set and the destructor puts it back. The application must exist before the window is
    // built.
    MakerWindowTest() : previous_(Localizer::shared().choice()) {
        offscreenApplication();
        Localizer::shared().setChoice(AppLanguage::en);
        model = ExtensionMakerModel::create(queue);
        // With the sign-in in place, an empty request is what keeps the make button disabled in a
        // new window.
        model->loginState.set(ChatGPTLoginState::signedIn(std::nullopt));
        window = std::make_unique<QtMakerWindow>(*model, &desktop);
        window->bringForward();
        QApplication::processEvents();
    }
    ~MakerWindowTest() override {
        // The window goes before the language is restored, so the change reaches no live window of
        // this test.
        window.reset();
        Localizer::shared().setChoice(previous_);
    }
    ExtensionMakerView& view() { return *window->window().view(); }
    // Handling one event can post others, for example for layout after a rebuild, so a single pass
    // might stop too early.
    void settle() {
        for (int round = 0; round < 3; ++round)
            QApplication::processEvents();
    }
    // The phase is set last, so the result face comes up with the name, icon, summary and code
    // already filled in.
    void showResult() {
        model->form.request.set("Change the selected text to uppercase");
        model->made.snippet.set("// #durador\n// name: Uppercase\nreturn input.toUpperCase();\n");
        model->made.name.set("Uppercase");
        model->made.icon.set(std::optional<std::string>("symbol:textformat"));
        model->made.summary.set("Turns the selected text into capital letters.");
        model->phase.set(Phase::result);
        settle();
    }

    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
    Platform::SimDesktopPreferences desktop;
    std::shared_ptr<ExtensionMakerModel> model;
    // Takes the model and the desktop preferences by reference and address. Being declared after
    // them, it is destroyed first even if the destructor's reset were dropped.
    std::unique_ptr<QtMakerWindow> window;

private:
    AppLanguage previous_;
};

TEST(ChipFlowLayout, PacksRowsByTheGivenWidth) {
    const std::vector<QSize> chips{{100, 30}, {80, 30}, {60, 20}};
    struct Case {
        const char* name;
        int width;
        std::vector<QPoint> positions;
        QSize size;
    };
    // The spacing is 8. Unbounded, the chips start at 0, 100 + 8 = 108 and 108 + 80 + 8 = 196,
    // ending at 256. A row takes at least one chip, so width 50 still gives a packing 100 wide,
    // with rows at 0, 38 and 76. Two chips need 100 + 8 + 80 = 188, and that exact fit stays on
    // one row. At 187 the second chip wraps and the third follows it at 80 + 8 = 88.
    const Case cases[] = {
        {"no width", ChipFlowLayout::unbounded, {{0, 0}, {108, 0}, {196, 0}}, {256, 30}},
        {"narrower than one chip", 50, {{0, 0}, {0, 38}, {0, 76}}, {100, 96}},
        {"exactly two chips and a spacing", 188, {{0, 0}, {108, 0}, {0, 38}}, {188, 58}},
        {"one point short of two", 187, {{0, 0}, {0, 38}, {88, 38}}, {148, 68}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto packing = ChipFlowLayout::pack(chips, c.width, 8);
        EXPECT_EQ(packing.positions, c.positions);
        EXPECT_EQ(packing.size, c.size);
    }
    // No chips give an empty size, with no spacing counted.
    EXPECT_EQ(ChipFlowLayout::pack({}, 100, 8).size, QSize(0, 0));
}

TEST_F(MakerWindowTest, EmptyRequestKeepsMakeDisabledAtTheEditorsLeastHeight) {
    auto* editor = view().requestEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->height(), MakerRequestEditor::minimumHeight);
    EXPECT_EQ(editor->editor()->placeholderText().toStdString(), L10n::t("extensions.make.placeholder"));
    EXPECT_EQ(editor->editor()->accessibleName().toStdString(), L10n::t("extensions.make.placeholder"));
    EXPECT_FALSE(view().makeButton()->isEnabled());
    // Nothing settles between the change and the check, so the button has to follow the model at
    // once, without waiting for an event.
    model->form.request.set("Reverse the words");
    EXPECT_TRUE(view().makeButton()->isEnabled());
}

TEST_F(MakerWindowTest, ScrollIndicatorsAppearPast240CharactersAndTheEditorStopsGrowing) {
    auto* editor = view().requestEditor();
    model->form.request.set(std::string(240, 'a'));
    EXPECT_EQ(editor->editor()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(editor->editor()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The 241st character is the first to bring the indicator in; 240 is still quiet.
    model->form.request.set(std::string(241, 'a'));
    EXPECT_EQ(editor->editor()->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    // 240 characters that are each one grapheme of several bytes stay quiet too.
    std::string accents;
    // An "e" and a combining accent make three bytes and two code points, so the text has 720
    // bytes and 480 code points. Counting either instead of graphemes would pass the limit of 240.
    for (int i = 0; i < 240; ++i)
        accents += "e\xcc\x81";
    model->form.request.set(accents);
    EXPECT_EQ(editor->editor()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    std::string lines;
    // Forty times five characters is 200, under the 240 limit, so it is the number of lines alone
    // that drives the height to its maximum.
    for (int i = 0; i < 40; ++i)
        lines += "line\n";
    model->form.request.set(lines);
    EXPECT_EQ(editor->height(), MakerRequestEditor::maximumHeight);
    model->form.request.set("one\ntwo\nthree");
    // Subtracting one lets the least height itself pass: three lines may fit in it, but they must
    // not reach the maximum.
    EXPECT_GT(editor->height(), MakerRequestEditor::minimumHeight - 1);
    EXPECT_LT(editor->height(), MakerRequestEditor::maximumHeight);
}

TEST_F(MakerWindowTest, ChipReplacesTheRequest) {
    // Text is already there, so a chip that appended or inserted would fail the comparisons below.
    model->form.request.set("something else");
    auto* chip = buttonTitled(view().phaseContent(), L10n::t("extensions.make.example.days"));
    ASSERT_NE(chip, nullptr);
    chip->click();
    EXPECT_EQ(model->form.request.get(), L10n::t("extensions.make.example.days"));
    // The editor is checked beside the model because the click changes the model and the text must
    // come back to the field.
    EXPECT_EQ(view().requestEditor()->editor()->toPlainText().toStdString(),
              L10n::t("extensions.make.example.days"));
}

TEST_F(MakerWindowTest, FooterFollowsTheSignIn) {
    // A request is present throughout, so the sign-in state alone decides whether the button is
    // enabled.
    model->form.request.set("Reverse the words");
    struct Case {
        ChatGPTLoginState state;
        const char* footer;
        bool makes;
    };
    // Expired and signed out share one footer. The signed-in case comes last, which also shows
    // that the button recovers after having been disabled.
    const Case cases[] = {
        {ChatGPTLoginState::expired(), "settings.sense.chatgptUnavailable", false},
        {ChatGPTLoginState::signedOut(), "settings.sense.chatgptUnavailable", false},
        {ChatGPTLoginState::signedIn("a@b.c"), "extensions.make.footnote", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.footer);
        model->loginState.set(c.state);
        EXPECT_EQ(view().footerNote()->text().toStdString(), L10n::t(c.footer));
        EXPECT_EQ(view().makeButton()->isEnabled(), c.makes);
    }
}

TEST_F(MakerWindowTest, ModifyWithoutEditablesShowsItsNoteAndNoChips) {
    model->setMode(ExtensionMakerModel::Mode::modify);
    settle();
    EXPECT_TRUE(showsText(view().phaseContent(), L10n::t("extensions.make.noEditable")));
    // The missing example chip means something only because the same lookup finds chips in the
    // creating mode.
    EXPECT_EQ(buttonTitled(view().phaseContent(), L10n::t("extensions.make.example.upper")), nullptr);
    EXPECT_EQ(view().requestEditor()->editor()->placeholderText().toStdString(),
              L10n::t("extensions.make.modifyPlaceholder"));
}

TEST_F(MakerWindowTest, ClosingWhileWorkingCancelsAndOtherwiseKeepsTheState) {
    model->form.request.set("Reverse the words");
    model->phase.set(Phase::working);
    settle();
    // Closing a window whose work is running puts the phase back to input at once; the check
    // follows without any event being processed.
    window->window().close();
    EXPECT_EQ(model->phase.get(), Phase::input);
    EXPECT_FALSE(window->isVisible());

    window->bringForward();
    showResult();
    // A finished result survives closing, so opening the same window again must still offer to
    // install it.
    window->window().close();
    EXPECT_EQ(model->phase.get(), Phase::result);
    window->bringForward();
    settle();
    EXPECT_NE(buttonTitled(view().phaseContent(), L10n::t("common.install")), nullptr);
}

TEST_F(MakerWindowTest, ResultOffersInstallUntilInstalledAndTitlesASavedCopy) {
    showResult();
    EXPECT_EQ(shown<QCheckBox>(view().phaseContent()).size(), 1U);
    EXPECT_TRUE(showsText(view().phaseContent(), L10n::t("extensions.make.trialNone")));

    model->form.mode.set(ExtensionMakerModel::Mode::modify);
    EditableExtension editable;
    editable.identifier = "made.one";
    editable.name = "One";
    editable.savesAsCopy = true;
    // The button's title comes from the extension being edited, so editingID has to name an entry
    // of this list. Its savesAsCopy turns the title into the one for saving a copy.
    model->form.editables.set({editable});
    model->form.editingID.set("made.one");
    // Going through input and back makes the phase really change, so the result face is entered
    // afresh with the new form.
    model->phase.set(Phase::input);
    model->phase.set(Phase::result);
    settle();
    EXPECT_NE(buttonTitled(view().phaseContent(), L10n::t("extensions.make.saveCopy")), nullptr);

    // Once installed, the face drops both the checkbox and the button and shows a confirmation
    // with a check mark instead.
    model->made.installed.set(true);
    settle();
    EXPECT_TRUE(shown<QCheckBox>(view().phaseContent()).empty());
    EXPECT_EQ(buttonTitled(view().phaseContent(), L10n::t("extensions.make.saveCopy")), nullptr);
    EXPECT_TRUE(showsText(view().phaseContent(), "\u2714 " + L10n::t("extensions.make.saved")));
}

TEST_F(MakerWindowTest, ThemeOfTheBackground) {
    struct Case {
        BarAppearance::Theme theme;
        bool desktopDark;
        BarAppearance::Theme drawn;
        bool windowDark;
    };
    // Automatic follows the desktop: midnight when it is dark, glass when it is light. A named
    // theme ignores the desktop, so chrome stays light on a dark one and midnight stays dark on a
    // light one.
    const Case cases[] = {
        {BarAppearance::Theme::automatic, true, BarAppearance::Theme::midnight, true},
        {BarAppearance::Theme::automatic, false, BarAppearance::Theme::glass, false},
        {BarAppearance::Theme::chrome, true, BarAppearance::Theme::chrome, false},
        {BarAppearance::Theme::midnight, false, BarAppearance::Theme::midnight, true},
    };
    // The change mode, whose picker drops a list down.
    model->form.mode.set(ExtensionMakerModel::Mode::modify);
    // Two entries give the picker a list to drop down.
    EditableExtension one;
    one.identifier = "made.one";
    one.name = "One";
    EditableExtension two;
    two.identifier = "made.two";
    two.name = "Two";
    model->form.editables.set({one, two});
    settle();
    for (const auto& c : cases) {
        desktop.dark = c.desktopDark;
        window->applyTheme(c.theme, false);
        EXPECT_EQ(view().effectiveTheme(), c.drawn);
        EXPECT_EQ(window->window().isDark(), c.windowDark);
        EXPECT_FALSE(model->colorTiles.get());
        // The note under the title is inked for the scheme the window has now, not the one it was
        // made in.
        QLabel* note = nullptr;
        // The loop has no break and so keeps the last match, as earlier copies may still await
        // deletion.
        for (auto* label : window->window().findChildren<QLabel*>())
            if (label->text() == QString::fromStdString(L10n::t("extensions.make.rowNote"))) note = label;
        ASSERT_NE(note, nullptr);
        const int ink = note->palette().color(QPalette::WindowText).lightness();
        const int body = window->window().palette().color(QPalette::Window).lightness();
        // Lightness runs from 0 to 255. On a ground of 40 the ink must be above 190, and on one of
        // 240 below 90, so ink left over from the other scheme fails.
        EXPECT_GT(std::abs(ink - body), 150) << "theme " << static_cast<int>(c.theme);
        // Menus and the picker's list are windows of their own, drawn in the window's scheme too.
        QMenu menu;
        // The menu is never shown, so it has to be polished by hand before its palette can be
        // read. It has no parent and cannot inherit the window's palette through one.
        menu.ensurePolished();
        EXPECT_LT(std::abs(menu.palette().color(QPalette::Window).lightness() - body), 40)
            << "theme " << static_cast<int>(c.theme);
        // The last one made: a refresh leaves the earlier ones to be deleted later.
        QComboBox* picker = nullptr;
        for (auto* combo : window->window().findChildren<QComboBox*>())
            if (combo->accessibleName() == QString::fromStdString(L10n::t("extensions.make.pick")))
                picker = combo;
        ASSERT_NE(picker, nullptr);
        // The list may differ a little in shade from the window, but a light list under a dark
        // window would be much further away than 40.
        EXPECT_LT(std::abs(testing::droppedListGround(*picker) - body), 40)
            << "theme " << static_cast<int>(c.theme);
    }
}

// The text fields of the input face and of the result (its code) are inked for the window's
// scheme, in either scheme and after a change between them: nothing gives them the application's
// palette, which stays light.
TEST_F(MakerWindowTest, TextFieldsAreInkedForTheScheme) {
    // The input face comes first because showResult leaves the model in the result phase for the
    // rest of the test.
    for (const bool result : {false, true}) {
        if (result) {
            showResult();
            model->made.showCode.set(true);
            settle();
        }
        // Dark, light and dark again covers a change in both directions, not just the scheme the
        // fields were made in.
        for (const bool dark : {true, false, true}) {
            desktop.dark = dark;
            window->applyTheme(BarAppearance::Theme::automatic, false);
            settle();
            const int body = window->window().palette().color(QPalette::Window).lightness();
            const auto fields = shown<QPlainTextEdit>(&window->window());
            // With no field found the loop below would check nothing and still pass.
            ASSERT_FALSE(fields.empty());
            for (auto* field : fields) {
                for (const auto role : {QPalette::Text, QPalette::PlaceholderText})
                    EXPECT_GT(std::abs(field->palette().color(role).lightness() - body), 150)
                        << "result " << result << ", dark " << dark << ", role " << role;
            }
        }
    }
}

TEST_F(MakerWindowTest, ResultFaceDrawsAndTabReachesNamedControls) {
    showResult();
    model->made.showCode.set(true);
    // The error line contains markup on purpose; the label must hold it unchanged, neither
    // stripped nor escaped.
    model->trial.lines.set({{TrialLine::Kind::result, "VELMO"}, {TrialLine::Kind::error, "<b>not bold</b>"}});
    settle();
    // Grabbing makes Qt lay out and paint the window, so the whole face is drawn here although
    // nothing appears on a screen.
    QImage image = window->window().grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 480);
    EXPECT_TRUE(showsText(view().phaseContent(), "<b>not bold</b>"));

    std::vector<QWidget*> all;
    collect(&window->window(), all);
    for (auto* widget : all) {
        // Looks just at the widgets a user can reach with Tab now. Each of these needs an
        // accessible name, and the class name in the message tells which one lacks it.
        if (!widget->isVisible() || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus)) continue;
        const auto name = QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
        EXPECT_FALSE(name.isEmpty()) << typeid(*widget).name();
    }
}

TEST_F(MakerWindowTest, APressOnTheBackgroundMovesTheWindowAndOneOnAControlDoesNot) {
    ExtensionMakerWindow& maker = window->window();
    int moves = 0;
    // Replaces the real move with a counter, so the test sees a drag begin without a window system
    // taking part.
    maker.beginMove = [&moves] {
        ++moves;
        return true;
    };
    // Sends the events straight to the target, without hit testing. Qt offers a mouse event the
    // target ignores to its parents in turn, and this is how a press on a label can reach the
    // window.
    const auto press = [](QWidget* target, QPointF at) {
        QMouseEvent event(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    };
    // The view's own margin and a plain text pass the press on to the window.
    press(&view(), QPointF(2, 2));
    EXPECT_EQ(moves, 1);
    QLabel* text = nullptr;
    // Comparing the class name picks plain labels and passes over subclasses with a name of their
    // own. The last visible one is used.
    for (QObject* child : view().findChildren<QObject*>())
        if (std::strcmp(child->metaObject()->className(), "QLabel") == 0 &&
            static_cast<QLabel*>(child)->isVisible())
            text = static_cast<QLabel*>(child);
    ASSERT_NE(text, nullptr);
    press(text, QPointF(1, 1));
    EXPECT_EQ(moves, 2);
    // Controls keep theirs.
    model->form.request.set("Reverse the words");
    // The request set just above enables the button, so this is a press on a working control.
    press(view().makeButton(), QRectF(view().makeButton()->rect()).center());
    // A text edit receives its mouse events on the viewport, not on the outer widget.
    press(view().requestEditor()->editor()->viewport(), QPointF(5, 5));
    EXPECT_EQ(moves, 2);
    // A right press is no drag.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(2, 2), view().mapToGlobal(QPointF(2, 2)),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&view(), &right);
    EXPECT_EQ(moves, 2);
}

TEST_F(MakerWindowTest, SettingsRowOpensTheWindow) {
    int opened = 0;
    // The row does not open a window itself; it calls this hook on the model, and one click must
    // call it once.
    model->openWindow = [&opened] { ++opened; };
    ExtensionMakerRow row(*model);
    EXPECT_EQ(row.openButton()->label().title.toStdString(), L10n::t("extensions.make.open"));
    row.openButton()->click();
    EXPECT_EQ(opened, 1);
}

} // namespace
} // namespace velmo

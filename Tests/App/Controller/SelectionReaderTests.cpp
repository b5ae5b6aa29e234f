/*
 * Runs the selection reader against a simulated desktop: an accessibility tree, a front
 * application, a clipboard, a primary selection, a key poster, and a clock and queue that move
 * only when told to. The fixture sets up one application with user text on the clipboard; a test
 * then arranges focus and selections, starts a read and checks the text, the rectangle, the keys
 * posted and what is left on the clipboard. Order matters throughout: change counts are noted
 * before or after a write to say whether it happened during the gesture. Many tests loop over a
 * table of cases on one desktop, so logs, counts and focus carry over from case to case, and the
 * loops note earlier totals or undo what they changed. The derived fixture adds windows, web pages
 * and menus to the same tree.
 */
#include "Platform/Sim/SimAccessibility.h"
#include "Platform/Sim/SimFrontApplication.h"
#include "Platform/Sim/SimPrimarySelection.h"
#include "Platform/Sim/SimScreens.h"
#include "Platform/Sim/SimSpellChecker.h"
#include "Support/SimDesktop.h"
#include "VelmoLogic/Controller/SelectionReader.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

using namespace std::chrono_literals;
using Platform::AccessibleElement;
using Platform::PressOutcome;
using Platform::SimAccessibility;
using Node = SimAccessibility::Node;
using Role = Platform::AccessibleRole;

// The front application, the accessibility tree's application and the owner of the primary
// selection are matched by this one id. A primary selection made under another id, such as 77,
// belongs to somebody else.
constexpr std::int32_t editorProcess = 42;
constexpr double screenHeight = 800;
// Inside the focused field's frame: an empty field there is asked for a copy, not a web page.
constexpr Point inField{50, 20};

// An item is a list of pairs of type and data; this one holds plain text alone, without any marker
// type that would hide it from the reader.
Platform::PasteboardItemData textItem(const std::string& text) {
    return {{Platform::PasteboardType::plainText, text}};
}

// Members are public because the case tables hold lambdas that take a SelectionReaderTest&. Code
// in a test, which is a derived class, could not reach protected members through a reference to
// the base.
class SelectionReaderTest : public ::testing::Test {
public:
    // The members, the reader among them, are built before this body runs, so the reader exists
    // before there is a screen, a front application or a clipboard text.
    SelectionReaderTest() {
        screens.setScreens({{{0, 0, 1200, screenHeight}, {0, 0, 1200, 780}}});
        // This is the spot behind the expected {299, 299, 2, 2}: a selection without a usable
        // rectangle gets a square of two by two around the pointer, from 300 - 1.
        screens.setMouseLocation({300, 300});
        front.setFront(Platform::RunningApplication{editorProcess, "org.example.Editor", "Editor", false});
        desktop.pasteboard.copyFromElsewhere({textItem("user clipboard")});
        application = ax.add("/app", Node{});
        // Ties the process id to the root node. The window and the menu bar of later tests hang
        // from this node, so a walk starts from the process of the application it is given.
        ax.setApplication(editorProcess, application);
    }

    // A focused text element with the given role, text and selection.
    AccessibleElement focus(Role role, const std::string& text, Platform::TextSpan selection,
                            std::optional<Rect> bounds = std::nullopt) {
        // Both ends of the selection are offsets into the text, the second one exclusive, so {6,
        // 11} of "hello world" is "world" and equal ends are a bare caret.
        Node node;
        node.role = role;
        node.text = text;
        node.selection = selection;
        node.selectionBounds = bounds;
        // Covers x from 10 to 210 and y from 10 to 40. The point inField (50, 20) lies inside,
        // while the often used (500, 100) lies outside, and that decides how an empty field is
        // treated.
        node.frame = Rect{10, 10, 200, 30};
        // The path is the same on every call, and a test that counts how often the focused element
        // was asked looks for "/focus" in the log of reads.
        auto element = ax.add("/focus", node);
        ax.setFocused(element);
        return element;
    }

    // The front application answers a copy key after `delay` with `items`.
    void answerCopyAfter(std::chrono::milliseconds delay, Platform::PasteboardItemData item) {
        // The write comes once the queue has advanced by `delay`, whether or not a key was
        // pressed. A case that expects no key must therefore let this write pass before the next
        // case starts, or it would land in the middle of that one.
        desktop.queue.asyncAfter(delay, [this, item] { desktop.pasteboard.copyFromElsewhere({item}); });
    }

    // For tests where size is not the subject. A selection that is too large also comes back
    // without a selection, so the check here keeps it from passing as "nothing selected".
    std::optional<Selection> read(std::optional<Point> point = std::nullopt,
                                  std::optional<std::int64_t> countAtDown = std::nullopt,
                                  std::optional<std::int64_t> primaryAtDown = std::nullopt) {
        auto result = readWhole(point, countAtDown, primaryAtDown);
        EXPECT_FALSE(result.tooLarge);
        return result.selection;
    }
    // Starts the read with the application in front at this moment and drives the queue until the
    // callback has run. A read that ends inside the call moves the time not at all, so work
    // scheduled earlier is then still waiting.
    SelectionRead readWhole(std::optional<Point> point = std::nullopt,
                            std::optional<std::int64_t> countAtDown = std::nullopt,
                            std::optional<std::int64_t> primaryAtDown = std::nullopt) {
        std::optional<SelectionRead> result;
        reader->read(point, countAtDown, primaryAtDown, front.frontApplication(),
                     [&](SelectionRead read) { result = std::move(read); });
        // At most 400 steps of 10 ms, 4 s of simulated time. Stopping at the first step with a
        // result lets callers check the state as it is when the answer arrives, and not after
        // later clean-up.
        for (int step = 0; !result && step < 400; ++step)
            desktop.queue.advance(10ms);
        // An ASSERT needs a function that returns void, so this one only records the failure and
        // the next line hands back an empty read.
        EXPECT_TRUE(result.has_value()) << "the read never ended";
        return result ? std::move(*result) : SelectionRead();
    }

    // Counts key strokes, not steps: a chord also posts its modifier and the releases, which are
    // left out. The log is never cleared here, so a loop compares with a count taken before its
    // read.
    int keyPresses(std::uint16_t keyCode) const {
        int count = 0;
        for (const auto& posted : desktop.poster.posted()) {
            if (posted.step.keyCode == keyCode && posted.step.isDown && !posted.step.isModifier) ++count;
        }
        return count;
    }

    // Looks at the first item only and gives nothing when the clipboard is empty or that item has
    // no plain text.
    std::optional<std::string> clipboardText() {
        auto items = desktop.pasteboard.items();
        // The two branches together yield a temporary, which the loop keeps alive until it ends;
        // `data` is copied into the returned optional before that.
        for (const auto& [type, data] : items.empty() ? Platform::PasteboardItemData{} : items.front()) {
            if (type == Platform::PasteboardType::plainText) return data;
        }
        return std::nullopt;
    }

    // Must stay ahead of the references and the reader below: members are initialised in the order
    // of their declaration, and those take parts of this one.
    SimDesktop desktop;
    // The reader and its key sender see one tree and one front application.
    SimAccessibility& ax = desktop.accessibility;
    Platform::SimFrontApplication& front = desktop.front;
    // Has a change count of its own, apart from the clipboard's, which is why a read takes two
    // counts from the moment of the press.
    Platform::SimPrimarySelection primary;
    Platform::SimScreens screens;
    Platform::SimSpellChecker speller;
    AccessibleElement application;
    // Declared last, so it is built when all it is given exists, and the fixture lets go of it
    // first. The string is the program's own id: with an application of that id in front the
    // reader reads nothing.
    std::shared_ptr<SelectionReader> reader =
        SelectionReader::make({ax, front, desktop.pasteboard, primary, screens, speller, desktop.sender,
                               desktop.queue, desktop.clock, std::string("org.velmo.Velmo")});
};

// The gesture point is outside the field, which makes no difference here: text that the focused
// element gives as selected is read directly.
TEST_F(SelectionReaderTest, ReadsTheFocusedSelectionWithItsRectangle) {
    // Bounds count when they have a width, even with no height: 50 by 0 stands, 0 by 0 does not,
    // and 12000 wide on a screen of 1200 does not either. The substitute square sits around the
    // pointer at (300, 300), not around the gesture point (500, 100).
    const struct {
        const char* name;
        std::optional<Rect> bounds;
        bool noScreens;
        Rect expected;
    } cases[] = {
        {"the bounds are the rectangle", Rect{100, 100, 50, 20}, false, {100, 100, 50, 20}},
        {"a line of no height still counts", Rect{100, 100, 50, 0}, false, {100, 100, 50, 0}},
        {"no area: the mouse square", Rect{100, 100, 0, 0}, false, {299, 299, 2, 2}},
        {"absurdly wide: the mouse square", Rect{100, 100, 12000, 20}, false, {299, 299, 2, 2}},
        {"no bounds: the mouse square", std::nullopt, false, {299, 299, 2, 2}},
        {"without screens the bounds still hold", Rect{100, 100, 50, 20}, true, {100, 100, 50, 20}},
    };
    for (const auto& c : cases) {
        // With no screen at all there is nothing to measure the bounds against, and they are then
        // taken as they are.
        screens.setScreens(c.noScreens ? std::vector<ScreenGeometry>{}
                                       : std::vector<ScreenGeometry>{{{0, 0, 1200, screenHeight}, {}}});
        auto field = focus(Role::entry, "hello world", {6, 11}, c.bounds);
        ax.node(field).valueSettable = true;
        auto selection = read(Point{500, 100});
        ASSERT_TRUE(selection) << c.name;
        EXPECT_EQ(selection->rect, c.expected) << c.name;
        EXPECT_EQ(selection->context.text, "world") << c.name;
        EXPECT_TRUE(selection->context.isEditable) << c.name;
        EXPECT_EQ(selection->context.appBundleID, "org.example.Editor");
        EXPECT_EQ(selection->context.appName, "Editor");
        // Comes from the user's text that the constructor put on the clipboard, not from the
        // selection.
        EXPECT_TRUE(selection->context.pasteboardHasText);
    }
    // Checked once after the loop, as the log spans all cases: none of them needed the copy key.
    EXPECT_EQ(keyPresses(KeySender::keyC), 0);
}

// The road looks at the front application once per selection and hands it over: the reader reads
// that application even when a look now would find none (the focus moving) or another.
TEST_F(SelectionReaderTest, ReadsTheApplicationItIsHandedWithoutAskingAgain) {
    // The selection belongs to the focused element and stays readable throughout; only the
    // application in front changes below.
    focus(Role::entry, "hello world", {6, 11});
    const Platform::RunningApplication editor{editorProcess, "org.example.Editor", "Editor", false};
    for (const auto& now :
         {std::optional<Platform::RunningApplication>(),
          std::optional<Platform::RunningApplication>({7, "org.velmo.Velmo", "Velmo", false})}) {
        // Set before the read, while `editor` is what the read is given. A reader that looked for
        // itself would find no application in the first round and its own program in the second,
        // and would read nothing.
        front.setFront(now);
        std::optional<SelectionRead> result;
        reader->read(Point{500, 100}, std::nullopt, std::nullopt, editor,
                     [&](SelectionRead read) { result = std::move(read); });
        // The queue is not advanced, so the callback has to run before read returns when the
        // selection can be read straight from the tree.
        ASSERT_TRUE(result && result->selection) << (now ? "another application in front" : "none in front");
        EXPECT_EQ(result->selection->context.text, "world");
        EXPECT_EQ(result->selection->context.appBundleID, "org.example.Editor");
    }
}

// Each case has its own reason to end empty, and none may fall back on the copy key. That would
// put a password at risk, or send a key to a button, a terminal or the program itself.
TEST_F(SelectionReaderTest, ReadsNothingWithoutPressingAKey) {
    const struct {
        const char* name;
        std::function<void(SelectionReaderTest&)> arrange;
    } cases[] = {
        {"a password field",
         [](SelectionReaderTest& t) {
             t.focus(Role::passwordText, "secret", {0, 6});
         }},
        {"the program itself in front",
         [](SelectionReaderTest& t) {
             t.focus(Role::entry, "mine", {0, 4});
             t.front.setFront(Platform::RunningApplication{7, "org.velmo.Velmo", "Velmo", false});
         }},
        {"no front application", [](SelectionReaderTest& t) { t.front.setFront(std::nullopt); }},
        {"blank selected text",
         [](SelectionReaderTest& t) {
             // All four characters are selected, but they are only white space, which counts as no
             // selection.
             t.focus(Role::text, " \n\t ", {0, 4});
         }},
        {"a button without selection",
         [](SelectionReaderTest& t) {
             t.focus(Role::button, "", {0, 0});
         }},
        {"a terminal without selection",
         [](SelectionReaderTest& t) {
             t.focus(Role::terminal, "", {0, 0});
         }},
        {"focus unknown", [](SelectionReaderTest& t) { t.ax.setFocused(std::nullopt); }},
        {"empty field in the file manager",
         [](SelectionReaderTest& t) {
             // A caret in an empty field is otherwise a reason to look further for a selection.
             // The last member of the application, true here, marks the file manager, where a copy
             // would take files and not text.
             t.focus(Role::entry, "", {0, 0});
             t.front.setFront(
                 Platform::RunningApplication{editorProcess, "org.example.Files", "Files", true});
         }},
    };
    // The focus is not reset between cases. In the case without a front application the entry
    // "mine" is still focused with its text selected, so only the missing application stops the
    // read.
    for (const auto& c : cases) {
        SelectionReaderTest& self = *this;
        c.arrange(self);
        // The count is taken right at the call, so the clipboard counts as unchanged during the
        // gesture and cannot supply a text.
        EXPECT_FALSE(read(Point{500, 100}, desktop.pasteboard.changeCount())) << c.name;
        EXPECT_EQ(keyPresses(KeySender::keyC), 0) << c.name;
        // Two cases change only the front application and others only the focus; without this, one
        // case's application would be the reason the next one reads nothing.
        front.setFront(Platform::RunningApplication{editorProcess, "org.example.Editor", "Editor", false});
    }
}

// A terminal hands Control+C to the program running in it: known by its window's names, it gets no
// copy key even where its focused element would otherwise be copied from, and its selection is
// never editable.
TEST_F(SelectionReaderTest, ATerminalGetsNoCopyKeyAndNoEditableSelection) {
    front.setFront(Platform::RunningApplication{editorProcess, "xterm", "XTerm", false});
    // The same empty text element and inner point that lead to a copy key in an ordinary
    // application, so only the name of the terminal can hold the key back.
    focus(Role::text, "", {0, 0});
    answerCopyAfter(60ms, textItem("via the key"));
    EXPECT_FALSE(read(inField, desktop.pasteboard.changeCount()));
    EXPECT_EQ(keyPresses(KeySender::keyC), 0);

    // The outer optional tells whether the callback ran, the inner one what it gave. A refused
    // copy must run its callback with nothing; a callback that never ran would leave its caller
    // waiting.
    std::optional<std::optional<std::string>> copied, cut;
    reader->copySelection(false, [&](std::optional<std::string> text) { copied = std::move(text); });
    reader->cutSelection(false, [&](std::optional<std::string> text) { cut = std::move(text); });
    // Long enough for the answer scheduled above to have reached the clipboard, so a copy that was
    // refused but still watched the clipboard would show up with that text.
    desktop.queue.advance(1s);
    ASSERT_TRUE(copied && cut) << "a refused key must still end the copy";
    EXPECT_FALSE(copied->has_value());
    EXPECT_FALSE(cut->has_value());
    // Stricter than counting the C key: the cut must not have posted anything either, not even a
    // modifier.
    EXPECT_TRUE(desktop.poster.posted().empty());

    for (Role role : {Role::text, Role::terminal}) {
        // The two ways to know a terminal, one per round: an ordinary text role under a terminal's
        // name, then the terminal role under a name that says nothing.
        const std::string name = role == Role::text ? "URxvt" : "Shell";
        front.setFront(Platform::RunningApplication{editorProcess, "org.example.Shell", name, false});
        // A settable value makes the selection editable in an ordinary field, as the first test
        // shows; in a terminal it must not.
        ax.node(focus(role, "ls -l", {0, 5})).valueSettable = true;
        auto selection = read(inField);
        ASSERT_TRUE(selection) << name;
        EXPECT_EQ(selection->context.text, "ls -l") << name;
        EXPECT_FALSE(selection->context.isEditable) << name;
    }
}

TEST_F(SelectionReaderTest, TakesWhatTheApplicationCopiedDuringTheGesture) {
    focus(Role::text, "", {0, 0});
    // Noted before the application writes. The count then differs at the read, and that difference
    // is what tells the reader the text was copied during the gesture.
    auto atDown = desktop.pasteboard.changeCount();
    desktop.pasteboard.copyFromElsewhere({textItem("copied by the app")});
    auto selection = read(inField, atDown);
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->context.text, "copied by the app");
    EXPECT_EQ(keyPresses(KeySender::keyC), 0);

    // Not while the program's own pasteboard operation is in flight, nor for a hidden clipboard:
    // then the copy key is asked instead, and its answer comes back.
    const struct {
        const char* name;
        Platform::PasteboardItemData written;
        // How many operations to begin before the read; the same number is ended after it.
        int ownOperations;
    } refused[] = {
        {"own operation in flight", textItem("own paste"), 1},
        {"concealed content",
         {{Platform::PasteboardType::plainText, "pa55word"}, {"org.nspasteboard.ConcealedType", ""}},
         0},
    };
    for (const auto& c : refused) {
        int copiesBefore = keyPresses(KeySender::keyC);
        // Noted before the write again, so each case looks just like the accepted copy above
        // except for its own reason to be refused.
        atDown = desktop.pasteboard.changeCount();
        desktop.pasteboard.copyFromElsewhere({c.written});
        for (int i = 0; i < c.ownOperations; ++i)
            desktop.sender.beginPasteboardOperation();
        answerCopyAfter(60ms, textItem("via the key"));
        auto result = read(inField, atDown);
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->context.text, "via the key") << c.name;
        // Exactly one more stroke: the refused clipboard costs one copy key, not a retry.
        EXPECT_EQ(keyPresses(KeySender::keyC), copiesBefore + 1) << c.name;
        // An operation left open would make the next case pass for this case's reason instead of
        // its own.
        for (int i = 0; i < c.ownOperations; ++i)
            desktop.sender.endPasteboardOperation(true);
    }
}

// The primary selection is taken only when the front application owns it and it changed after the
// press. It is tried before the copy key, whether there is no focused element at all or one with
// nothing selected.
TEST_F(SelectionReaderTest, TakesThePrimarySelectionOfTheFrontApplication) {
    const struct {
        const char* name;
        bool accessible;
        std::int32_t owner;
        bool changed;
        std::optional<std::string> expected;
    } cases[] = {
        {"accessibility off", false, editorProcess, true, "from primary"},
        {"field without selection", true, editorProcess, true, "from primary"},
        {"another process owns it", false, 77, true, std::nullopt},
        {"no new owner since the press", false, editorProcess, false, std::nullopt},
    };
    for (const auto& c : cases) {
        if (c.accessible)
            focus(Role::text, "", {0, 0});
        else
            ax.setFocused(std::nullopt);
        // Noted before the selection is made, which puts that selection inside the gesture.
        auto atDown = primary.changeCount();
        if (c.changed)
            primary.select(c.owner, "from primary");
        else
            atDown = primary.changeCount();
        // A trap, not a help: were the key pressed or the clipboard watched, this text would come
        // back in place of the expected one.
        answerCopyAfter(60ms, textItem("via the key"));
        int copiesBefore = keyPresses(KeySender::keyC);
        // The clipboard's count is current and so rules the clipboard out; what is left to the
        // reader is the count of the primary selection.
        auto selection = read(inField, desktop.pasteboard.changeCount(), atDown);
        if (!c.accessible) {
            EXPECT_EQ(selection ? std::optional(selection->context.text) : std::nullopt, c.expected)
                << c.name;
            EXPECT_EQ(keyPresses(KeySender::keyC), copiesBefore) << c.name;
        } else {
            ASSERT_TRUE(selection) << c.name;
            EXPECT_EQ(selection->context.text, *c.expected) << c.name;
            EXPECT_EQ(keyPresses(KeySender::keyC), copiesBefore) << c.name;
            // The primary selection comes without bounds, so the rectangle is the small square,
            // two wide.
            EXPECT_FALSE(selection->rect.width > 2) << c.name;
        }
        // Lets the answer scheduled for 60 ms arrive now, between the cases.
        desktop.queue.advance(200ms);
    }
}

// An application that leaves the snapshot of its focused element unanswered is asked nothing more
// and gets no key: the primary selection it holds stands in, after a gesture only when it took it
// during the gesture.
TEST_F(SelectionReaderTest, AnApplicationTooSlowToAnswerGivesItsPrimarySelection) {
    const struct {
        const char* name;
        bool gesture;
        bool selectedSincePress;
        std::optional<std::string> expected;
    } cases[] = {
        {"the hot key", false, false, "from primary"},
        {"a gesture that selected", true, true, "from primary"},
        {"a gesture that selected nothing", true, false, std::nullopt},
    };
    for (const auto& c : cases) {
        // The tree holds a selected "hello" that is never delivered. Reading "from primary"
        // therefore shows that the text came from the primary selection and not from the element.
        ax.node(focus(Role::entry, "hello", {0, 5})).silent = true;
        auto atDown = primary.changeCount();
        primary.select(editorProcess, "from primary");
        // Taking the count after the selection puts it before the press. A gesture must then not
        // adopt it, while the hot key, which passes no counts at all, still may.
        if (!c.selectedSincePress) atDown = primary.changeCount();
        answerCopyAfter(60ms, textItem("via the key"));
        const int copiesBefore = keyPresses(KeySender::keyC);
        // The log of reads keeps growing over the cases, so only the part after this length
        // belongs to the read below.
        const auto readsBefore = ax.readPaths().size();
        auto selection = c.gesture ? read(inField, desktop.pasteboard.changeCount(), atDown) : read();
        EXPECT_EQ(selection ? std::optional(selection->context.text) : std::nullopt, c.expected) << c.name;
        EXPECT_EQ(keyPresses(KeySender::keyC), copiesBefore) << c.name;
        const std::vector<std::string> asked(
            ax.readPaths().begin() + static_cast<std::ptrdiff_t>(readsBefore), ax.readPaths().end());
        // One question and no second try: each further one could cost the user another wait for an
        // application that is not answering.
        EXPECT_EQ(std::count(asked.begin(), asked.end(), "/focus"), 1) << c.name;
        desktop.queue.advance(200ms);
    }
}

TEST_F(SelectionReaderTest, SelectionsPastTheLimitAreToldAsTooLargeWithoutACopy) {
    const auto limit = SelectionReader::largestText;
    // Parentheses are needed for a string of that many letters; braces would make a list of
    // characters. The two differ by one character, so they pin the limit down as the last size
    // that is still read.
    const std::string atLimit(limit, 'a'), pastLimit(limit + 1, 'a');
    const struct {
        const char* name;
        std::function<void()> select;
        std::optional<std::size_t> readSize; // nothing: too large
    } cases[] = {
        {"owner sends more than a read takes",
         [&] { primary.select(editorProcess, Platform::SelectionTextFailure::tooLarge); }, std::nullopt},
        {"primary text past the limit", [&] { primary.select(editorProcess, pastLimit); }, std::nullopt},
        {"primary text at the limit", [&] { primary.select(editorProcess, atLimit); }, limit},
        {"accessible text past the limit",
         [&] {
             // The whole text is selected, as what counts is the length of the selected part. The
             // span holds 32-bit offsets, hence the cast.
             focus(Role::text, pastLimit, {0, static_cast<std::int32_t>(pastLimit.size())});
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        // Without a focus the first three cases depend on the primary selection. The last one sets
        // its own focus and leaves the primary selection unchanged since `atDown`.
        ax.setFocused(std::nullopt);
        auto atDown = primary.changeCount();
        c.select();
        answerCopyAfter(60ms, textItem("via the key"));
        int copiesBefore = keyPresses(KeySender::keyC);
        // Not read(), which fails on a selection that is too large.
        auto result = readWhole(inField, desktop.pasteboard.changeCount(), atDown);
        // Too large and read exclude each other: where no size is expected the flag must be set
        // and the selection absent, and at the limit it is the other way round.
        EXPECT_EQ(result.tooLarge, !c.readSize) << c.name;
        EXPECT_EQ(result.selection ? std::optional(result.selection->context.text.size()) : std::nullopt,
                  c.readSize)
            << c.name;
        // The copy key would fetch the same oversized text by another way, so being too large has
        // to end the read.
        EXPECT_EQ(keyPresses(KeySender::keyC), copiesBefore) << c.name;
        desktop.queue.advance(200ms);
    }
}

TEST_F(SelectionReaderTest, ProvokedCopyReadsAndRestoresTheClipboard) {
    // The element has a caret and bounds but no selected text. The text below comes from the
    // clipboard, while the rectangle and whether it can be edited still come from the element.
    auto field = focus(Role::text, "", {0, 0}, Rect{20, 40, 100, 16});
    ax.node(field).valueSettable = true;
    answerCopyAfter(60ms, textItem("provoked"));
    int endedCalls = 0;
    // Tells how the reader's own clipboard operation ended; here it has to end once, with the
    // user's content put back.
    desktop.sender.setOnPasteboardOperationEnded([&](bool restored) {
        ++endedCalls;
        EXPECT_TRUE(restored);
    });
    auto selection = read(inField, desktop.pasteboard.changeCount());
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->context.text, "provoked");
    EXPECT_TRUE(selection->context.isEditable);
    EXPECT_EQ(selection->rect, (Rect{20, 40, 100, 16}));
    EXPECT_EQ(keyPresses(KeySender::keyC), 1);
    // readWhole stops at the step that brings the result, so the user's text is back by the time
    // the caller hears of the selection, not some time later.
    EXPECT_EQ(clipboardText(), "user clipboard");
    // Describes the clipboard the user sees, and not the copied text that passed through it.
    EXPECT_TRUE(selection->context.pasteboardHasText);
    EXPECT_EQ(desktop.sender.pasteboardOperationsInFlight(), 0);
    EXPECT_EQ(endedCalls, 1);
    EXPECT_FALSE(reader->copyInFlight());
}

TEST_F(SelectionReaderTest, ProvokedCopyOfHiddenContentGivesNothing) {
    focus(Role::text, "", {0, 0});
    // The second type beside the plain text marks the content as hidden. The text must then not
    // come out as a selection, though it is readable, and the user's clipboard must be as before.
    answerCopyAfter(40ms,
                    {{Platform::PasteboardType::plainText, "pa55word"}, {"com.agilebits.onepassword", "1"}});
    EXPECT_FALSE(read(Point{500, 100}));
    EXPECT_EQ(clipboardText(), "user clipboard");
}

TEST_F(SelectionReaderTest, CopyWithoutAnswerEndsAfterItsChecksAndWatchesForALateOne) {
    const struct {
        const char* name;
        std::optional<std::int32_t> lateOwner;
        const char* expectedClipboard;
    } cases[] = {
        {"late answer of the application is undone", editorProcess, "user clipboard"},
        {"another program's copy stays", 99, "someone else's copy"},
        {"no late answer", std::nullopt, "user clipboard"},
    };
    for (const auto& c : cases) {
        focus(Role::text, "", {0, 0});
        std::optional<std::optional<std::string>> result;
        // The first argument asks for the clipboard to be restored afterwards, which is why a
        // snapshot is held. No answer is scheduled, so the key press leads to nothing.
        reader->copySelection(true, [&](std::optional<std::string> text) { result = text; });
        // The copy gives up at 500 ms: at 480 ms it is still waiting and 20 ms later it has ended
        // with nothing.
        desktop.queue.advance(480ms);
        EXPECT_FALSE(result) << c.name;
        desktop.queue.advance(20ms);
        ASSERT_TRUE(result) << c.name;
        EXPECT_FALSE(*result) << c.name;
        EXPECT_EQ(clipboardText(), "user clipboard") << c.name;
        // The snapshot is still held for a late answer.
        EXPECT_EQ(desktop.sender.pasteboardOperationsInFlight(), 1) << c.name;
        // The caller has its answer, yet the copy still counts as in flight. Ending the operation
        // here would leave nothing to undo a late write with.
        EXPECT_TRUE(reader->copyInFlight()) << c.name;
        if (c.lateOwner) {
            // The owner is what tells the two late writes apart: the application that got the key
            // is answering it, while a write by process 99 is a copy the user wants to keep.
            desktop.pasteboard.setOwner(*c.lateOwner);
            desktop.pasteboard.copyFromElsewhere(
                {textItem(*c.lateOwner == editorProcess ? "late copy" : "someone else's copy")});
        }
        // Covers the rest of the watch. All three cases must end it, also when no write came or
        // when the write was left alone.
        desktop.queue.advance(2s);
        EXPECT_EQ(clipboardText(), c.expectedClipboard) << c.name;
        EXPECT_EQ(desktop.sender.pasteboardOperationsInFlight(), 0) << c.name;
        EXPECT_FALSE(reader->copyInFlight()) << c.name;
        // Puts the owner and the text back for the next case, which expects to start with the
        // user's clipboard.
        desktop.pasteboard.setOwner(std::nullopt);
        desktop.pasteboard.copyFromElsewhere({textItem("user clipboard")});
    }
}

// Two copies at once would see the same clipboard change and could not tell whose answer it is, so
// the second one waits for the first to end before it presses.
TEST_F(SelectionReaderTest, CopiesPressOneAfterAnother) {
    focus(Role::text, "", {0, 0});
    std::vector<std::string> events;
    answerCopyAfter(100ms, textItem("first"));
    // A "-" in the events would stand for a copy that ended without a text.
    reader->copySelection(
        true, [&](std::optional<std::string> text) { events.push_back("1:" + text.value_or("-")); });
    reader->copySelection(
        false, [&](std::optional<std::string> text) { events.push_back("2:" + text.value_or("-")); });
    // Both copies have been asked for, but one key is out.
    EXPECT_EQ(keyPresses(KeySender::keyC), 1);
    desktop.queue.advance(99ms);
    EXPECT_EQ(keyPresses(KeySender::keyC), 1);
    EXPECT_TRUE(events.empty());
    // The 100th millisecond brings the answer. In that same step the first callback runs and the
    // second key goes out, with no pause between the copies.
    desktop.queue.advance(1ms);
    EXPECT_EQ(events, std::vector<std::string>{"1:first"});
    EXPECT_EQ(keyPresses(KeySender::keyC), 2);
    // Scheduled only now, after the second key, so that the text can only be the answer to that
    // one.
    answerCopyAfter(30ms, textItem("second"));
    desktop.queue.advance(100ms);
    EXPECT_EQ(events, (std::vector<std::string>{"1:first", "2:second"}));
    // Without restore the copied text stays and no own operation was counted.
    EXPECT_EQ(clipboardText(), "second");
    EXPECT_EQ(desktop.sender.pasteboardOperationsInFlight(), 0);
}

TEST_F(SelectionReaderTest, NeverCopiesOrCutsIntoATerminal) {
    focus(Role::terminal, "", {0, 0});
    std::vector<std::optional<std::string>> results;
    reader->copySelection(false, [&](std::optional<std::string> text) { results.push_back(text); });
    reader->cutSelection(false, [&](std::optional<std::string> text) { results.push_back(text); });
    // No time has passed: both callbacks ran inside the calls and in order, each with nothing.
    // Here the role alone, without a terminal's name, is enough to refuse.
    EXPECT_EQ(results, (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt}));
    EXPECT_TRUE(desktop.poster.posted().empty());
}

// --- Web areas and the menu Copy item ---------------------------------------------------------

class WebAreaTest : public SelectionReaderTest {
protected:
    // An empty text field outside the gesture point, inside a window of the front application.
    void arrange(std::optional<Node> webArea) {
        // An empty entry whose frame does not contain (500, 100), the point these tests use. The
        // gesture thus took place elsewhere in the window, and the reader looks there for a web
        // page.
        auto field = focus(Role::entry, "", {0, 0});
        Node windowNode;
        windowNode.role = Role::window;
        auto window = ax.add("/window", windowNode);
        ax.node(application).window = window;
        // Attaching links the field to its window, so a search that climbs from the focus comes to
        // the same window as one that starts from the application.
        ax.attach(window, field);
        if (webArea) {
            auto area = ax.add("/web", *webArea);
            ax.attach(window, area);
        }
    }

    static Node webNode(const std::string& text, Platform::TextSpan selection, std::optional<Rect> bounds) {
        Node node;
        node.role = Role::documentWeb;
        node.text = text;
        node.selection = selection;
        node.selectionBounds = bounds;
        return node;
    }

    // A menu bar whose Edit menu holds Cut, Copy and Paste.
    AccessibleElement editMenuBar(PressOutcome outcome = PressOutcome::pressed) {
        // Builds the levels an application gives: bar, title, menu, items. The File menu comes
        // first without a copy item, then Edit, then View with the same letter under other
        // modifiers.
        auto bar = ax.add("/bar", Node{});
        ax.node(application).menuBar = bar;
        // The name goes into the path only; the nodes carry no title. The Copy item can thus be
        // found by its shortcut alone, as it must be in a translated menu.
        auto addMenu = [&](const std::string& name, std::vector<std::pair<std::string, int>> keys) {
            auto top = ax.add("/bar/" + name, Node{});
            ax.attach(bar, top);
            auto menu = ax.add("/bar/" + name + "/menu", Node{});
            ax.attach(top, menu);
            std::vector<AccessibleElement> items;
            for (const auto& [key, modifiers] : keys) {
                Node item;
                item.shortcut = Platform::MenuShortcut{key, modifiers};
                item.enabled = true;
                item.pressOutcome = outcome;
                auto element = ax.add("/bar/" + name + "/menu/" + key, item);
                ax.attach(menu, element);
                items.push_back(element);
            }
            return items;
        };
        addMenu("File", {{"Q", 0}});
        auto edit = addMenu("Edit", {{"X", 0}, {"C", 0}, {"V", 0}});
        // A C with modifier value 1 instead of 0 is not the copy shortcut, so this item must never
        // be taken for it.
        addMenu("View", {{"C", 1}});
        // The second item of Edit, the one with the plain C, which tests compare with what was
        // found or pressed.
        return edit[1];
    }
};

TEST_F(WebAreaTest, ReadsTheWebPageSelection) {
    // The span {5, 13} starts after "read " and runs to the end, giving "the page". Unlike bounds
    // of focused text, bounds of no height do not count on a page, and the substitute square lies
    // around the gesture point: 500 - 1 and 100 - 1.
    const struct {
        const char* name;
        std::optional<Rect> bounds;
        Rect expected;
    } cases[] = {
        {"with marker bounds", Rect{300, 200, 80, 14}, {300, 200, 80, 14}},
        {"bounds of no height", Rect{300, 200, 80, 0}, {499, 99, 2, 2}},
    };
    for (const auto& c : cases) {
        arrange(webNode("read the page", {5, 13}, c.bounds));
        auto selection = read(Point{500, 100}, desktop.pasteboard.changeCount());
        ASSERT_TRUE(selection) << c.name;
        EXPECT_EQ(selection->context.text, "the page") << c.name;
        EXPECT_FALSE(selection->context.isEditable) << c.name;
        EXPECT_EQ(selection->rect, c.expected) << c.name;
    }
    EXPECT_TRUE(desktop.poster.posted().empty());
}

TEST_F(WebAreaTest, WithoutAWebAreaReadsNothing) {
    arrange(std::nullopt);
    desktop.pasteboard.copyFromElsewhere({textItem("changed during the gesture")});
    // One less than the current count stands for the press before that write. Even so the
    // clipboard is not taken: an empty field away from the gesture point and no page in the window
    // give nothing.
    EXPECT_FALSE(read(Point{500, 100}, desktop.pasteboard.changeCount() - 1));
    EXPECT_TRUE(desktop.poster.posted().empty());
}

TEST_F(WebAreaTest, UnreadablePagePressesTheMenuCopyItem) {
    // Three selected blanks: the page has a selection but no usable text, and that is what sends
    // the reader on to the menu.
    arrange(webNode("   ", {0, 3}, std::nullopt));
    auto copyItem = editMenuBar();
    // Here the answer depends on the press itself. Without a press of the menu item nothing is
    // written, and the read ends empty.
    ax.setOnPress([&](const AccessibleElement&) { answerCopyAfter(30ms, textItem("menu copied")); });
    auto selection = read(Point{500, 100});
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->context.text, "menu copied");
    EXPECT_EQ(selection->rect, (Rect{499, 99, 2, 2}));
    // One press, on the Copy item of Edit, and below no key: the menu replaces the key stroke and
    // is not sent in addition to it.
    EXPECT_EQ(ax.pressed(), std::vector<AccessibleElement>{copyItem});
    EXPECT_EQ(clipboardText(), "user clipboard");
    EXPECT_TRUE(desktop.poster.posted().empty());

    // Not in the file manager.
    front.setFront(Platform::RunningApplication{editorProcess, "org.example.Files", "Files", true});
    EXPECT_FALSE(read(Point{500, 100}));
    // Still the one press from before, so in the file manager the menu was left alone.
    EXPECT_EQ(ax.pressed().size(), 1u);
}

// A press that timed out or failed still counts as made, so its copy has to be waited for. Only an
// element that cannot be pressed or no longer exists counts as not pressed.
TEST_F(WebAreaTest, MenuPressOutcomes) {
    const struct {
        PressOutcome outcome;
        bool pressed;
    } cases[] = {
        {PressOutcome::pressed, true},         {PressOutcome::timedOut, true},
        {PressOutcome::failed, true},          {PressOutcome::unsupported, false},
        {PressOutcome::invalidElement, false},
    };
    for (const auto& c : cases) {
        // Builds the menu anew under the same paths, this time with the outcome of the case on its
        // items.
        editMenuBar(c.outcome);
        auto app = *front.frontApplication();
        EXPECT_EQ(reader->pressMenuCopy(desktop.clock.continuousNow(), app), c.pressed);
    }
}

TEST_F(WebAreaTest, MenuWalkStopsAtTheEditMenu) {
    auto copyItem = editMenuBar();
    auto app = *front.frontApplication();
    // A deadline already past still leaves the press its minimum walk.
    EXPECT_TRUE(reader->pressMenuCopy(desktop.clock.continuousNow() - 1'000'000'000, app));
    EXPECT_EQ(ax.pressed(), std::vector<AccessibleElement>{copyItem});
    auto found = reader->findCopyMenuItem(app, desktop.clock.continuousNow() + 150'000'000);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, copyItem);
    // rfind with position 0 gives 0 only for a path that starts with the prefix. The log holds
    // both walks, and neither may go on to View once Edit has given its answer.
    for (const auto& path : ax.readPaths())
        EXPECT_NE(path.rfind("/bar/View", 0), 0u) << path << " read after the Edit menu decided";
}

TEST_F(WebAreaTest, MenuWalkFindsACopyItemInASubmenuAndKeepsItsDeadline) {
    auto bar = ax.add("/bar", Node{});
    ax.node(application).menuBar = bar;
    auto top = ax.add("/bar/Tools", Node{});
    ax.attach(bar, top);
    auto menu = ax.add("/bar/Tools/menu", Node{});
    ax.attach(top, menu);
    auto more = ax.add("/bar/Tools/menu/More", Node{});
    ax.attach(menu, more);
    auto submenu = ax.add("/bar/Tools/menu/More/menu", Node{});
    ax.attach(more, submenu);
    // Lies two menus deep: Tools opens a menu, whose item More opens the one with Copy. A walk
    // that looked only at the items of the top menus would miss it.
    Node copyNode;
    copyNode.shortcut = Platform::MenuShortcut{"C", 0};
    copyNode.enabled = true;
    auto copyItem = ax.add("/bar/Tools/menu/More/menu/Copy", copyNode);
    ax.attach(submenu, copyItem);
    auto app = *front.frontApplication();

    auto found = reader->findCopyMenuItem(app, desktop.clock.continuousNow() + 150'000'000);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, copyItem);

    // Reads that take 30 ms each use up the deadline before the submenu is reached.
    ax.setOnRead([&] { desktop.clock.advance(30ms); });
    EXPECT_FALSE(reader->findCopyMenuItem(app, desktop.clock.continuousNow() + 150'000'000));
}

TEST_F(WebAreaTest, WebAreaSearchesAreBoundedInForeignTrees) {
    // A parent chain that loops and a window with far more children than the walk visits.
    auto field = focus(Role::entry, "", {0, 0});
    // The field is its own parent, so a climb without a bound would never end.
    ax.node(field).parent = field;
    Node windowNode;
    auto window = ax.add("/window", windowNode);
    ax.node(application).window = window;
    for (int child = 0; child < 2000; ++child)
        ax.attach(window, ax.add("/leaf" + std::to_string(child), Node{}));
    // The page is the 2001st child. Finding it would mean the walk had visited everything before
    // it, so reading nothing is the expected result here.
    ax.attach(window, ax.add("/web", webNode("late", {0, 4}, std::nullopt)));
    EXPECT_FALSE(read(Point{500, 100}));
    EXPECT_LT(ax.reads(), 1000);
}

// --- Reads made ahead ------------------------------------------------------------------------

// Ahead of the settle's end the reader only reads: where the read would press a key or the menu's
// Copy item, walk a page, or wait for a slow application, nothing is read ahead and nothing moves.
TEST_F(WebAreaTest, AReadAheadGivesUpWhereTheReadWouldDoMoreThanRead) {
    const struct {
        const char* name;
        // Sets the case up. It runs between the two counts taken in the loop, and that place
        // decides what counts as changed during the gesture.
        std::function<void()> given;
        Point point;
    } cases[] = {
        {"a focused text with nothing selected, for the copy key",
         [this] {
             focus(Role::text, "", {0, 0});
         },
         inField},
        {"an unreadable page, for the menu's Copy item",
         [this] {
             arrange(webNode("   ", {0, 3}, std::nullopt));
             editMenuBar();
         },
         Point{500, 100}},
        {"an application that does not answer in time",
         [this] {
             ax.node(focus(Role::entry, "hello", {0, 5})).silent = true;
         },
         inField},
        {"a primary selection that gives no text",
         [this] {
             ax.setFocused(std::nullopt);
             // Owned by the front application and new since the press, so it would be taken if
             // only it gave a text.
             primary.select(editorProcess, Platform::SelectionTextFailure::unreadable);
         },
         inField},
        {"the program's own pasteboard operation in flight",
         [this] {
             focus(Role::entry, "hello world", {6, 11});
             desktop.sender.beginPasteboardOperation();
         },
         inField},
    };
    for (const auto& c : cases) {
        // Noted before the case is arranged, while the clipboard's count is noted after it: a
        // primary selection made by the case is new since the press, and the clipboard is not.
        const auto primaryAtDown = primary.changeCount();
        c.given();
        const auto clipboardCount = desktop.pasteboard.changeCount();
        std::vector<std::chrono::milliseconds> timeouts;
        // Records the time limit in force at the moment of each read, which cannot be seen once
        // the call has returned.
        ax.setOnRead([&] { timeouts.push_back(ax.timeout()); });
        EXPECT_FALSE(reader->readAhead(c.point, clipboardCount, primaryAtDown, front.frontApplication()))
            << c.name;
        // The hook refers to `timeouts`, which ends with this round.
        ax.setOnRead(nullptr);
        // Time for anything that was scheduled by mistake to show itself as a key, a press or a
        // write.
        desktop.queue.advance(1s);
        EXPECT_TRUE(desktop.poster.posted().empty()) << c.name;
        EXPECT_TRUE(ax.pressed().empty()) << c.name;
        EXPECT_EQ(desktop.pasteboard.changeCount(), clipboardCount) << c.name;
        for (const auto& path : ax.readPaths())
            EXPECT_TRUE(path != "/web" && path.rfind("/bar", 0) != 0) << c.name << ": " << path << " walked";
        // A read ahead must use its own time limit for all its questions and then put the usual
        // one back, or every later read would run with the wrong limit.
        for (auto timeout : timeouts)
            EXPECT_EQ(timeout, SelectionReader::readAheadTimeout) << c.name;
        EXPECT_EQ(ax.timeout(), SelectionReader::selectionTimeout) << c.name;
        // Closes the operation that the last case began; the other cases leave nothing to end.
        while (desktop.sender.pasteboardOperationsInFlight() > 0)
            desktop.sender.endPasteboardOperation(true);
    }
    front.setFront(std::nullopt);
    EXPECT_FALSE(reader->readAhead(inField, std::nullopt, std::nullopt, front.frontApplication()));
}

// A read made ahead is taken without a read while what it read from holds, and read anew where any
// of it changed, with what a read now gives.
TEST_F(SelectionReaderTest, AReadAheadStandsOnlyWhileWhatItReadFromHolds) {
    const Platform::RunningApplication editor{editorProcess, "org.example.Editor", "Editor", false};
    const struct {
        const char* name;
        // The selection lies in the focused text; else, as in a terminal, on the clipboard.
        bool inText;
        // Runs between the read ahead and the read that is offered its result.
        std::function<void(SelectionReaderTest&)> meanwhile;
        // Judged by the log of reads: if it grew, the tree was asked again and the result made
        // ahead was not used as it stood.
        bool readsAgain;
        std::string text;
        Rect rect;
        std::string app = "org.example.Editor";
        std::optional<Point> point = inField;
    } cases[] = {
        {"nothing changed", true, [](SelectionReaderTest&) {}, false, "world", {100, 100, 50, 20}},
        {"the focus moved to another element",
         true,
         [](SelectionReaderTest& t) {
             Node other;
             other.role = Role::text;
             other.text = "elsewhere";
             other.selection = Platform::TextSpan{0, 9};
             other.selectionBounds = Rect{10, 500, 90, 20};
             t.ax.setFocused(t.ax.add("/other", other));
         },
         true,
         "elsewhere",
         {10, 500, 90, 20}},
        {"the program's own pasteboard operation began",
         false,
         [](SelectionReaderTest& t) { t.desktop.sender.beginPasteboardOperation(); },
         true,
         "",
         {}},
        {"another application is handed over",
         true,
         [](SelectionReaderTest& t) {
             // The process id stays the same and only the application's id and name differ, so
             // comparing processes would not be enough to notice the change.
             t.front.setFront(
                 Platform::RunningApplication{editorProcess, "org.example.Other", "Other", false});
         },
         true,
         "world",
         {100, 100, 50, 20},
         "org.example.Other"},
        {"another point",
         true,
         [](SelectionReaderTest&) {},
         true,
         "world",
         {100, 100, 50, 20},
         "org.example.Editor",
         Point{60, 20}},
        {"the pointer moved, the selection having no rectangle of its own",
         false,
         [](SelectionReaderTest& t) {
             // The text still holds and is not read again, but the square is made when the result
             // is taken: (640, 480) gives {639, 479, 2, 2}, not the place where the pointer was
             // before.
             t.screens.setMouseLocation({640, 480});
         },
         false,
         "copied by the app",
         {639, 479, 2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        front.setFront(editor);
        screens.setMouseLocation({300, 300});
        // Noted before the text is written below, so in the terminal cases the clipboard counts as
        // copied during the gesture.
        const auto clipboardAtDown = desktop.pasteboard.changeCount();
        if (c.inText) {
            ax.node(focus(Role::entry, "hello world", {6, 11}, Rect{100, 100, 50, 20})).valueSettable = true;
        } else {
            focus(Role::terminal, "", {0, 0});
            desktop.pasteboard.copyFromElsewhere({textItem("copied by the app")});
        }
        auto ahead = reader->readAhead(inField, clipboardAtDown, std::nullopt, front.frontApplication());
        ASSERT_TRUE(ahead);
        // Taken after the read ahead, so its own reads do not count as reading again.
        const auto readsAhead = ax.readPaths().size();
        c.meanwhile(*this);
        std::optional<SelectionRead> result;
        // The read may be given another point or another application than the read ahead had. The
        // result is moved in, so it can be used once at most.
        reader->read(
            c.point, clipboardAtDown, std::nullopt, front.frontApplication(),
            [&](SelectionRead read) { result = std::move(read); }, std::move(ahead));
        desktop.queue.advance(1s);
        ASSERT_TRUE(result);
        EXPECT_EQ(ax.readPaths().size() > readsAhead, c.readsAgain);
        // An empty text stands for no selection. With an own operation in flight the clipboard may
        // not be taken, and a terminal gets no copy key, so nothing is left to read.
        if (c.text.empty()) {
            EXPECT_FALSE(result->selection);
        } else {
            ASSERT_TRUE(result->selection);
            EXPECT_EQ(result->selection->context.text, c.text);
            EXPECT_EQ(result->selection->rect, c.rect);
            EXPECT_EQ(result->selection->context.appBundleID, c.app);
        }
        while (desktop.sender.pasteboardOperationsInFlight() > 0)
            desktop.sender.endPasteboardOperation(true);
    }
}

// --- Clicks, HTML and the browser page --------------------------------------------------------

TEST_F(SelectionReaderTest, ProbesClicks) {
    // Both ends of the span are 1: a caret after the "a", with nothing selected.
    auto field = focus(Role::entry, "abc", {1, 1});
    Node label;
    label.role = Role::label;
    // The click lands on a label inside the field. The label was given no frame, so the frame
    // expected below can only be that of the field.
    label.parent = field;
    auto hit = ax.add("/label", label);
    ax.node(application).atPoint = hit;

    auto first = reader->probeClick({20, 20});
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isEditable);
    EXPECT_FALSE(first->hasSelection);
    EXPECT_FALSE(first->sameElementAsBefore);
    EXPECT_EQ(first->fieldFrame, (Rect{10, 10, 200, 30}));
    // The same point again: the reader remembers the field from the last probe, which is how a
    // second click in one field is known.
    auto second = reader->probeClick({20, 20});
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->sameElementAsBefore);

    // Changed in place on the same element, so the probe has to read role and selection anew and
    // may not reuse what it found before.
    ax.node(field).role = Role::passwordText;
    ax.node(field).selection = Platform::TextSpan{0, 2};
    auto third = reader->probeClick({20, 20});
    EXPECT_TRUE(third->isSecure);
    EXPECT_TRUE(third->hasSelection);

    // The program itself in front forgets the field.
    front.setFront(Platform::RunningApplication{7, "org.velmo.Velmo", "Velmo", false});
    EXPECT_FALSE(reader->probeClick({20, 20}));
    front.setFront(Platform::RunningApplication{editorProcess, "org.example.Editor", "Editor", false});
    // The same field as in the third probe, yet it counts as new, as the probe with the program
    // itself in front dropped the remembered one.
    EXPECT_FALSE(reader->probeClick({20, 20})->sameElementAsBefore);
}

TEST_F(SelectionReaderTest, SelectedHTML) {
    // The 26 characters are the whole text, and the runs cover it without a gap: 4 + 16 + 6. The
    // line break lies inside the second run, so that run is split over two paragraphs.
    auto field = focus(Role::text, "bold and plain\nnext <line>", {0, 26});
    ax.node(field).runs = {{"bold", {{"weight", "700"}}},
                           {" and plain\nnext ", {{"weight", "400"}}},
                           {"<line>", {{"style", "italic"}, {"underline", "single"}}}};
    // Weight 700 becomes bold and 400 stays plain, italic encloses underline, and the angle
    // brackets of the text are escaped so that they do not turn into a tag.
    EXPECT_EQ(reader->selectedHTML(),
              "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n</head>\n<body>\n"
              "<p><b>bold</b> and plain</p>\n<p>next <i><u>&lt;line&gt;</u></i></p>\n</body>\n</html>\n");
    // A caret gives no document at all, not one with an empty body.
    ax.node(field).selection = Platform::TextSpan{3, 3};
    EXPECT_FALSE(reader->selectedHTML());
    ax.setFocused(std::nullopt);
    EXPECT_FALSE(reader->selectedHTML());
}

TEST_F(SelectionReaderTest, FrontBrowserPageFromTheAccessibilityTree) {
    Node windowNode;
    auto window = ax.add("/window", windowNode);
    ax.node(application).window = window;
    Node document;
    document.role = Role::documentWeb;
    document.name = "Example\nDomain";
    ax.attach(window, ax.add("/doc", document));
    // Firefox names the address "DocURL", Chromium "URI".
    for (const char* key : {"DocURL", "URL", "URI"}) {
        SCOPED_TRACE(key);
        // The attributes are replaced as a whole, so each round offers the address under one key
        // only.
        ax.node(AccessibleElement{":1.1", "/doc"}).documentAttributes =
            std::map<std::string, std::string>{{"MimeType", "text/html"}, {key, "https://example.com/"}};
        // The title comes back with its line break, just as the page names it.
        EXPECT_EQ(reader->frontBrowserPage("org.mozilla.firefox"),
                  (BrowserPageScript::Page{"https://example.com/", "Example\nDomain"}));
    }

    // A page that publishes neither, of a browser without a known script: nothing.
    ax.node(AccessibleElement{":1.1", "/doc"}).documentAttributes.reset();
    // With the attributes gone as well, neither an address nor a title is left, and the result is
    // an empty page.
    ax.node(AccessibleElement{":1.1", "/doc"}).name.reset();
    EXPECT_EQ(reader->frontBrowserPage("org.mozilla.firefox"), BrowserPageScript::Page{});
    EXPECT_EQ(reader->frontBrowserPage(std::nullopt), BrowserPageScript::Page{});
}

// Firefox keeps the page of every loaded tab in the window's tree, the tabs behind the front one
// not showing: the walk passes over them.
TEST_F(SelectionReaderTest, FrontBrowserPageIsTheShowingTab) {
    auto window = ax.add("/window", Node{});
    ax.node(application).window = window;
    auto tab = [&](const std::string& path, const std::string& title, std::optional<bool> showing) {
        Node document;
        document.role = Role::documentWeb;
        document.name = title;
        // Set on the page only; the frame around it says nothing about showing, so the walk has to
        // look at the page itself.
        document.showing = showing;
        document.documentAttributes = std::map<std::string, std::string>{{"DocURL", "file:///" + title}};
        auto frame = ax.add(path, Node{});
        ax.attach(window, frame);
        ax.attach(frame, ax.add(path + "/doc", document));
    };
    // Attached first, so a walk that took the first page it met would answer with this one.
    tab("/behind", "behind", false);
    tab("/front", "front", true);
    EXPECT_EQ(reader->frontBrowserPage(std::nullopt), (BrowserPageScript::Page{"file:///front", "front"}));
}

// The focus names the page without a walk of the window, which in a big window may end before the
// page; a frame inside the page is not the page.
TEST_F(SelectionReaderTest, FrontBrowserPageIsThePageTheFocusLiesIn) {
    auto window = ax.add("/window", Node{});
    ax.node(application).window = window;
    // As many plain children as the walk may visit, all ahead of the page, so the walk is used up
    // before it gets there.
    for (int index = 0; index < SelectionReader::webAreaVisits; ++index)
        ax.attach(window, ax.add("/bar" + std::to_string(index), Node{}));
    auto document = [&](const std::string& path, const std::string& title) {
        Node node;
        node.role = Role::documentWeb;
        node.name = title;
        node.documentAttributes = std::map<std::string, std::string>{{"URI", "https://example.com/" + title}};
        return ax.add(path, node);
    };
    auto page = document("/page", "page");
    ax.attach(window, page);
    auto inner = document("/page/frame", "frame");
    ax.attach(page, inner);
    const BrowserPageScript::Page unread{};
    // Without a focus there is only the walk, and it ends too early; this shows that the answer
    // below comes from the focus.
    EXPECT_EQ(reader->frontBrowserPage(std::nullopt), unread);

    auto text = focus(Role::staticText, "Marmalade", {0, 9});
    // The way up from the focus is text, frame, page, window. Both the frame and the page have the
    // role of a web document, and the outermost one has to win.
    ax.attach(inner, text);
    EXPECT_EQ(reader->frontBrowserPage(std::nullopt),
              (BrowserPageScript::Page{"https://example.com/page", "page"}));
}

} // namespace
} // namespace velmo

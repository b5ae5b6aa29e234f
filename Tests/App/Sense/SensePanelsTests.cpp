// The sense debug window's line styles, the window itself and the notice panel, offscreen.

#include "Base/ProcessWide.h"
#include "Support/OffscreenApplication.h"
#include "Velmo/Bar/DesktopLook.h"
#include "Velmo/Sense/QtSenseDebugWindow.h"
#include "Velmo/Sense/QtSenseNoticePanel.h"
#include "VelmoLogic/Sense/NoticePlacement.h"
#include "VelmoLogic/Sense/SenseTraceStyle.h"

#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextEdit>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmo {
namespace {

// Each sample stands second, after a plain line, so the special look of a trace's first line can't
// hide what the marker does. The first-line rule and the empty trace are checked on their own
// after the loop.
TEST(SenseTraceStyle, ChoosesEachLinesLookByItsTrimmedMarker) {
    using enum TraceColour;
    struct Case {
        const char* text; // the second line of a trace, after a plain first line
        TraceFont font;
        double size;
        TraceColour colour;
        double spacingBefore;
        double indent;
    };
    // The table pairs near misses. The same result prefix gives purple, orange or green by the
    // words after it, and an opening bracket alone doesn't decide: "[1, 2]" gets the small 11.5
    // data look while "[판별기] a" keeps the plain 13. The minus marker is U+2212, not the ASCII
    // hyphen, so swapping the character would test something else.
    const std::vector<Case> cases = {
        {"  ③ 규칙", TraceFont::system, 16, label, 14, 0}, // indented header still a header
        {"결과: Kesp 판단", TraceFont::system, 17, purple, 6, 0},
        {"결과: 조용히", TraceFont::system, 17, orange, 6, 0},
        {"결과: 보여줌", TraceFont::system, 17, green, 6, 0},
        {"+ url", TraceFont::system, 14, green, 0, 18},
        {"\u2212 short", TraceFont::system, 14, red, 0, 18},
        {"+url", TraceFont::monospaced, 13, label, 0, 0}, // no blank: no evidence line
        {"■ Kesp에게 보낼 후보", TraceFont::system, 14, purple, 0, 0},
        {"■ 실패", TraceFont::system, 14, orange, 0, 0},
        {"▶ run", TraceFont::system, 14, blue, 0, 0},
        {"[판별기] a", TraceFont::monospaced, 13, label, 0, 0},
        {"[1, 2]", TraceFont::monospaced, 11.5, tertiaryLabel, 0, 0},
        {"{\"a\": 1}", TraceFont::monospaced, 11.5, tertiaryLabel, 0, 0},
        {"", TraceFont::monospaced, 13, label, 0, 0},
    };
    for (const Case& c : cases) {
        const auto lines = styleTrace(std::string("12:00 · App\n") + c.text);
        // An assertion, because lines[1] is read next. It also covers the empty sample: a trace
        // ending in a line break still yields a second, empty line.
        ASSERT_EQ(lines.size(), 2u) << c.text;
        const TraceLineStyle& style = lines[1].style;
        // Trimming serves only to find the marker. The first sample is styled as a header yet must
        // come back with its two leading blanks.
        EXPECT_EQ(lines[1].text, c.text) << "blanks are kept";
        EXPECT_EQ(style.font, c.font) << c.text;
        EXPECT_EQ(style.size, c.size) << c.text;
        EXPECT_EQ(style.colour, c.colour) << c.text;
        EXPECT_EQ(style.spacingBefore, c.spacingBefore) << c.text;
        EXPECT_EQ(style.indent, c.indent) << c.text;
    }
    const auto header = styleTrace("12:00 · App");
    EXPECT_EQ(header[0].style.size, 12);
    EXPECT_EQ(header[0].style.weight, TraceWeight::medium);
    EXPECT_EQ(styleTrace("① first")[0].style.size, 16) << "a marker wins over the first-line rule";
    // An empty trace still gives one line rather than none.
    EXPECT_EQ(styleTrace("").size(), 1u);
}

TEST(QtSenseDebugWindow, FirstTraceMakesItAtTheTopRightAndLaterOnesKeepItsPlace) {
    // Qt needs an application object before any widget exists, so this call has to come first.
    offscreenApplication();
    QtSenseDebugWindow window;
    // Hiding before the first trace must be harmless and must not create the window as a side
    // effect.
    window.orderOut();
    EXPECT_EQ(window.window(), nullptr) << "nothing is made before a trace";
    window.showTrace("12:00 · App\n\n① 사실\n+ url");
    ASSERT_NE(window.window(), nullptr);
    QWidget& shown = *window.window();
    EXPECT_EQ(shown.windowTitle(), "Velmo Sense Debug");
    EXPECT_EQ(shown.size(), QSize(640, 640));
    ASSERT_TRUE(shown.isVisible());
    // The available geometry leaves out areas reserved by the desktop, and its origin need not be
    // 0, hence the added x and y below. With an area 800 wide starting at 0, the expected x is 800
    // - 640 - 12 = 148.
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(shown.x(), visible.x() + visible.width() - 640 - 12);
    EXPECT_EQ(shown.y(), visible.y() + 12);
    QTextEdit& text = *window.textView();
    // Every trace line, the last included, is followed by a line break, so the plain text ends
    // with one more than the input had.
    EXPECT_EQ(text.toPlainText(), "12:00 · App\n\n① 사실\n+ url\n");
    // Blocks count from 0 and the blank line takes number 1, so the ① header is block 2. Its
    // margin of 14 is the spacing that the style table gives such a header.
    const QTextBlock stage = text.document()->findBlockByNumber(2);
    EXPECT_EQ(stage.blockFormat().topMargin(), 14);
    EXPECT_EQ(stage.begin().fragment().charFormat().font().weight(), QFont::Bold);

    // The move takes the window away from its computed corner; otherwise a second placement would
    // go unnoticed.
    shown.move(30, 40);
    window.showTrace("second");
    EXPECT_EQ(window.window(), &shown) << "the window is made once";
    EXPECT_EQ(shown.pos(), QPoint(30, 40)) << "a visible window keeps its place";
    // A new trace replaces the old text instead of adding to it. Reading through the earlier
    // reference also relies on the text view being kept between traces.
    EXPECT_EQ(text.toPlainText(), "second\n");
    window.orderOut();
    EXPECT_FALSE(shown.isVisible());
}

TEST(NoticePlacement, CentresBelowTheAnchorAndKeepsFourPointsInside) {
    const Rect visible{0, 0, 1000, 800};
    const Size size{120, 30};
    struct Case {
        const char* name;
        Rect anchor;
        Rect visible;
        Rect expected;
    };
    // The wanted place is centred under the anchor: x = 400 + 100 - 60 = 440 and y = 480 + 20 + 6
    // = 506. It is then held 4 points inside the frame, so a y of 796 becomes 800 - 30 - 4 = 766.
    // In the last case the bounds cross: x may be at least 4 but at most 100 - 120 - 4 = -24, and
    // the right bound wins; y may be at most 766 but at least 784, and the top bound wins.
    const Case cases[] = {
        {"6 points below, centred", {400, 480, 200, 20}, visible, {440, 506, 120, 30}},
        {"lifted above the bottom, over the anchor", {400, 770, 200, 20}, visible, {440, 766, 120, 30}},
        {"pushed in from the right edge", {950, 480, 40, 20}, visible, {876, 506, 120, 30}},
        {"pushed in from the left edge", {0, 480, 10, 20}, visible, {4, 506, 120, 30}},
        {"larger than the frame: the right and top bounds win",
         {50, 480, 10, 20},
         {0, 780, 100, 20},
         {-24, 784, 120, 30}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NoticePlacement::frame(size, c.anchor, c.visible), c.expected) << c.name;
}

TEST(QtSenseNoticePanel, PlacesTheNewestNoticeBelowItsAnchorAndHides) {
    offscreenApplication();
    QtSenseNoticePanel notice;
    // Hiding an unused panel is allowed, and text() must answer with an empty string while there
    // is no window to ask.
    notice.hide();
    EXPECT_EQ(notice.window(), nullptr) << "nothing is made before a notice";
    EXPECT_EQ(notice.text(), "");
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    const Rect visible{0, 0, static_cast<double>(primary.width()), static_cast<double>(primary.height())};
    // The notice's top is 6 points under the anchor's bottom, 120 points down.
    notice.show("Copied", "doc.on.doc.fill", {100, 100, 40, 20}, visible, std::chrono::milliseconds(1600), {},
                {});
    ASSERT_TRUE(notice.window()->isVisible());
    const QRect frame = notice.window()->geometry();
    EXPECT_GT(frame.width(), 0);
    // The anchor's middle is 100 + 40 / 2 = 120. The tolerance of 1 is needed because the window
    // sits on whole pixels, so an odd width can't be centred exactly.
    EXPECT_NEAR(frame.x() + frame.width() / 2.0, 120, 1);
    EXPECT_EQ(frame.top(), 120 + 6);
    // A notice without an action lets the mouse through to whatever lies beneath it.
    EXPECT_TRUE(notice.window()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(notice.actionButton()->isVisibleTo(notice.window()));
    EXPECT_EQ(notice.text(), "Copied");

    // The second notice replaces the first without a hide in between, and its anchor has no size,
    // only a point.
    notice.show("Fixed", "checkmark.circle.fill", {10, 10, 0, 0}, visible, std::chrono::milliseconds(1600),
                {}, {});
    EXPECT_EQ(notice.text(), "Fixed");
    EXPECT_NE(notice.symbol(), "");
    notice.hide();
    EXPECT_FALSE(notice.window()->isVisible());
    EXPECT_EQ(notice.text(), "") << "a hidden panel holds the empty notice";
}

// The toolkit's palette stays light on a dark desktop: the notice takes the desktop's look as it is
// at each show, its capsule dark with light text on a dark desktop and the other way round.
TEST(QtSenseNoticePanel, TakesTheDesktopsLookAtEachShow) {
    offscreenApplication();
    QtSenseNoticePanel notice;
    const Rect visible{0, 0, 800, 600};
    // One panel goes through all three passes, so both changes of look are covered. A look
    // remembered from the first show would fail the second pass.
    for (const bool dark : {true, false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The override must be in place before show, which is when the look is read, and it lives
        // for one pass of the loop.
        ProcessWideOverride<std::function<bool()>> desktop(DesktopLook::prefersDark(),
                                                           [dark] { return dark; });
        notice.show("Copied", "doc.on.doc.fill", {100, 100, 40, 20}, visible, std::chrono::milliseconds(1600),
                    {}, {});
        const QImage image = notice.window()->grab().toImage();
        // The capsule's middle, left of the text.
        const QColor capsule = image.pixelColor(8, image.height() / 2);
        // The text colour comes from the palette, as a pixel of an antialiased glyph may be a
        // blend of text and capsule.
        const QColor text = notice.window()->palette().color(QPalette::WindowText);
        // Lightness runs from 0 to 255, so 128 splits it in half. Comparing the result with the
        // flag checks the dark and the light case in one line.
        EXPECT_EQ(capsule.lightness() < 128, dark) << capsule.name().toStdString();
        EXPECT_EQ(text.lightness() > 128, dark) << text.name().toStdString();
        notice.hide();
    }
}

TEST(QtSenseNoticePanel, TheUndoButtonRunsItsActionOnceAndHidesTheNotice) {
    offscreenApplication();
    QtSenseNoticePanel notice;
    const Rect visible{0, 0, 800, 600};
    int runs = 0;
    struct Case {
        const char* name;
        std::string title;
        bool withAction;
        bool button;
    };
    // The button needs both a title and an action; either one alone gives a plain notice.
    const Case cases[] = {{"title and action", "Undo", true, true},
                          {"a title without an action", "Undo", false, false},
                          {"an action without a title", "", true, false}};
    for (const Case& c : cases) {
        std::function<void()> action;
        // Without this assignment the function stays empty, which is how a caller says there is no
        // action.
        if (c.withAction) action = [&runs] { ++runs; };
        notice.show("Copied", "doc.on.doc.fill", {100, 300, 200, 40}, visible,
                    std::chrono::milliseconds(3000), c.title, action);
        EXPECT_EQ(notice.actionButton()->isVisibleTo(notice.window()), c.button) << c.name;
        // Mouse transparency must follow the button: if it stayed on, clicks would pass through
        // the window and never reach the button.
        EXPECT_EQ(notice.window()->testAttribute(Qt::WA_TransparentForMouseEvents), !c.button) << c.name;
    }
    // The last case left the panel without a button, so a full notice is shown again. Nothing has
    // been clicked yet and the counter is still 0.
    notice.show("Copied", "doc.on.doc.fill", {100, 300, 200, 40}, visible, std::chrono::milliseconds(3000),
                "Undo", [&runs] { ++runs; });
    notice.actionButton()->click();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(notice.window()->isVisible()) << "the notice goes at once";
    // A programmatic click doesn't need a visible button, so this one could still reach the action
    // after the notice has gone. The count must stay at 1.
    notice.actionButton()->click();
    EXPECT_EQ(runs, 1) << "the action runs once";
}

} // namespace
} // namespace velmo

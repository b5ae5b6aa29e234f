// The sense debug window's line styles, the window itself and the notice panel, offscreen.

#include "Support/OffscreenApplication.h"
#include "Velmo/Sense/QtSenseDebugWindow.h"
#include "Velmo/Sense/QtSenseNoticePanel.h"
#include "VelmoLogic/Sense/SenseTraceStyle.h"

#include <QScreen>
#include <QTextBlock>
#include <QTextEdit>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmo {
namespace {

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
        ASSERT_EQ(lines.size(), 2u) << c.text;
        const TraceLineStyle& style = lines[1].style;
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
    EXPECT_EQ(styleTrace("").size(), 1u);
}

TEST(QtSenseDebugWindow, FirstTracePlacesItTopRightAndLaterOnesKeepItsPlace) {
    offscreenApplication();
    QtSenseDebugWindow window;
    EXPECT_EQ(window.window().windowTitle(), "Velmo Sense Debug");
    EXPECT_EQ(window.window().size(), QSize(640, 640));
    window.showTrace("12:00 · App\n\n① 사실\n+ url");
    ASSERT_TRUE(window.window().isVisible());
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window.window().x(), visible.x() + visible.width() - 640 - 12);
    EXPECT_EQ(window.window().y(), visible.y() + 12);
    EXPECT_EQ(window.textView().toPlainText(), "12:00 · App\n\n① 사실\n+ url\n");
    const QTextBlock stage = window.textView().document()->findBlockByNumber(2);
    EXPECT_EQ(stage.blockFormat().topMargin(), 14);
    EXPECT_EQ(stage.begin().fragment().charFormat().font().weight(), QFont::Bold);

    window.window().move(30, 40);
    window.showTrace("second");
    EXPECT_EQ(window.window().pos(), QPoint(30, 40)) << "a visible window keeps its place";
    EXPECT_EQ(window.textView().toPlainText(), "second\n");
    window.orderOut();
    EXPECT_FALSE(window.window().isVisible());
}

TEST(QtSenseNoticePanel, ShowsTheNewestNoticeWhereItIsToldAndHides) {
    offscreenApplication();
    QtSenseNoticePanel notice;
    const Size size = notice.fittingSize("Copied", "doc.on.doc.fill");
    EXPECT_GT(size.width, 0);
    EXPECT_GT(size.height, 0);
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    // Screen space has its origin at the bottom left: 100 points up is 100 + h from the bottom.
    notice.show("Copied", "doc.on.doc.fill", {50, 100, size.width, size.height},
                std::chrono::milliseconds(1600));
    ASSERT_TRUE(notice.window().isVisible());
    EXPECT_EQ(notice.window().geometry(),
              QRect(primary.x() + 50, primary.y() + primary.height() - 100 - static_cast<int>(size.height),
                    static_cast<int>(size.width), static_cast<int>(size.height)));
    EXPECT_TRUE(notice.window().testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(notice.text(), "Copied");

    notice.show("Fixed", "checkmark.circle.fill", {10, 10, size.width, size.height},
                std::chrono::milliseconds(1600));
    EXPECT_EQ(notice.text(), "Fixed");
    EXPECT_NE(notice.symbol(), "");
    notice.hide();
    EXPECT_FALSE(notice.window().isVisible());
    EXPECT_EQ(notice.text(), "") << "a hidden panel holds the empty notice";
}

} // namespace
} // namespace velmo

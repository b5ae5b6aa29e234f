/*
 * Checks that label widths are whole numbers, do not shrink as text or size grows, and match what
 * Qt reports for the desktop font. BarMetrics::textWidth rounds up what the measurer's lineWidth
 * gives, so the two are held against each other, and lineWidth against QFontMetricsF.
 */
#include "Bar/BarMetrics.h"
#include "Platform/Linux/LinuxTextMeasurer.h"
#include "Support/OffscreenGuiApplication.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace velmo {

namespace {

// Qt's fonts need a GUI application object, so one is made before the first test and shared; it is
// released with the suite rather than at static destruction.
class LinuxTextMeasurerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { application = std::make_unique<OffscreenGuiApplication>(); }
    static void TearDownTestSuite() { application.reset(); }

    static std::unique_ptr<OffscreenGuiApplication> application;
    Platform::LinuxTextMeasurer measurer;
};

std::unique_ptr<OffscreenGuiApplication> LinuxTextMeasurerTest::application;

TEST_F(LinuxTextMeasurerTest, LabelsMeasureInWholePoints) {
    EXPECT_EQ(BarMetrics::textWidth(measurer, "", 13), 0);
    EXPECT_EQ(measurer.lineWidth("", 13), 0);
    for (const char* label : {"Copy", "Search the web", "Öffnen", "검색", "Reveal in Files"}) {
        const double width = BarMetrics::textWidth(measurer, label, 13);
        EXPECT_GT(width, 0) << label;
        EXPECT_EQ(width, std::ceil(width)) << label;
        EXPECT_GE(width, measurer.lineWidth(label, 13)) << label;
        // Rounded up and nothing more: 30.2 would become 31, while 30 stays 30.
        EXPECT_LT(width - measurer.lineWidth(label, 13), 1) << label;
    }
}

TEST_F(LinuxTextMeasurerTest, LongerTextsAndLargerSizesAreNeverNarrower) {
    const double copy = BarMetrics::textWidth(measurer, "Copy", 13);
    EXPECT_GE(BarMetrics::textWidth(measurer, "CopyCopy", 13), copy);
    EXPECT_GE(BarMetrics::textWidth(measurer, "Copy Copy", 13), copy);
    // Not strictly greater, since widths of 27.2 and 27.9 would both round up to 28.
    EXPECT_GE(BarMetrics::textWidth(measurer, "Copy", 11.5), BarMetrics::textWidth(measurer, "Copy", 11));
    EXPECT_GE(BarMetrics::textWidth(measurer, "Copy", 26), copy);
}

// The bar's sizes are logical pixels: 13 measures as the desktop font set 13 pixels high, at
// medium weight.
TEST_F(LinuxTextMeasurerTest, SizesAreLogicalPixels) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setWeight(QFont::Medium);
    // Pixels rather than points, whose size would depend on the screen's resolution.
    font.setPixelSize(13);
    for (const char* label : {"Copy", "Search the web", "WWWWWWWWWW"}) {
        EXPECT_DOUBLE_EQ(measurer.lineWidth(label, 13),
                         QFontMetricsF(font).horizontalAdvance(QString::fromUtf8(label)))
            << label;
    }
}

} // namespace

} // namespace velmo

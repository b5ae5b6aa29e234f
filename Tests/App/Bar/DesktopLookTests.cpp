/*
 * Checks that applying the desktop look gives menus, submenus and message boxes a palette matching
 * the desktop's light or dark answer, and puts the program's name in a box's title. The first test
 * swaps in each answer before building its widgets, then reads their palettes back. The second
 * leaves the answer alone and expects light. The offscreen application has to exist before any
 * widget is made.
 */
#include "Support/OffscreenApplication.h"
#include "Velmo/Bar/DesktopLook.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace velmo {

namespace {

// Asks for a dark background and light text together, on Qt's scale of 0 to 255, so dark text on a
// dark background does not count as dark.
bool looksDark(const QWidget& widget) {
    return widget.palette().color(QPalette::Window).lightness() < 100 &&
           widget.palette().color(QPalette::WindowText).lightness() > 160;
}

TEST(DesktopLookTest, MenusAndMessageBoxesFollowTheDesktopAndCarryTheProgramsName) {
    offscreenApplication();
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark desktop" : "light desktop");
        ProcessWideOverride<std::function<bool()>> desktop(DesktopLook::prefersDark(),
                                                           [dark] { return dark; });

        QMenu menu;
        menu.addAction(QStringLiteral("Settings…"));
        auto* submenu = new QMenu(&menu);
        menu.addAction(QStringLiteral("Sense Log"))->setMenu(submenu);
        // Only the outer menu is passed in, so the submenu's palette shows whether the look
        // reaches nested menus.
        DesktopLook::apply(menu);
        EXPECT_EQ(looksDark(menu), dark);
        EXPECT_EQ(looksDark(*submenu), dark);

        // The question is the box's text, never its title, which the window manager would cut short.
        const QString question =
            QStringLiteral("Remove “Look Up in Dictionary” from the bar and delete its folder?");
        QMessageBox box(QMessageBox::Warning, QString(), question, QMessageBox::NoButton);
        box.setInformativeText(QStringLiteral("This cannot be undone."));
        box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box.addButton(QStringLiteral("Remove"), QMessageBox::DestructiveRole);
        DesktopLook::apply(box);
        box.show();
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Velmo"));
        EXPECT_EQ(looksDark(box), dark);
        // Qt's own object name for the label that holds a message box's text. The box is shown
        // first so that its layout has given the label a real width.
        QLabel* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), question);
        // The question fits on one line of the box.
        EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance(question));
        box.hide();
    }
}

TEST(DesktopLookTest, WithoutADesktopAnswerTheLookIsLight) {
    offscreenApplication();
    QMenu menu;
    DesktopLook::apply(menu);
    EXPECT_FALSE(looksDark(menu));
}

} // namespace

} // namespace velmo

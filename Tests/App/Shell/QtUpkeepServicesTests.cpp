/*
 * Runs the install question and the own-window lookup against real Qt widgets on an offscreen
 * application. confirm() hands its message box to the onShown hook, where each case sends keys or
 * clicks, and the answer is then compared with the case's expectation. The last test asks whether
 * a point lies in one of the program's windows before and after hiding it.
 */
#include "Support/OffscreenApplication.h"
#include "Velmo/Shell/QtUpkeepServices.h"

#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace velmo {

namespace {

// Sends the key to the focus widget, or to the box when nothing has focus, and then to every
// button, so a focused button gets it twice. No button can escape the check by lacking focus.
void press(QMessageBox& box, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &box;
    QApplication::sendEvent(target, &event);
    for (QAbstractButton* button : box.buttons()) {
        QKeyEvent again(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(button, &again);
    }
}

// Gives nullptr when no button has exactly this text; the cases dereference the result unchecked,
// so their titles must match those in the question.
QAbstractButton* titled(QMessageBox& box, const QString& title) {
    for (QAbstractButton* button : box.buttons())
        if (button->text() == title) return button;
    return nullptr;
}

} // namespace

// Return and Enter never accept an install, whichever widget has the focus; Escape cancels and
// only the confirm button confirms.
TEST(QtInstallConfirmationTest, ReturnConfirmsNothingEscapeCancelsTheButtonConfirms) {
    offscreenApplication();
    const InstallQuestion question{"Install “Tool”?", "summary", "Install", "Cancel"};
    struct Case {
        const char* name;
        std::function<void(QMessageBox&)> act;
        bool confirmed;
    };
    const Case cases[] = {
        {"Escape", [](QMessageBox& box) { press(box, Qt::Key_Escape); }, false},
        {"the confirm button", [](QMessageBox& box) { titled(box, "Install")->click(); }, true},
        {"Return, then Escape",
         [](QMessageBox& box) {
             press(box, Qt::Key_Return);
             press(box, Qt::Key_Enter);
             EXPECT_TRUE(box.isVisible());
             EXPECT_EQ(box.clickedButton(), nullptr);
             press(box, Qt::Key_Escape);
         },
         false},
        {"Return on the focused confirm button, then the button",
         [](QMessageBox& box) {
             titled(box, "Install")->setFocus();
             press(box, Qt::Key_Return);
             EXPECT_TRUE(box.isVisible());
             titled(box, "Install")->click();
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QtInstallConfirmation confirmation;
        bool shown = false;
        confirmation.onShown = [&](QMessageBox& box) {
            shown = true;
            EXPECT_EQ(box.text(), "Install “Tool”?");
            EXPECT_EQ(box.informativeText(), "summary");
            c.act(box);
            // A case that left the box open would hang the test: close it as a cancel.
            if (box.isVisible()) box.reject();
        };
        EXPECT_EQ(confirmation.confirm(question), c.confirmed);
        EXPECT_TRUE(shown);
    }
}

TEST(QtOwnWindowsTest, HoldOnlyTheVisibleWindows) {
    offscreenApplication();
    QtOwnWindows own;
    QWidget window;
    // The window spans x 50 to 250 and y 60 to 160: (100, 100) lies inside, while (400, 100) is to
    // its right.
    window.setGeometry(50, 60, 200, 100);
    window.show();
    EXPECT_TRUE(own.contain(Point{100, 100}));
    EXPECT_FALSE(own.contain(Point{400, 100}));
    window.hide();
    EXPECT_FALSE(own.contain(Point{100, 100}));
}

} // namespace velmo

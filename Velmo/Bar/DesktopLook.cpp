/*
 * Builds a light or dark palette and gives it to menus and message boxes. Both `apply` functions
 * ask `dark()` when they are called, so a window already styled keeps its colours when the scheme
 * changes until it is styled again.
 */
#include "Velmo/Bar/DesktopLook.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QSpacerItem>
#include <QStyle>
#include <algorithm>

namespace velmo {

namespace DesktopLook {

// The query lives in a function's static, made at first use, so it is ready even for code that
// runs during static initialisation.
ProcessWide<std::function<bool()>>& prefersDark() {
    static ProcessWide<std::function<bool()>> query;
    return query;
}

bool dark() {
    const auto query = prefersDark().get();
    return query && query();
}

QPalette palette(bool dark) {
    QPalette light = QApplication::style() ? QApplication::style()->standardPalette() : QPalette();
    if (!dark) return light;
    // Starts from the style's light palette, so a role not set below keeps its light colour.
    QPalette palette = light;
    const QColor window(0x2b, 0x2b, 0x2e), base(0x1e, 0x1e, 0x20), text(0xec, 0xec, 0xee);
    const QColor muted(0x8e, 0x8e, 0x93), highlight(0x2f, 0x6f, 0xd6);
    // Qt keeps separate colours for each group. Disabled differs only in its muted texts and its
    // grey highlight; the other roles are the same in all three.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, window.lighter(110));
        palette.setColor(group, QPalette::Button, window.lighter(120));
        palette.setColor(group, QPalette::WindowText, disabled ? muted : text);
        palette.setColor(group, QPalette::Text, disabled ? muted : text);
        palette.setColor(group, QPalette::ButtonText, disabled ? muted : text);
        palette.setColor(group, QPalette::PlaceholderText, muted);
        palette.setColor(group, QPalette::ToolTipBase, window);
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::Highlight, disabled ? window.lighter(140) : highlight);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Light, window.lighter(150));
        palette.setColor(group, QPalette::Midlight, window.lighter(130));
        palette.setColor(group, QPalette::Mid, window.darker(120));
        palette.setColor(group, QPalette::Dark, window.darker(150));
        palette.setColor(group, QPalette::Shadow, Qt::black);
        palette.setColor(group, QPalette::Link, highlight.lighter(140));
    }
    return palette;
}

void apply(QMenu& menu) {
    const QPalette look = palette(dark());
    menu.setPalette(look);
    // A submenu is a window of its own: it takes no palette from its parent.
    for (QAction* action : menu.actions())
        if (QMenu* submenu = action->menu()) apply(*submenu);
}

void apply(QMessageBox& box) {
    box.setWindowTitle(QStringLiteral("Velmo"));
    box.setPalette(palette(dark()));
    // The question is drawn larger than the window's font; its first line sets the width.
    QFont font = box.font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    font.setBold(true);
    const QString firstLine = box.text().section(QLatin1Char('\n'), 0, 0);
    const int wanted = std::min(QFontMetrics(font).horizontalAdvance(firstLine), widestBox);
    // A message box keeps its own size: a spacer in its layout is what widens it.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace DesktopLook

} // namespace velmo

#pragma once

// The desktop's look for the program's ordinary windows that the toolkit draws: the tray menu and
// the message boxes follow the desktop's light or dark colour scheme (Qt's own palette stays light
// on a dark desktop), and message boxes carry the program's name as their title, with their
// question inside, wide enough that neither is cut short.
//
// Thread contract: main thread only.

#include "Base/ProcessWide.h"

#include <functional>

class QMenu;
class QMessageBox;
class QPalette;

namespace velmo {

namespace DesktopLook {

// Asks whether the desktop prefers a dark colour scheme; the program puts its desktop's answer in
// place at start. Nothing means light.
ProcessWide<std::function<bool()>>& prefersDark();
bool dark();

QPalette palette(bool dark);

// Gives the menu and its submenus the desktop's look.
void apply(QMenu& menu);
// Titles the box "Velmo", gives it the desktop's look and the width its question needs on one line
// (up to a limit, past which the question wraps).
void apply(QMessageBox& box);

// The widest a message box grows for its question.
inline constexpr int widestBox = 560;

} // namespace DesktopLook

} // namespace velmo

#pragma once

// The pieces every settings page is built from: the shared fonts, a setting's title with its
// note, grouped sections and rows, and the note, error and notice lines. Controls get their
// setting's title as accessible name and its note as accessible description.
//
// Thread contract: main thread only.

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <string>

class QAbstractButton;
class QBoxLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velmo {

namespace SettingsFonts {
QFont note();      // the subheadline style
QFont heading();   // the headline style
QFont caption();   // the caption style
QFont emphasis();  // body, semibold
QFont code();      // body, monospaced
QFont title();     // 16 points, semibold
QFont text();      // 14 points
QFont textBold();  // 14 points, semibold
QFont small();     // 12 points
QFont smallCode(); // 12 points, monospaced
} // namespace SettingsFonts

namespace SettingsColors {
inline QColor error() {
    return QColor(0xd7, 0x26, 0x1e);
}
inline QColor notice() {
    return QColor(0xe0, 0x7a, 0x00);
}
// The widget's text colour at `opacity`: the grounds, edges and secondary lines drawn over a
// window of either scheme.
QColor faded(const QWidget& widget, double opacity);
} // namespace SettingsColors

namespace SettingsWidgets {

QString text(const std::string& utf8);
QString localized(const char* key);

// A title with an optional note under it.
QWidget* settingLabel(const QString& title, const QString& note, QWidget* parent = nullptr);
// A line of note text: secondary, error (red) or notice (orange).
enum class LineStyle { note, error, notice };
QLabel* line(const QString& text, LineStyle style, QWidget* parent = nullptr);
// A titled group of rows, added to `form`; its rows go into the returned layout.
QVBoxLayout* section(QVBoxLayout* form, const QString& header, QGroupBox** box = nullptr);
// A row: the setting's label at the leading side, `control` at the trailing side. The control is
// named after the title and described by the note.
QWidget* row(QVBoxLayout* rows, const QString& title, const QString& note, QWidget* control);
// A scrolling form page: returns the layout that takes its sections.
QVBoxLayout* formPage(QWidget* page);
// A flat button that reads as a link: the scheme's link colour, a focus ring while focused.
QPushButton* linkButton(const QString& title, QWidget* parent = nullptr);
// Gives `button` the symbol as its icon, `side` points square, drawn in the button's colour of
// `role` now and again whenever its palette changes, so that it keeps its contrast when the scheme
// changes or the button joins a window of another scheme.
void setSymbol(QAbstractButton* button, const char* symbol, QPalette::ColorRole role, int side = 14);
// Makes screen readers meet `widget` in `role` (a list, an item of one) where its class says
// nothing of what it is.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);
// Moves every widget inside `container` that Tab reaches, in their order, right after `anchor` in
// the window's Tab order; returns the last one moved (`anchor` when none).
QWidget* placeInTabOrderAfter(QWidget* anchor, QWidget* container);
// Names a control for screen readers.
void name(QWidget* control, const QString& title, const QString& note = {});
// A line between two parts of a window, shaped `HLine` or `VLine` like any frame, drawn as a
// hairline in the scheme's text colour faded to a trace: the frame's own line is the text colour
// itself, black on a light window and white on a dark one.
class Divider : public QFrame {
public:
    explicit Divider(Shape shape, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
// Gives `window` the palette of its scheme, and gives it first to the menus and the lists its
// combo boxes drop down: those are windows of their own, drawn in the application's menu palette
// rather than in their window's.
void applyScheme(QWidget& window, const QPalette& palette);

} // namespace SettingsWidgets

} // namespace velmo

/*
 * Turns a plain trace into a styled rich-text document and shows it in a window that is built once
 * and then reused. `showTrace` is the way in: it calls `make` if there is no window yet, empties
 * the document, then writes each line from `styleTrace` with a block format for its spacing and a
 * character format for its font and colour. `window_` also records whether anything was built, so
 * `orderOut` does nothing before the first trace.
 */
#include "Velmo/Sense/QtSenseDebugWindow.h"

#include "VelmoLogic/Sense/SenseTraceStyle.h"

#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

namespace velmo {

namespace {

constexpr int windowSide = 640;
constexpr int screenInset = 12;

// The label colours follow the palette's text, dimmed by alpha, while the others are fixed
// whatever the palette. There is no default case, so a compiler can warn about an enumerator left
// out; the last return covers a value outside the enumeration.
QColor colourOf(TraceColour colour, const QPalette& palette) {
    QColor text = palette.color(QPalette::WindowText);
    switch (colour) {
    case TraceColour::label:
        return text;
    case TraceColour::secondaryLabel:
        text.setAlphaF(0.55f);
        return text;
    case TraceColour::tertiaryLabel:
        text.setAlphaF(0.3f);
        return text;
    case TraceColour::green:
        return QColor(0x34, 0xC7, 0x59);
    case TraceColour::orange:
        return QColor(0xFF, 0x95, 0x00);
    case TraceColour::purple:
        return QColor(0xAF, 0x52, 0xDE);
    case TraceColour::teal:
        return QColor(0x30, 0xB0, 0xC7);
    case TraceColour::brown:
        return QColor(0xA2, 0x84, 0x5E);
    case TraceColour::red:
        return QColor(0xFF, 0x3B, 0x30);
    case TraceColour::indigo:
        return QColor(0x58, 0x56, 0xD6);
    case TraceColour::blue:
        return QColor(0x00, 0x7A, 0xFF);
    }
    return text;
}

QFont::Weight weightOf(TraceWeight weight) {
    switch (weight) {
    case TraceWeight::regular:
        return QFont::Normal;
    case TraceWeight::medium:
        return QFont::Medium;
    case TraceWeight::semibold:
        return QFont::DemiBold;
    case TraceWeight::bold:
        return QFont::Bold;
    case TraceWeight::heavy:
        return QFont::Black;
    }
    return QFont::Normal;
}

QTextCharFormat characterFormat(const TraceLineStyle& style, const QPalette& palette) {
    QFont font = style.font == TraceFont::monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                                     : QGuiApplication::font();
    font.setPointSizeF(style.size);
    font.setWeight(weightOf(style.weight));
    QColor colour = colourOf(style.colour, palette);
    // The two alphas multiply: a secondary label at 0.55 with a style alpha of 0.5 ends at 0.275.
    colour.setAlphaF(colour.alphaF() * static_cast<float>(style.alpha));
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(colour);
    return format;
}

QTextBlockFormat blockFormat(const TraceLineStyle& style) {
    QTextBlockFormat format;
    format.setTopMargin(style.spacingBefore);
    // A block margin shifts wrapped lines too, which leading spaces would not.
    format.setLeftMargin(style.indent);
    return format;
}

} // namespace

QtSenseDebugWindow::QtSenseDebugWindow() = default;

QtSenseDebugWindow::~QtSenseDebugWindow() = default;

void QtSenseDebugWindow::make() {
    window_ = std::make_unique<QWidget>(nullptr, Qt::Tool);
    window_->setWindowTitle(QStringLiteral("Velmo Sense Debug"));
    window_->setWindowFlag(Qt::WindowStaysOnTopHint);
    window_->setAttribute(Qt::WA_ShowWithoutActivating);
    window_->resize(windowSide, windowSide);
    text_ = new QTextEdit(window_.get());
    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(11);
    text_->setFont(font);
    text_->document()->setDocumentMargin(8);
    text_->setLineWrapMode(QTextEdit::WidgetWidth);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_);
}

void QtSenseDebugWindow::showTrace(const std::string& text) {
    if (!window_) make();
    QTextDocument* document = text_->document();
    document->clear();
    QTextCursor cursor(document);
    const QPalette palette = text_->palette();
    // Every line ends with a line feed, so the document ends with an empty block.
    for (const StyledTraceLine& line : styleTrace(text)) {
        // `insertBlock` passes the current block's format on to the new one, so each line sets its
        // own before its text goes in; the empty last block keeps the last line's.
        cursor.setBlockFormat(blockFormat(line.style));
        cursor.insertText(QString::fromStdString(line.text), characterFormat(line.style, palette));
        cursor.insertBlock();
    }
    text_->moveCursor(QTextCursor::Start);
    text_->verticalScrollBar()->setValue(0);

    // A visible window stays where it is, while a hidden one is placed anew on the pointer's
    // screen. With an available area 1920 wide from 0, x becomes 1920 - 640 - 12 = 1268. If the
    // pointer is on no screen the primary one serves, and without that the window isn't moved.
    if (!window_->isVisible()) {
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect visible = screen->availableGeometry();
            window_->move(visible.x() + visible.width() - window_->width() - screenInset,
                          visible.y() + screenInset);
        }
    }
    window_->show();
    window_->raise();
}

void QtSenseDebugWindow::orderOut() {
    if (window_) window_->hide();
}

} // namespace velmo

/*
 * Keeps a plain-text editor and an observable request in step, and sizes and paints the rounded
 * field around the editor. Typing goes through the binding's set function; a change of the request
 * comes back through showRequest, which writes it into the editor. The writing flag and a
 * comparison of texts keep the two directions from feeding each other. Both then call fit, which
 * derives the height from the text. Focus changes drive one value from 0 to 1, from which the
 * painting blends glow and border.
 */
#include "Velmo/Maker/MakerRequestEditor.h"

#include "Base/Text.h"
#include "Velmo/Bar/BarPainting.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QPainter>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

constexpr double radius = 12;

QColor withAlpha(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

} // namespace

// The bound request is not owned and must outlive this widget. It may be null, in which case
// nothing is subscribed and the editor's own text is measured.
MakerRequestEditor::MakerRequestEditor(Binding binding, QWidget* parent)
    : QWidget(parent), binding_(std::move(binding)) {
    auto* stack = new QVBoxLayout(this);
    // Leaves room for the glow, whose widest pen reaches 3 points outside the field.
    stack->setContentsMargins(3, 3, 3, 3);
    editor_ = new QPlainTextEdit(this);
    QFont font = editor_->font();
    font.setPointSizeF(14);
    editor_->setFont(font);
    editor_->setFrameShape(QFrame::NoFrame);
    // The field's ground is drawn under it; no style sheet, which would give its text the
    // application's palette instead of the window's.
    editor_->viewport()->setAutoFillBackground(false);
    // fit measures with the same margin of 12, so the two have to change together.
    editor_->document()->setDocumentMargin(12);
    editor_->setTabChangesFocus(true);
    editor_->installEventFilter(this);
    stack->addWidget(editor_);

    animation_ = new QVariantAnimation(this);
    animation_->setDuration(150);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        focus_ = value.toDouble();
        update();
    });

    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        // The change came from showRequest, so sending it back would write the request again.
        if (writing_) return;
        const std::string text = editor_->toPlainText().toStdString();
        if (binding_.set) binding_.set(text);
        fit();
    });
    if (binding_.request) token_ = binding_.request->subscribe([this] { showRequest(); });
    showRequest();
}

void MakerRequestEditor::setPrompt(const QString& prompt) {
    editor_->setPlaceholderText(prompt);
    editor_->setAccessibleName(prompt);
}

void MakerRequestEditor::showRequest() {
    if (binding_.request == nullptr) return;
    const QString wanted = QString::fromStdString(binding_.request->get());
    // When the request already holds what was typed, the texts match and the editor is left alone;
    // setPlainText would throw away the cursor position and the undo history.
    if (editor_->toPlainText() != wanted) {
        writing_ = true;
        editor_->setPlainText(wanted);
        editor_->moveCursor(QTextCursor::End);
        writing_ = false;
    }
    fit();
}

void MakerRequestEditor::fit() {
    const std::string text =
        binding_.request ? binding_.request->get() : editor_->toPlainText().toStdString();
    // Counts graphemes, not bytes, so an accented letter counts once. At 240 the bars stay off; at
    // 241 they may appear when needed.
    const auto policy =
        Text::graphemeCount(text) > quietLength ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    editor_->setVerticalScrollBarPolicy(policy);
    editor_->setHorizontalScrollBarPolicy(policy);
    // The text and one spare line, within the editor's bounds.
    QTextDocument measure;
    measure.setDefaultFont(editor_->font());
    measure.setDocumentMargin(12);
    // An empty request is measured as one space, which gives one line and no spare one.
    measure.setPlainText(QString::fromStdString(text.empty() ? std::string(" ") : text + "\n"));
    measure.setTextWidth(std::max(1, editor_->viewport()->width()));
    // Rounds up so the last line is not cut, then adds the layout's 3 points above and below. A
    // measured 150.2 gives 151 + 6 = 157; a measured 60 gives 66, which the clamp raises to 112.
    const int wanted = static_cast<int>(std::ceil(measure.size().height())) + 6;
    setFixedHeight(std::clamp(wanted, minimumHeight, maximumHeight));
}

void MakerRequestEditor::commitComposition() {
    // Without focus here, a running composition belongs to some other widget and must not be
    // committed.
    if (editor_->hasFocus()) QGuiApplication::inputMethod()->commit();
}

bool MakerRequestEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const double target = event->type() == QEvent::FocusIn ? 1 : 0;
        animation_->stop();
        if (reduceMotion_) {
            focus_ = target;
            update();
        } else {
            // Starts from the present amount, so losing focus at 0.5 eases from 0.5 back to 0
            // without a jump.
            animation_->setStartValue(focus_);
            animation_->setEndValue(target);
            animation_->start();
        }
    }
    // A new width changes where lines wrap. Setting the height may resize the editor again, but at
    // an unchanged width fit arrives at the same height and the chain ends.
    if (watched == editor_ && event->type() == QEvent::Resize) fit();
    return QWidget::eventFilter(watched, event);
}

void MakerRequestEditor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = palette().color(QPalette::WindowText);
    const QRectF bounds = QRectF(rect()).adjusted(3, 3, -3, -3);
    if (focus_ > 0) {
        // The glow: accent at 35 % around the field.
        for (int ring = 3; ring >= 1; --ring) {
            // Widest and faintest first: at full focus the pens are 6, 4 and 2 points wide at
            // alphas of 0.0875, about 0.117 and 0.175. They overlap, so the glow is strongest at
            // the field's edge.
            QPen pen(withAlpha(accent_, 0.35 * focus_ / (ring + 1)));
            pen.setWidthF(ring * 2.0);
            painter.setPen(pen);
            painter.drawPath(BarPainting::continuousRect(bounds, radius));
        }
    }
    painter.fillPath(BarPainting::continuousRect(bounds, radius), withAlpha(primary, 0.07));
    // Halfway through the fade the border is 1 point wide, midway between text colour and accent,
    // at alpha 0.51.
    const double line = 0.5 + focus_ * 1.0;
    QColor border;
    border.setRgbF(primary.redF() + (accent_.redF() - primary.redF()) * static_cast<float>(focus_),
                   primary.greenF() + (accent_.greenF() - primary.greenF()) * static_cast<float>(focus_),
                   primary.blueF() + (accent_.blueF() - primary.blueF()) * static_cast<float>(focus_),
                   static_cast<float>(0.12 + (0.9 - 0.12) * focus_));
    BarPainting::strokeInside(painter, BarShape{radius}, bounds, line, border);
}

} // namespace velmo

/*
 * Turns key presses into a shortcut: a mouse press starts the recording, an event filter on the
 * whole application catches the keys, pressOf translates them, and the recording object decides
 * what becomes of them. That object reports back through onRefresh, which rebuilds the label, and
 * onStopped, which takes the filter off again. Focus loss, hiding, a click outside and
 * deactivation of the window lead to stopRecording. The flag filtering_ tells whether the filter
 * is installed, so that installing and removing stay paired.
 */
#include "Velmo/Settings/ShortcutRecorderView.h"

#include "Locale/L10n.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace velmo {

namespace {

// Key symbols of keys whose Qt key does not carry one in tests and on platforms without X.
unsigned long keySymbolOf(const QKeyEvent& event) {
    // On X11 the native virtual key already is the key symbol; the mapping below serves events
    // that carry none.
    if (event.nativeVirtualKey() != 0) return event.nativeVirtualKey();
    const int key = event.key();
    // Printable ASCII has the same number as a Qt key and as an X key symbol. Qt names letters in
    // upper case, so the A key comes out as 0x41.
    if (key >= 0x20 && key < 0x7f) return static_cast<unsigned long>(key);
    static const std::pair<int, unsigned long> named[] = {
        {Qt::Key_Return, 0xff0d},  {Qt::Key_Enter, 0xff8d},     {Qt::Key_Tab, 0xff09},
        {Qt::Key_Backtab, 0xfe20}, {Qt::Key_Backspace, 0xff08}, {Qt::Key_Escape, 0xff1b},
        {Qt::Key_Delete, 0xffff},  {Qt::Key_Left, 0xff51},      {Qt::Key_Up, 0xff52},
        {Qt::Key_Right, 0xff53},   {Qt::Key_Down, 0xff54},      {Qt::Key_Home, 0xff50},
        {Qt::Key_End, 0xff57},     {Qt::Key_PageUp, 0xff55},    {Qt::Key_PageDown, 0xff56},
    };
    for (const auto& [qtKey, symbol] : named) {
        if (key == qtKey) return symbol;
    }
    // The F keys are consecutive in both numberings: F5 gives 0xffbe + 4 = 0xffc2.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return 0xffbe + static_cast<unsigned long>(key - Qt::Key_F1);
    return 0;
}

bool isModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt ||
           key == Qt::Key_AltGr || key == Qt::Key_Super_L || key == Qt::Key_Super_R ||
           key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_Hyper_L ||
           key == Qt::Key_Hyper_R;
}

} // namespace

std::optional<ShortcutRecording::Press> ShortcutRecorderView::pressOf(const QKeyEvent& event,
                                                                      const KeySymbolReader& keys) {
    if (isModifierKey(event.key()) || !keys) return std::nullopt;
    const auto key = keys(keySymbolOf(event));
    if (!key) return std::nullopt;
    // The modifiers come from the state in the event itself, so Control held with K gives the code
    // of K with Control set, without tracking the press of Control.
    const auto held = event.modifiers();
    Modifiers modifiers;
    if (held & Qt::ControlModifier) modifiers |= Modifier::Control;
    if (held & Qt::AltModifier) modifiers |= Modifier::Alt;
    if (held & Qt::ShiftModifier) modifiers |= Modifier::Shift;
    if (held & Qt::MetaModifier) modifiers |= Modifier::Super;
    return ShortcutRecording::Press{key->keyCode, modifiers, key->numericPad};
}

ShortcutRecorderView::ShortcutRecorderView(TaskQueue& main, KeySymbolReader keys, QWidget* parent)
    : QWidget(parent), recording_(main), keys_(std::move(keys)) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 6, 0);
    row->setSpacing(4);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::RichText);
    row->addWidget(label_, 1);
    clear_ = new QToolButton(this);
    clear_->setAutoRaise(true);
    clear_->setText(QStringLiteral("✕"));
    clear_->setAccessibleName(QString::fromStdString(L10n::t("common.clear")));
    // A button that takes no focus leaves it with this view, whose focusOutEvent would otherwise
    // end the recording.
    clear_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(clear_);
    connect(clear_, &QToolButton::clicked, this, [this] { recording_.clear(); });
    recording_.onRefresh = [this] { refresh(); };
    // clearFocus leads back into stopRecording through focusOutEvent, so the filter and its flag
    // are settled before it.
    recording_.onStopped = [this] {
        if (filtering_) {
            qApp->removeEventFilter(this);
            filtering_ = false;
        }
        if (hasFocus()) clearFocus();
    };
    refresh();
}

// The callbacks capture this view. Emptying them keeps recording_, which is destroyed after this
// body, from calling into it.
ShortcutRecorderView::~ShortcutRecorderView() {
    if (filtering_) qApp->removeEventFilter(this);
    recording_.onRefresh = nullptr;
    recording_.onStopped = nullptr;
    recording_.onCommit = nullptr;
}

void ShortcutRecorderView::setOnCommit(std::function<void(const std::string&)> onCommit) {
    recording_.onCommit = std::move(onCommit);
}

void ShortcutRecorderView::setValue(const std::string& value) {
    recording_.setValue(value);
}

QSize ShortcutRecorderView::sizeHint() const {
    return {160, 26};
}

// The filter goes on before the recording starts, so no press falls between the two. A call during
// a recording changes nothing.
void ShortcutRecorderView::startRecording() {
    if (recording_.recording()) return;
    if (!filtering_) {
        qApp->installEventFilter(this);
        filtering_ = true;
    }
    recording_.start();
}

// Leaves the filter alone: onStopped removes it when the recording reports its end.
void ShortcutRecorderView::stopRecording() {
    recording_.stop();
}

bool ShortcutRecorderView::eventFilter(QObject* watched, QEvent* event) {
    if (!recording_.recording()) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (auto press = pressOf(*key, keys_)) {
            // Qt stamps events in milliseconds and the recording is given seconds: 1500 becomes
            // 1.5.
            recording_.keyDown(*press, key->isAutoRepeat(), static_cast<double>(key->timestamp()) / 1000.0);
        }
        // Swallowed even when pressOf found nothing, so a lone modifier or an unknown key reaches
        // no other control either.
        return true;
    }
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        return true;
    case QEvent::MouseButtonPress: {
        // A click outside the control ends the recording; one inside changes nothing.
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The event may be on its way to another object, whose local coordinates mean nothing
        // here, so the global position is mapped. Returning false then lets the click do its
        // normal work.
        const QPoint local = mapFromGlobal(mouse->globalPosition().toPoint());
        if (!rect().contains(local)) stopRecording();
        return false;
    }
    case QEvent::WindowDeactivate:
        // The filter sees this event for other windows and widgets too; only the view's own window
        // counts.
        if (watched == window()) stopRecording();
        return false;
    default:
        return false;
    }
}

void ShortcutRecorderView::mousePressEvent(QMouseEvent* event) {
    // Taking the focus first makes another recorder that held it stop through its focusOutEvent
    // before this one starts.
    setFocus(Qt::MouseFocusReason);
    startRecording();
    event->accept();
}

void ShortcutRecorderView::focusOutEvent(QFocusEvent* event) {
    stopRecording();
    QWidget::focusOutEvent(event);
}

void ShortcutRecorderView::hideEvent(QHideEvent* event) {
    stopRecording();
    QWidget::hideEvent(event);
}

void ShortcutRecorderView::changeEvent(QEvent* event) {
    // The label's HTML contains the colours by value, so it must be built again when the palette
    // changes.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) refresh();
    QWidget::changeEvent(event);
}

void ShortcutRecorderView::refresh() {
    const auto shown = recording_.display();
    const QPalette& colors = palette();
    const QString secondary = colors.color(QPalette::PlaceholderText).name();
    const QString accent = colors.color(QPalette::Highlight).name();
    // The label reads rich text, so a key shown as < would be taken for the start of a tag if it
    // were not escaped.
    const QString main = QString::fromStdString(shown.text).toHtmlEscaped();
    QString html;
    switch (shown.style) {
    case ShortcutRecording::Display::Style::prompt:
        html = QStringLiteral("<span style=\"color:%1\">%2</span>").arg(accent, main);
        break;
    case ShortcutRecording::Display::Style::placeholder:
        html = QStringLiteral("<span style=\"color:%1\">%2</span>").arg(secondary, main);
        break;
    case ShortcutRecording::Display::Style::combination:
        html = main;
        break;
    case ShortcutRecording::Display::Style::plain:
        html = main;
        break;
    }
    label_->setText(html);
    setToolTip(QString::fromStdString(shown.tooltip));
    clear_->setVisible(shown.clearVisible);
    // Screen readers hear what the control shows: the combination by the names of its keys.
    setAccessibleDescription(QString::fromStdString(shown.text));
    update();
}

void ShortcutRecorderView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool accent = recording_.display().accentBorder;
    QColor border = accent ? palette().color(QPalette::Highlight) : palette().color(QPalette::Mid);
    // The recording's accent border goes first; focus alone gets a lighter shade of the same
    // highlight, so the two states can be told apart.
    if (hasFocus() && !accent) border = palette().color(QPalette::Highlight).lighter(130);
    painter.setPen(QPen(border, 1));
    painter.setBrush(palette().color(QPalette::Base));
    // Half a pixel inwards puts the 1-pixel line on whole pixels and inside the widget: at 160
    // wide it runs from 0.5 to 159.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
}

} // namespace velmo

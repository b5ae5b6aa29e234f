/*
 * Sends edits to the binding's setter, whether they arrive as typed text or as input method
 * events, and takes outside changes in through update. Both edit paths end in write, which drops a
 * value the getter already returns. setText does not emit textEdited, so filling the field from
 * the binding writes nothing back.
 */
#include "Velmo/Settings/ComposingTextField.h"

#include <QInputMethodEvent>

namespace velmo {

ComposingTextField::ComposingTextField(const QString& placeholder, Binding binding, QWidget* parent)
    : QLineEdit(parent), binding_(std::move(binding)) {
    setPlaceholderText(placeholder);
    setAccessibleName(placeholder);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (binding_.get) setText(QString::fromStdString(binding_.get()));
    connect(this, &QLineEdit::textEdited, this, [this](const QString& content) { write(content); });
}

void ComposingTextField::update(const QString& placeholder, Binding binding) {
    binding_ = std::move(binding);
    if (placeholderText() != placeholder) setPlaceholderText(placeholder);
    if (isComposing() || !binding_.get) return;
    const QString bound = QString::fromStdString(binding_.get());
    if (text() != bound) setText(bound);
}

QString ComposingTextField::composedText() const {
    QString content = text();
    // With "ab" in the field, the cursor at 1 and pre-edit "x", this gives "axb".
    if (!preedit_.isEmpty()) content.insert(cursorPosition(), preedit_);
    return content;
}

void ComposingTextField::inputMethodEvent(QInputMethodEvent* event) {
    QLineEdit::inputMethodEvent(event);
    // The base class runs first, so committed text and the cursor are current before the pre-edit
    // text is merged in.
    preedit_ = event->preeditString();
    write(composedText());
}

void ComposingTextField::write(const QString& content) {
    if (!binding_.set) return;
    const std::string next = content.toStdString();
    if (binding_.get && binding_.get() == next) return;
    // The owner answers a write by handing over a new binding, which destroys the old setter: the
    // copy keeps it whole until it returns.
    const auto set = binding_.set;
    set(next);
}

} // namespace velmo

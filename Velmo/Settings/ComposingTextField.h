#pragma once

// A one-line text field that keeps its binding correct while an input method composes: the
// binding follows every edit, the composition's pre-edit text included, and a change of the bound
// text from outside never replaces the field's contents while a composition is under way.
//
// Thread contract: main thread only.

#include <QLineEdit>
#include <functional>
#include <string>

namespace velmo {

class ComposingTextField : public QLineEdit {
public:
    struct Binding {
        std::function<std::string()> get;
        std::function<void(const std::string&)> set;
    };

    ComposingTextField(const QString& placeholder, Binding binding, QWidget* parent = nullptr);

    // Takes the newest binding and placeholder and shows the bound text, unless a composition is
    // under way or the text is already shown.
    void update(const QString& placeholder, Binding binding);
    bool isComposing() const { return !preedit_.isEmpty(); }
    // The field's text with the pre-edit text where the input method puts it.
    QString composedText() const;

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void write(const QString& content);

    Binding binding_;
    QString preedit_;
};

} // namespace velmo

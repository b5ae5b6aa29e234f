#pragma once

// The maker's request editor: a plain-text editor bound to the model's request, on a rounded field
// that grows with its text (one spare line) from 112 to 220 points and scrolls beyond. Its scroll
// bars stay hidden while the request has at most 240 characters. While focused its border turns
// accent with a soft glow, easing over 0.15 s unless motion is reduced. Its accessible name is its
// prompt, shown as the placeholder while the request is empty.
//
// Thread contract: main thread only.

#include "Base/Observable.h"

#include <QPlainTextEdit>
#include <QWidget>
#include <functional>
#include <string>

class QVariantAnimation;

namespace velmo {

class MakerRequestEditor : public QWidget {
public:
    static constexpr int minimumHeight = 112;
    static constexpr int maximumHeight = 220;
    static constexpr std::size_t quietLength = 240;

    struct Binding {
        Observable<std::string>* request = nullptr;
        std::function<void(const std::string&)> set;
    };

    MakerRequestEditor(Binding binding, QWidget* parent = nullptr);

    void setPrompt(const QString& prompt);
    void setReduceMotion(bool on) { reduceMotion_ = on; }
    void setAccent(const QColor& accent) { accent_ = accent; }
    QPlainTextEdit* editor() const { return editor_; }
    // Commits text an input method is still composing into the request.
    void commitComposition();
    // The border's focus amount now, 0 (resting) to 1 (focused).
    double focusAmount() const { return focus_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showRequest();
    void fit();

    Binding binding_;
    QPlainTextEdit* editor_ = nullptr;
    Signal::Token token_;
    QVariantAnimation* animation_ = nullptr;
    QColor accent_{0, 122, 255};
    double focus_ = 0;
    bool reduceMotion_ = false;
    bool writing_ = false;
};

} // namespace velmo

#pragma once

// The control in which the user records a shortcut by pressing it: a small rounded box showing
// the stored combination in the desktop's names of its keys. A mouse press starts recording (keyboard focus
// alone does not); while it records, an application-wide event filter takes every key press, so that no other
// control sees them. Key presses reach the recording as the program's key codes and the held modifiers.
//
// Thread contract: main thread only.

#include "VelmoLogic/Settings/ShortcutRecorder.h"

#include <QWidget>
#include <functional>
#include <string>

class QLabel;
class QToolButton;

namespace velmo {

class ShortcutRecorderView : public QWidget {
public:
    // `keys` reads the key symbols of key presses; without it no press records.
    ShortcutRecorderView(TaskQueue& main, KeySymbolReader keys, QWidget* parent = nullptr);
    ~ShortcutRecorderView() override;

    // Called with each recorded, cleared or confirmed combination.
    void setOnCommit(std::function<void(const std::string&)> onCommit);
    // The owner's stored value; a recording in progress goes on.
    void setValue(const std::string& value);
    const std::string& value() const { return recording_.value(); }
    bool isRecording() const { return recording_.recording(); }
    QLabel* label() const { return label_; }
    QToolButton* clearButton() const { return clear_; }

    QSize sizeHint() const override;

    // The program's key code and the held modifiers of a key event; nothing for a modifier alone
    // or a key the program has no code for.
    static std::optional<ShortcutRecording::Press> pressOf(const QKeyEvent& event,
                                                           const KeySymbolReader& keys);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void startRecording();
    void stopRecording();

    ShortcutRecording recording_;
    KeySymbolReader keys_;
    QLabel* label_ = nullptr;
    QToolButton* clear_ = nullptr;
    bool filtering_ = false;
};

} // namespace velmo

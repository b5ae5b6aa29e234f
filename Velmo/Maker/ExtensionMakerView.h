#pragma once

// The maker window's content, drawn from the maker's model: a header (wand symbol, title, note)
// and one of three faces by the model's phase. Input: the add/change choice, the extension picker
// when changing, the request editor, the example chips when adding, the model's message and a
// footer with the make button (disabled while signed out or expired, or when nothing can be made).
// Working: the request with a progress line, and cancel. Result: the made extension's summary, its
// changes, its code (shown on demand, copied as plain text), a trial on a sample, sharing, and
// install or save. Texts from the model are shown as plain text.
//
// The background is the bar surface of the window's theme (`auto` follows the desktop's scheme).
// Each time the view comes on screen it asks the model to refresh.
//
// Thread contract: main thread only.

#include "Base/Observable.h"
#include "Maker/ExtensionMakerModel.h"
#include "Velmo/Bar/BarBackground.h"

#include <QWidget>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velmo {

class FinderButton;
class FinderField;
class MakerRequestEditor;

class ExtensionMakerView : public QWidget {
public:
    explicit ExtensionMakerView(ExtensionMakerModel& model, QWidget* parent = nullptr);
    ~ExtensionMakerView() override;

    // The desktop's colour scheme, motion setting and accent.
    void setDesktop(bool dark, bool reduceMotion, const QColor& accent);
    // The theme drawn: the model's, with `auto` as `midnight` when dark and `glass` otherwise.
    BarAppearance::Theme effectiveTheme() const;
    // The key of the install or save button's title.
    static const char* installTitleKey(const ExtensionMakerModel& model);

    // For tests.
    MakerRequestEditor* requestEditor() const { return editor_; }
    FinderButton* makeButton() const { return make_; }
    QLabel* footerNote() const { return footer_; }
    QWidget* phaseContent() const { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Return makes (input) or installs (result); Escape cancels a make.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showPhase();
    QWidget* inputFace(QWidget* parent);
    QWidget* workingFace(QWidget* parent);
    QWidget* resultFace(QWidget* parent);
    void refreshInput();
    void refreshModify();
    void refreshResult();
    void refreshCode();
    void refreshTrial();
    void refreshShare();
    void refreshActions();
    void refreshMessage();
    void startTrial();
    template <typename T, typename F> void watch(Observable<T>& value, F refresh);

    ExtensionMakerModel& model_;
    std::shared_ptr<ExtensionMakerModel> keep_;
    BarBackground background_;
    bool dark_ = false;
    bool reduceMotion_ = false;
    QColor accent_{0, 122, 255};
    QVBoxLayout* phaseStack_ = nullptr;
    QWidget* content_ = nullptr;
    // Input face.
    MakerRequestEditor* editor_ = nullptr;
    QWidget* modify_ = nullptr;
    QWidget* chips_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* footer_ = nullptr;
    // The note under the window's title.
    QLabel* headerNote_ = nullptr;
    FinderButton* make_ = nullptr;
    // Result face.
    QWidget* summary_ = nullptr;
    QWidget* diff_ = nullptr;
    QWidget* code_ = nullptr;
    QWidget* trialLines_ = nullptr;
    FinderField* sample_ = nullptr;
    FinderButton* tryButton_ = nullptr;
    QWidget* share_ = nullptr;
    QWidget* actions_ = nullptr;
    FinderButton* install_ = nullptr;
    FinderButton* cancel_ = nullptr;
    std::vector<Signal::Token> tokens_;
};

} // namespace velmo

#pragma once

// The editor of one option an extension declares, by the option's kind: a text field, a text
// editor, a shortcut recorder with a switch to typing the combination, a check box, a choice
// list, a concealed field for a secret, or a heading. It shows the value the option resolves to
// now and writes every change at once through the settings model (keystroke by keystroke, every
// toggle and choice), so nothing waits for a Save. A secret stays a draft in the model until
// Return sends it to the keychain vault; a refused write keeps the draft and shows why. Where no
// keyring keeps secrets, the secret field is empty and disabled and says so.
//
// Thread contract: main thread only.

#include "Base/Observable.h"
#include "Extension/ExtensionOption.h"
#include "Extension/OptionValue.h"

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace velmo {

class SettingsModel;
class ShortcutRecorderView;

class OptionField : public QWidget {
public:
    OptionField(std::shared_ptr<SettingsModel> model, std::string extension, ExtensionOption option,
                QWidget* parent = nullptr);
    ~OptionField() override;

    // The value the option resolves to now, and its text ("1" and "0" for flags).
    OptionValue currentValue() const;
    std::string currentText() const;
    std::string secretAccount() const;
    std::string shortcutKey() const;

    // The controls, when the kind has them (for tests and the detail pane).
    QLineEdit* lineEdit() const { return line_; }
    QPlainTextEdit* textEditor() const { return editor_; }
    QCheckBox* checkBox() const { return check_; }
    QComboBox* picker() const { return picker_; }
    QLineEdit* secretField() const { return secret_; }
    QLabel* secretError() const { return secretError_; }
    QLabel* secretHint() const { return secretHint_; }
    ShortcutRecorderView* recorder() const { return recorder_; }
    QPushButton* modeButton() const { return modeButton_; }

private:
    void build();
    void buildShortcut();
    void refresh();
    void write(OptionValue value);

    std::shared_ptr<SettingsModel> model_;
    std::string extension_;
    ExtensionOption option_;
    std::vector<Signal::Token> tokens_;
    QVBoxLayout* stack_ = nullptr;
    QWidget* shortcutArea_ = nullptr;
    bool plainMode_ = false;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* editor_ = nullptr;
    QCheckBox* check_ = nullptr;
    QComboBox* picker_ = nullptr;
    QLineEdit* secret_ = nullptr;
    QLabel* secretHint_ = nullptr;
    QLabel* secretError_ = nullptr;
    ShortcutRecorderView* recorder_ = nullptr;
    QPushButton* modeButton_ = nullptr;
};

} // namespace velmo

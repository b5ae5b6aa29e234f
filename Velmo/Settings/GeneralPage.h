#pragma once

// The general page: the program's basic switches, the bar's behaviour, snippet offers, software
// updates and the interface language. Every control reads and writes the settings model; the page
// keeps nothing of its own.
//
// Thread contract: main thread only.

#include "Base/Observable.h"

#include <QWidget>
#include <memory>
#include <vector>

class QCheckBox;
class QGroupBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velmo {

class SettingsModel;

class GeneralPage : public QWidget {
public:
    explicit GeneralPage(std::shared_ptr<SettingsModel> model, QWidget* parent = nullptr);

    // The fixed hot key as the page shows it and screen readers name it.
    static QString hotKeyText();

private:
    void build();
    void buildUpdates();
    void refresh();

    std::shared_ptr<SettingsModel> model_;
    std::vector<Signal::Token> tokens_;
    QLabel* syncNotice_ = nullptr;
    QCheckBox* enabled_ = nullptr;
    QCheckBox* launchAtLogin_ = nullptr;
    QLabel* loginError_ = nullptr;
    QLabel* defaultAppTitle_ = nullptr;
    QPushButton* defaultAppButton_ = nullptr;
    QLabel* defaultAppError_ = nullptr;
    QCheckBox* autoCopy_ = nullptr;
    QCheckBox* focusPaste_ = nullptr;
    QCheckBox* optionClickPaste_ = nullptr;
    QComboBox* searchEngine_ = nullptr;
    QCheckBox* showLabels_ = nullptr;
    QComboBox* snippetInstall_ = nullptr;
    QVBoxLayout* updatesSlot_ = nullptr;
    QGroupBox* updates_ = nullptr;
    std::vector<Signal::Token> updateTokens_;
    QComboBox* language_ = nullptr;
};

} // namespace velmo

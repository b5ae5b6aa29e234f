/*
 * Builds the controls that suit one option's kind and keeps them in step with the settings model
 * in both directions. The constructor builds once, then subscribes, then runs a first refresh;
 * from there a user's edit goes through write() to the model, and a change in the model comes back
 * through refresh(). The two directions must not feed each other, so most handlers listen to
 * signals that only a user's action raises, and refresh() blocks the rest while it sets a value.
 * Secrets bypass write() and travel through the model's drafts. The shortcut editor alone is
 * rebuilt later, when its mode switches.
 */
#include "Velmo/Settings/OptionField.h"

#include "Extension/ShortcutCombo.h"
#include "Locale/L10n.h"
#include "Settings/OptionResolver.h"
#include "Velmo/Settings/SettingsWidgets.h"
#include "Velmo/Settings/ShortcutRecorderView.h"
#include "VelmoLogic/Settings/SettingsModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <utility>

namespace velmo {

using namespace SettingsWidgets;

namespace {

// Option labels come from the extension's declaration, so the format is fixed to plain text:
// QLabel's automatic mode would render a string that looks like markup instead of showing its
// characters.
QLabel* plainLabel(const std::string& content, QWidget* parent) {
    auto* label = new QLabel(text(content), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Extension descriptions pass through here along with the localized hints, hence plain text again.
QLabel* noteLine(const QString& content, QWidget* parent) {
    auto* label = line(content, LineStyle::note, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The arguments are moved into the members, so the body must read option_ and model_, not the
// parameters. The closing refresh() puts the first values into controls that build() mostly leaves
// blank.
OptionField::OptionField(std::shared_ptr<SettingsModel> model, std::string extension, ExtensionOption option,
                         QWidget* parent)
    : QWidget(parent), model_(std::move(model)), extension_(std::move(extension)),
      option_(std::move(option)) {
    build();
    // For this kind build() adds no control, so the widget hides and takes no subscriptions;
    // refresh() never runs for it.
    if (option_.kind == ExtensionOption::Kind::password) {
        hide();
        return;
    }
    tokens_.push_back(model_->settings.subscribe([this] { refresh(); }));
    if (option_.kind == ExtensionOption::Kind::secret) {
        tokens_.push_back(model_->secrets.drafts.subscribe([this] { refresh(); }));
        tokens_.push_back(model_->secrets.cache.subscribe([this] { refresh(); }));
        tokens_.push_back(model_->secrets.errors.subscribe([this] { refresh(); }));
        tokens_.push_back(model_->secrets.unavailable.subscribe([this] { refresh(); }));
        // Asked for after the subscriptions, so that whatever the load changes in the cache, the
        // errors or the availability reaches refresh().
        model_->loadSecret(secretAccount());
    }
    if (shortcutArea_) {
        tokens_.push_back(model_->listing.plainTextShortcuts.subscribe([this] {
            // The set holds keys of other shortcut options too, so a change may not concern this
            // field. Rebuilding only when its own mode differs leaves a control in use alone. The
            // condition must stay the same as the one that sets plainMode_ in buildShortcut(), or
            // the two would disagree about when to rebuild.
            const bool plain =
                !model_->mainQueue() || model_->listing.plainTextShortcuts->count(shortcutKey()) != 0;
            if (plain != plainMode_) buildShortcut();
        }));
    }
    refresh();
}

OptionField::~OptionField() = default;

// An extension with nothing stored has no entry in the map; the resolver then gets an empty set of
// stored values and works from the option's declaration.
OptionValue OptionField::currentValue() const {
    const auto& options = model_->settings->extensionOptions;
    const auto stored = options.find(extension_);
    return OptionResolver::currentValue(option_, stored == options.end() ? OptionResolver::StoredValues{}
                                                                         : stored->second);
}

std::string OptionField::currentText() const {
    return currentValue().scriptString();
}

// One key for loading, drafting, committing and looking up the cache and errors. All of them must
// use it, or a draft would not be found again by refresh().
std::string OptionField::secretAccount() const {
    return OptionResolver::keychainAccount(extension_, option_.identifier);
}

// Joins both identifiers, since option identifiers alone could repeat between extensions:
// extension "notes" with option "open" gives "notes/open".
std::string OptionField::shortcutKey() const {
    return extension_ + "/" + option_.identifier;
}

void OptionField::write(OptionValue value) {
    model_->setOptionValue(extension_, option_.identifier, std::move(value));
}

void OptionField::build() {
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(4);
    const QString label = text(option_.label);
    switch (option_.kind) {
    case ExtensionOption::Kind::heading: {
        auto* heading = plainLabel(option_.label, this);
        heading->setFont(SettingsFonts::emphasis());
        stack_->addWidget(heading);
        break;
    }
    case ExtensionOption::Kind::boolean:
        check_ = new QCheckBox(label, this);
        // clicked comes from the user and not from setChecked(), so refresh() can set the box
        // without writing back.
        connect(check_, &QCheckBox::clicked, this, [this](bool on) { write(OptionValue::boolean(on)); });
        stack_->addWidget(check_);
        break;
    case ExtensionOption::Kind::string:
        stack_->addWidget(plainLabel(option_.label, this));
        if (option_.multiline) {
            editor_ = new QPlainTextEdit(this);
            editor_->setFixedHeight(70);
            // Tab moves on to the next control instead of being typed into the text, so the
            // keyboard can leave the editor.
            editor_->setTabChangesFocus(true);
            name(editor_, label);
            connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
                // textChanged also fires for changes that are not typing, so a text equal to the
                // resolved value is not written again.
                const std::string typed = editor_->toPlainText().toStdString();
                if (typed != currentText()) write(OptionValue::string(typed));
            });
            stack_->addWidget(editor_);
        } else if (ShortcutOption::isShortcut(option_)) {
            shortcutArea_ = new QWidget(this);
            stack_->addWidget(shortcutArea_);
            buildShortcut();
        } else {
            line_ = new QLineEdit(this);
            name(line_, label);
            // textEdited, unlike textChanged, stays silent on setText(), which refresh() calls.
            connect(line_, &QLineEdit::textEdited, this,
                    [this](const QString& typed) { write(OptionValue::string(typed.toStdString())); });
            stack_->addWidget(line_);
        }
        break;
    case ExtensionOption::Kind::multiple: {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(plainLabel(option_.label, this));
        picker_ = new QComboBox(this);
        name(picker_, label);
        if (option_.allowNone) picker_->addItem(localized("extensions.optionNone"), QString());
        for (std::size_t index = 0; index < option_.values.size(); ++index) {
            // Labels may be fewer than values: with values a, b, c and labels A, B, index 2 fails
            // the test and the third entry shows "c" itself. The value always goes in as the
            // item's data, which is what gets written and searched for.
            const std::string& shown =
                index < option_.valueLabels.size() ? option_.valueLabels[index] : option_.values[index];
            picker_->addItem(text(shown), text(option_.values[index]));
        }
        // activated is raised by a user's choice, not by setCurrentIndex(), so only real choices
        // are written.
        connect(picker_, &QComboBox::activated, this, [this](int index) {
            write(OptionValue::string(picker_->itemData(index).toString().toStdString()));
        });
        row->addWidget(picker_);
        row->addStretch(1);
        stack_->addLayout(row);
        break;
    }
    case ExtensionOption::Kind::secret:
        stack_->addWidget(plainLabel(option_.label, this));
        secret_ = new QLineEdit(this);
        secret_->setEchoMode(QLineEdit::Password);
        name(secret_, label, localized("extensions.secretHint"));
        connect(secret_, &QLineEdit::textEdited, this, [this](const QString& typed) {
            const std::string account = secretAccount();
            // Only the draft changes here; the change notifies refresh(), which finds the field
            // already showing the draft and leaves it alone.
            model_->secrets.drafts.modify([&](auto& drafts) { drafts[account] = typed.toStdString(); });
        });
        connect(secret_, &QLineEdit::returnPressed, this, [this] { model_->commitSecret(secretAccount()); });
        stack_->addWidget(secret_);
        secretHint_ = noteLine(localized("extensions.secretHint"), this);
        stack_->addWidget(secretHint_);
        secretError_ = line(QString(), LineStyle::error, this);
        secretError_->setTextFormat(Qt::PlainText);
        secretError_->hide();
        stack_->addWidget(secretError_);
        break;
    case ExtensionOption::Kind::password:
        // Returns rather than breaks, so that the description below is not added either.
        return;
    }
    if (option_.description) stack_->addWidget(noteLine(text(*option_.description), this));
}

// Fills the shortcut area with either the recorder or a text field, plus the link that switches
// between them. It runs once from build() and again on each change of mode, reading the current
// value afresh, so the value survives the switch.
void OptionField::buildShortcut() {
    // The button that asked for the switch may be the one replaced: it goes once its click ends.
    for (auto* child : shortcutArea_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    // A widget holds one layout at a time, so the old one must go before the new one can be
    // installed. Deleting a layout does not delete the widgets it arranged; those are handled
    // above.
    delete shortcutArea_->layout();
    // refresh() acts on whichever of these pointers is set. Clearing both keeps it away from the
    // widgets waiting to be deleted, and the branches below set just one.
    line_ = nullptr;
    recorder_ = nullptr;
    auto* area = new QVBoxLayout(shortcutArea_);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(4);
    TaskQueue* main = model_->mainQueue();
    // The recorder takes the main queue by reference, so without a queue the field is in text mode
    // whatever the set says.
    plainMode_ = !main || model_->listing.plainTextShortcuts->count(shortcutKey()) != 0;
    const QString label = text(option_.label);
    if (!plainMode_) {
        recorder_ = new ShortcutRecorderView(*main, model_->keySymbols(), shortcutArea_);
        recorder_->setFixedHeight(26);
        recorder_->setValue(currentText());
        name(recorder_, label, localized("extensions.shortcutHint"));
        recorder_->setOnCommit([this](const std::string& value) { write(OptionValue::string(value)); });
        area->addWidget(recorder_);
        area->addWidget(noteLine(localized("extensions.shortcutHint"), shortcutArea_));
        modeButton_ = linkButton(localized("extensions.enterAsText"), shortcutArea_);
    } else {
        line_ = new QLineEdit(text(currentText()), shortcutArea_);
        name(line_, label);
        connect(line_, &QLineEdit::textEdited, this,
                [this](const QString& typed) { write(OptionValue::string(typed.toStdString())); });
        area->addWidget(line_);
        modeButton_ = linkButton(localized("extensions.recordShortcut"), shortcutArea_);
    }
    connect(modeButton_, &QPushButton::clicked, this, [this] {
        const std::string key = shortcutKey();
        model_->listing.plainTextShortcuts.modify([&](auto& keys) {
            // erase() returns how many keys it removed: 1 means the key was there and is now gone,
            // 0 means it was absent and is inserted. The rebuild comes from the constructor's
            // subscription, not from here.
            if (!keys.erase(key)) keys.insert(key);
        });
    });
    area->addWidget(modeButton_, 0, Qt::AlignLeading);
}

// Brings whichever controls exist up to the model's state. It also runs in answer to the field's
// own edits, so it must not disturb a control that already shows the right value.
void OptionField::refresh() {
    const QString current = text(currentText());
    // setText() moves the cursor to the end. After typing in the middle of a word the text is
    // already equal, so skipping the call keeps the cursor in place.
    if (line_ && line_->text() != current) line_->setText(current);
    if (editor_ && editor_->toPlainText() != current) {
        // setPlainText() raises textChanged, which would run the write handler; the blocker stops
        // that until the end of this block.
        const QSignalBlocker quiet(editor_);
        editor_->setPlainText(current);
    }
    if (check_) check_->setChecked(current == QStringLiteral("1"));
    if (picker_) {
        const QSignalBlocker quiet(picker_);
        // A value that is not among the entries gives -1, which leaves the box with no choice
        // shown.
        picker_->setCurrentIndex(picker_->findData(current));
    }
    if (recorder_ && recorder_->value() != current.toStdString()) recorder_->setValue(current.toStdString());
    if (secret_) {
        if (model_->secrets.unavailable.get()) {
            // Nothing typed here could be kept: the field holds nothing and takes nothing.
            if (!secret_->text().isEmpty()) secret_->clear();
            secret_->setEnabled(false);
            secretHint_->hide();
            secretError_->setText(localized("extensions.secretNoKeyring"));
            secretError_->show();
            // Leaves before the lookups below, which would put a draft or cached secret back into
            // the field.
            return;
        }
        const std::string account = secretAccount();
        const auto& drafts = model_->secrets.drafts.get();
        const auto& cache = model_->secrets.cache.get();
        QString shown;
        // The draft wins over the cached secret, so unsaved typing is not overwritten when the
        // cache changes. With neither, the field is empty.
        if (const auto draft = drafts.find(account); draft != drafts.end()) {
            shown = text(draft->second);
        } else if (const auto cached = cache.find(account); cached != cache.end()) {
            shown = text(cached->second);
        }
        if (secret_->text() != shown) secret_->setText(shown);
        const auto& errors = model_->secrets.errors.get();
        const auto error = errors.find(account);
        secretError_->setText(error == errors.end() ? QString() : text(error->second));
        secretError_->setVisible(error != errors.end());
    }
}

} // namespace velmo

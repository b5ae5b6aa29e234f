/*
 * Builds a settings page whose controls mirror the settings model in both directions. A user's
 * change leaves through a signal handler that either copies the settings record, alters one field
 * and sets the copy, or calls the login, language, default-app or update object. Changes return
 * through subscriptions that call refresh(), which re-reads the model and writes to the widgets
 * with their signals blocked, so a refresh is not taken for a user's change. build() must run
 * before refresh(), which uses the widget pointers unchecked. The update section stands apart:
 * buildUpdates() removes and remakes it when the checker changes.
 */
#include "Velmo/Settings/GeneralPage.h"

#include "Actions/HotKey.h"
#include "Actions/SearchChoices.h"
#include "Locale/L10n.h"
#include "Locale/Localizer.h"
#include "Velmo/Settings/SettingsWidgets.h"
#include "VelmoLogic/Settings/SettingsModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace velmo {

using namespace SettingsWidgets;

namespace {

// A switch bound to one Boolean of the settings record: a flip writes a changed copy back.
QCheckBox* recordSwitch(QVBoxLayout* rows, SettingsModel& model, const char* title, const char* note,
                        bool VelmoSettings::*field) {
    // The handler keeps a reference to the model, which the page's shared pointer holds alive, and
    // reaches the field through a member pointer, so one function serves several switches. The
    // record is copied at the moment of the flip, not at build time; an earlier copy would write
    // stale values over the other fields.
    auto* box = new QCheckBox;
    row(rows, localized(title), localized(note), box);
    QObject::connect(box, &QCheckBox::toggled, box, [&model, field](bool on) {
        VelmoSettings next = model.settings.get();
        next.*field = on;
        model.settings.set(std::move(next));
    });
    return box;
}

} // namespace

// The subscriptions come after build() because their callback writes to widgets that build()
// creates, and the first refresh() then fills those widgets from the model. The callback calls
// refresh() directly, in spite of its name, and re-reads the page's values rather than just the
// one that changed.
GeneralPage::GeneralPage(std::shared_ptr<SettingsModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
    build();
    auto refreshSoon = [this] { refresh(); };
    tokens_.push_back(model_->settings.subscribe(refreshSoon));
    tokens_.push_back(model_->login.launchAtLogin.subscribe(refreshSoon));
    tokens_.push_back(model_->login.error.subscribe(refreshSoon));
    tokens_.push_back(model_->sync.notice.subscribe(refreshSoon));
    tokens_.push_back(model_->language()->choice.subscribe(refreshSoon));
    auto& defaultApp = *model_->defaultApp();
    tokens_.push_back(defaultApp.currentAppName.subscribe(refreshSoon));
    tokens_.push_back(defaultApp.isVelmo.subscribe(refreshSoon));
    tokens_.push_back(defaultApp.busy.subscribe(refreshSoon));
    tokens_.push_back(defaultApp.error.subscribe(refreshSoon));
    tokens_.push_back(model_->updates.subscribe([this] { buildUpdates(); }));
    refresh();
    // The row asks who opens extension files each time it comes on screen.
    model_->defaultApp()->refresh();
}

QString GeneralPage::hotKeyText() {
    return QString::fromStdString(HotKey::launchText());
}

void GeneralPage::build() {
    auto* form = formPage(this);
    SettingsModel& model = *model_;

    syncNotice_ = line({}, LineStyle::notice);
    form->addWidget(syncNotice_);

    auto* basic = section(form, localized("settings.general.sectionBasic"));
    enabled_ = recordSwitch(basic, model, "settings.general.enabled", "settings.general.enabledNote",
                            &VelmoSettings::enabled);
    launchAtLogin_ = new QCheckBox;
    row(basic, localized("settings.general.launchAtLogin"), localized("settings.general.launchNote"),
        launchAtLogin_);
    // This switch is not a field of the settings record: the request goes to the model, while
    // refresh() takes the box's state from login.launchAtLogin and the line below it from
    // login.error.
    connect(launchAtLogin_, &QCheckBox::toggled, this, [this](bool on) { model_->changeLaunchAtLogin(on); });
    loginError_ = line({}, LineStyle::error);
    basic->addWidget(loginError_);

    auto* openerRow = new QWidget;
    auto* openerLayout = new QHBoxLayout(openerRow);
    openerLayout->setContentsMargins(0, 0, 0, 0);
    auto* openerLabel = new QWidget(openerRow);
    auto* openerStack = new QVBoxLayout(openerLabel);
    openerStack->setContentsMargins(0, 0, 0, 0);
    openerStack->setSpacing(2);
    defaultAppTitle_ = new QLabel(openerLabel);
    defaultAppTitle_->setWordWrap(true);
    openerStack->addWidget(defaultAppTitle_);
    openerStack->addWidget(line(localized("settings.general.defaultApp.note"), LineStyle::note, openerLabel));
    openerLayout->addWidget(openerLabel, 1);
    defaultAppButton_ = new QPushButton(localized("settings.general.defaultApp.button"), openerRow);
    openerLayout->addWidget(defaultAppButton_, 0, Qt::AlignVCenter);
    basic->addWidget(openerRow);
    connect(defaultAppButton_, &QPushButton::clicked, this, [this] { model_->defaultApp()->makeDefault(); });
    defaultAppError_ = line({}, LineStyle::error);
    basic->addWidget(defaultAppError_);

    auto* bar = section(form, localized("settings.general.sectionBar"));
    auto* hotKey = new QLabel(hotKeyText());
    hotKey->setFont(SettingsFonts::code());
    hotKey->setTextInteractionFlags(Qt::NoTextInteraction);
    row(bar, localized("settings.general.invokeBar"), localized("settings.general.invokeNote"), hotKey);
    hotKey->setAccessibleName(hotKeyText());
    autoCopy_ = recordSwitch(bar, model, "settings.general.autoCopy", "settings.general.autoCopyNote",
                             &VelmoSettings::autoCopyOnDrag);
    focusPaste_ = recordSwitch(bar, model, "settings.general.focusPaste", "settings.general.focusPasteNote",
                               &VelmoSettings::focusPaste);
    optionClickPaste_ =
        recordSwitch(bar, model, "settings.general.optionClickPaste", "settings.general.optionClickPasteNote",
                     &VelmoSettings::optionClickPaste);
    searchEngine_ = new QComboBox;
    // The item data carries the engine's number for findData() in refresh(), while the handler
    // below uses the row as an index into allSearchEngines. The two agree only while rows are
    // added in that list's order with nothing inserted between them.
    for (const auto engine : allSearchEngines)
        searchEngine_->addItem(text(SearchEngines::displayName(engine)), static_cast<int>(engine));
    row(bar, localized("settings.general.searchEngine"), localized("settings.general.searchEngineNote"),
        searchEngine_);
    connect(searchEngine_, &QComboBox::activated, this, [this](int index) {
        VelmoSettings next = model_->settings.get();
        next.searchEngine = allSearchEngines.at(static_cast<std::size_t>(index));
        model_->settings.set(std::move(next));
    });
    showLabels_ = recordSwitch(bar, model, "settings.general.showLabels", "settings.general.showLabelsNote",
                               &VelmoSettings::showLabels);

    auto* snippets = section(form, localized("settings.general.snippetInstall"));
    snippetInstall_ = new QComboBox;
    // These rows carry no data: refresh() uses the mode's enum value as the row, and the handler
    // uses the row as an index into the list. The enum must therefore count from 0 in the list's
    // order, or the box would show one mode and store another.
    for (const auto mode : allSnippetInstallModes)
        snippetInstall_->addItem(
            text(L10n::t("settings.general.snippetInstall." + std::string(rawValue(mode)))));
    row(snippets, localized("settings.general.snippetInstall"), {}, snippetInstall_);
    connect(snippetInstall_, &QComboBox::activated, this, [this](int index) {
        VelmoSettings next = model_->settings.get();
        next.snippetInstall = allSnippetInstallModes.at(static_cast<std::size_t>(index));
        model_->settings.set(std::move(next));
    });
    snippets->addWidget(line(localized("settings.general.snippetInstallNote"), LineStyle::note));

    // A nested layout holds the update section's place, so that buildUpdates() can remove and add
    // the box later without disturbing the order of the sections around it.
    updatesSlot_ = new QVBoxLayout;
    updatesSlot_->setContentsMargins(0, 0, 0, 0);
    form->addLayout(updatesSlot_);
    buildUpdates();

    auto* languageRows = section(form, localized("settings.general.language"));
    language_ = new QComboBox;
    const auto current = autonym(AppLanguages::resolve(Localizer::osLanguages()));
    language_->addItem(text(L10n::f("language.systemWithCurrent", {std::string(current)})),
                       static_cast<int>(AppLanguage::system));
    // The separator takes a row of its own, so rows and languages do not line up: the system entry
    // is row 0, the separator row 1 and the first supported language row 2. For that reason both
    // the handler and refresh() go by item data, and the handler ignores a row without data.
    language_->insertSeparator(1);
    for (const auto language : AppLanguages::supported())
        language_->addItem(text(std::string(autonym(language))), static_cast<int>(language));
    row(languageRows, localized("settings.general.language"), {}, language_);
    connect(language_, &QComboBox::activated, this, [this](int index) {
        const QVariant data = language_->itemData(index);
        if (!data.isValid()) return;
        // The window may rebuild this page from inside `select`; nothing of it is used afterwards.
        auto language = model_->language();
        language->select(static_cast<AppLanguage>(data.toInt()));
    });
    languageRows->addWidget(line(localized("settings.general.languageNote"), LineStyle::note));
    form->addStretch(1);
}

void GeneralPage::buildUpdates() {
    // The subscriptions go first: their callback holds plain pointers to the check box and label
    // inside the box that is deleted next. On the first call updates_ is null and the delete does
    // nothing; without a checker the slot stays empty.
    updateTokens_.clear();
    delete updates_;
    updates_ = nullptr;
    auto checker = model_->updates.get();
    if (!checker) return;
    auto* rows = new QVBoxLayout;
    auto* box = new QGroupBox(localized("settings.update.section"));
    box->setAccessibleName(box->title());
    box->setLayout(rows);
    updatesSlot_->addWidget(box);
    updates_ = box;
    if (!checker->isAvailable()) {
        // Nothing to check here: one line says where updates come from.
        rows->addWidget(line(localized("settings.update.fromPackage"), LineStyle::note));
        return;
    }
    auto* automatic = new QCheckBox;
    row(rows, localized("settings.update.auto"), {}, automatic);
    auto* checkNow = new QPushButton(localized("settings.update.checkNow"));
    rows->addWidget(checkNow, 0, Qt::AlignLeading);
    auto* last = line({}, LineStyle::note);
    rows->addWidget(last);
    std::weak_ptr<UpdateChecker> weak = checker;
    connect(automatic, &QCheckBox::toggled, box, [weak](bool on) {
        if (auto updates = weak.lock()) updates->setAutoCheck(on);
    });
    connect(checkNow, &QPushButton::clicked, box, [weak] {
        if (auto updates = weak.lock()) updates->checkNow();
    });
    // Setting the check box from the checker must not emit toggled, which would send the same
    // value back through setAutoCheck(). The direct call at the end fills the box and the note
    // before any change is announced.
    auto show = [checker, automatic, last] {
        const QSignalBlocker block(automatic);
        automatic->setChecked(checker->autoCheck.get());
        last->setText(text(checker->lastCheckedNote()));
    };
    updateTokens_.push_back(checker->autoCheck.subscribe(show));
    updateTokens_.push_back(checker->lastChecked.subscribe(show));
    show();
}

void GeneralPage::refresh() {
    const VelmoSettings& settings = model_->settings.get();
    // setChecked() emits toggled when the state changes, and the handlers write to the model this
    // page listens to. Blocking the signal breaks that circle; the box still repaints.
    const auto setSwitch = [](QCheckBox* box, bool on) {
        const QSignalBlocker block(box);
        box->setChecked(on);
    };
    setSwitch(enabled_, settings.enabled);
    setSwitch(launchAtLogin_, model_->login.launchAtLogin.get());
    setSwitch(autoCopy_, settings.autoCopyOnDrag);
    setSwitch(focusPaste_, settings.focusPaste);
    setSwitch(optionClickPaste_, settings.optionClickPaste);
    setSwitch(showLabels_, settings.showLabels);
    {
        const QSignalBlocker block(searchEngine_);
        searchEngine_->setCurrentIndex(searchEngine_->findData(static_cast<int>(settings.searchEngine)));
    }
    {
        const QSignalBlocker block(snippetInstall_);
        snippetInstall_->setCurrentIndex(static_cast<int>(settings.snippetInstall));
    }
    {
        const QSignalBlocker block(language_);
        language_->setCurrentIndex(language_->findData(static_cast<int>(model_->language()->choice.get())));
    }
    // An absent text hides the label, so it takes no room in the layout; a present but empty one
    // would still be shown.
    const auto showLine = [](QLabel* label, const std::optional<std::string>& content) {
        label->setText(content ? text(*content) : QString());
        label->setVisible(content.has_value());
    };
    showLine(syncNotice_, model_->sync.notice.get());
    showLine(loginError_, model_->login.error.get());
    const auto& defaultApp = *model_->defaultApp();
    showLine(defaultAppError_, defaultApp.error.get());
    const auto& appName = defaultApp.currentAppName.get();
    // An absent name and an empty one read the same: the sentence then carries the "none" text
    // instead of a gap.
    const std::string shown =
        appName && !appName->empty() ? *appName : L10n::t("settings.general.defaultApp.none");
    defaultAppTitle_->setText(text(L10n::f("settings.general.defaultApp.status", {shown})));
    defaultAppButton_->setEnabled(!defaultApp.busy.get() && !defaultApp.isVelmo.get());
    defaultAppButton_->setAccessibleDescription(defaultAppTitle_->text());
}

} // namespace velmo

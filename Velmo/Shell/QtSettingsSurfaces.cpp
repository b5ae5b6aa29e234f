/*
 * Puts the settings model and the Qt windows behind the ports that the shell's wiring uses. The
 * wiring writes into the model through a bridge, and changes made in the model come back through
 * one shared callback slot. The surfaces make the model first, then build the windows over that
 * same model. Questions to the user become message boxes whose answer is the index of the clicked
 * button.
 */
#include "Velmo/Shell/QtSettingsSurfaces.h"

#include "Maker/ExtensionMakerModel.h"
#include "Storefront/StoreModel.h"
#include "Velmo/Bar/DesktopLook.h"
#include "Velmo/Bar/QtPanelWindow.h"
#include "Velmo/Maker/ExtensionMakerWindow.h"
#include "Velmo/Settings/SettingsWindow.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <array>
#include <utility>

namespace velmo {

namespace {

// Read in both directions, by pageName and pageNamed. A page without a row would be reported as
// "general" and could not be opened by name. The size must equal the number of rows: a larger one
// would leave a null name for pageNamed to compare with.
constexpr std::array<std::pair<SettingsPage, const char*>, 8> pageNames = {{
    {SettingsPage::general, "general"},
    {SettingsPage::appearance, "appearance"},
    {SettingsPage::actions, "actions"},
    {SettingsPage::sense, "sense"},
    {SettingsPage::extensions, SettingsPages::extensions},
    {SettingsPage::store, SettingsPages::store},
    {SettingsPage::excluded, "excluded"},
    {SettingsPage::sync, "sync"},
}};

} // namespace

SettingsModelBridge::SettingsModelBridge(const VelmoSettings& settings,
                                         std::shared_ptr<LanguageModel> language,
                                         SettingsModel::Services services)
    : onChange_(std::make_shared<std::function<void(const VelmoSettings&)>>()) {
    // The model's callback holds the shared slot, not this bridge, so the handler can be set after
    // the model is made and the callback stays valid even if the model outlives the bridge.
    model_ = SettingsModel::make(
        settings, std::move(language),
        [onChange = onChange_](const VelmoSettings& changed) {
            // The slot is empty until setOnChange fills it; changes before that are passed to
            // nobody.
            if (*onChange) (*onChange)(changed);
        },
        std::move(services));
}

// Replaces what is inside the slot, not the slot itself, because the model's callback holds the
// same pointer. An empty function stops the reports.
void SettingsModelBridge::setOnChange(std::function<void(const VelmoSettings&)> onChange) {
    *onChange_ = std::move(onChange);
}

void SettingsModelBridge::setOnVersionClick(std::function<void()> onClick) {
    model_->onVersionClick = std::move(onClick);
}

// Merges instead of replacing: only handlers that are set are taken over, so a partial set leaves
// the others as they were. An empty handler therefore cannot clear one set earlier.
void SettingsModelBridge::setHandlers(SettingsHandlers handlers) {
    auto& into = model_->handlers;
    if (handlers.install) into.install = std::move(handlers.install);
    if (handlers.installFromClipboard) into.installFromClipboard = std::move(handlers.installFromClipboard);
    if (handlers.remove) into.remove = std::move(handlers.remove);
    if (handlers.setSync) into.setSync = std::move(handlers.setSync);
    if (handlers.senseLearned) into.senseLearned = std::move(handlers.senseLearned);
    if (handlers.senseClear)
        into.senseClear = [clear = std::move(handlers.senseClear)](std::optional<std::string> app) {
            clear(app);
        };
    if (handlers.senseGrowth) into.senseGrowth = std::move(handlers.senseGrowth);
    if (handlers.senseAccept) into.senseAccept = std::move(handlers.senseAccept);
    if (handlers.senseDismiss) into.senseDismiss = std::move(handlers.senseDismiss);
    if (handlers.senseSetRule) into.senseSetRule = std::move(handlers.senseSetRule);
    if (handlers.senseSetIntent) into.senseSetIntent = std::move(handlers.senseSetIntent);
    if (handlers.senseRelaySet) into.senseRelaySet = std::move(handlers.senseRelaySet);
    // The assistant's handlers answer at once here; the model takes answers through completions.
    if (handlers.chatgptLoad)
        into.chatgptLoad =
            [load = std::move(handlers.chatgptLoad)](std::function<void(bool, ChatGPTLoginState)> done) {
                // `done` is called before chatgptLoad returns, so a caller must be ready for the
                // answer at that moment.
                auto [on, state] = load();
                done(on, std::move(state));
            };
    if (handlers.chatgptSetEnabled) into.chatgptSetEnabled = std::move(handlers.chatgptSetEnabled);
    if (handlers.chatgptLogin)
        into.chatgptLogin =
            [login = std::move(handlers.chatgptLogin)](std::function<void(ChatGPTLoginOutcome)> done) {
                done(ChatGPTLoginOutcome{ChatGPTLoginOutcome::Kind::failed, login()});
            };
    if (handlers.chatgptLogout)
        into.chatgptLogout = [logout = std::move(handlers.chatgptLogout)](std::function<void()> done) {
            // The logout finishes before `done` runs, so whoever waits for the completion sees the
            // state after it.
            logout();
            done();
        };
}

void SettingsModelBridge::setUpdates(std::shared_ptr<UpdateChecker> updates) {
    model_->updates.set(std::move(updates));
}

// Expects a maker in the model; makeModel creates one when the parts bring none.
ExtensionMakerModel& SettingsModelBridge::maker() {
    return *model_->maker();
}

// Same rule as setHandlers: an empty hook leaves the store's present one in place.
void SettingsModelBridge::setStoreHooks(StorePageHooks hooks) {
    auto& store = *model_->store();
    if (hooks.onIndexChanged) store.onIndexChanged = std::move(hooks.onIndexChanged);
    if (hooks.install) store.install = std::move(hooks.install);
    if (hooks.remove) store.remove = std::move(hooks.remove);
}

void SettingsModelBridge::loadStore(bool force) {
    model_->store()->load(force);
}

void SettingsModelBridge::cancelStore() {
    model_->store()->cancelAll();
}

void SettingsModelBridge::setStoreInstalled(std::vector<ExtensionPackage> packages) {
    model_->store()->setInstalled(std::move(packages));
}

void SettingsModelBridge::setStoreRecords(StoreStatuses::Records records) {
    model_->store()->setRecords(std::move(records));
}

void SettingsModelBridge::setStoreBlockedReason(std::optional<std::string> reason) {
    model_->store()->blockedReason.set(std::move(reason));
}

void SettingsModelBridge::setSettings(const VelmoSettings& settings) {
    model_->settings.set(settings);
}

void SettingsModelBridge::setExtensions(std::vector<LoadedExtension> extensions) {
    model_->listing.extensions.set(std::move(extensions));
}

void SettingsModelBridge::setPausedExtensions(std::set<std::string> identifiers) {
    model_->listing.paused.set(std::move(identifiers));
}

void SettingsModelBridge::setSubmissions(StoreSubmissions::Collection submissions) {
    model_->listing.submissions.set(std::move(submissions));
}

void SettingsModelBridge::setEditableIDs(std::vector<std::string> identifiers) {
    // The set drops duplicates and order: "b", "a", "b" becomes "a", "b".
    model_->listing.editableIDs.set(std::set<std::string>(identifiers.begin(), identifiers.end()));
}

void SettingsModelBridge::setAllActions(std::vector<ActionItem> actions) {
    model_->allActions.set(std::move(actions));
}

std::string SettingsModelBridge::page() const {
    return pageName(model_->page.get());
}

// An unknown name leaves the current page open.
void SettingsModelBridge::setPage(const std::string& page) {
    if (auto known = pageNamed(page)) model_->page.set(*known);
}

void SettingsModelBridge::setSelectedExtension(std::optional<std::filesystem::path> folder) {
    model_->listing.selected.set(std::move(folder));
}

void SettingsModelBridge::setEditError(std::optional<std::string> error) {
    model_->editError.set(std::move(error));
}

std::string SettingsModelBridge::pageName(SettingsPage page) {
    for (const auto& [known, name] : pageNames)
        if (known == page) return name;
    return "general";
}

std::optional<SettingsPage> SettingsModelBridge::pageNamed(const std::string& name) {
    for (const auto& [page, known] : pageNames)
        if (name == known) return page;
    return std::nullopt;
}

// Shown first, since a hidden window can be neither raised nor activated.
void bringWidgetForward(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

// The point is converted from screen to Qt coordinates by way of an empty rectangle, and the
// window keeps its size. Qt's geometry leaves out the title bar and borders, so the point is where
// the content starts.
void placeWidgetTopLeft(QWidget& window, Point topLeft) {
    window.setGeometry(QRect(qtRectFromScreen(Rect{topLeft.x, topLeft.y, 0, 0}).topLeft(), window.size()));
}

// The window must not be null; it is dereferenced at once and in every method here.
SettingsWindowBridge::SettingsWindowBridge(std::unique_ptr<SettingsWindow> window,
                                           std::function<void()> willClose)
    : window_(std::move(window)) {
    window_->onClose = std::move(willClose);
}

// Cleared before the window member is destroyed, so that closing during destruction cannot call
// into an owner that may itself be going away.
SettingsWindowBridge::~SettingsWindowBridge() {
    window_->onClose = nullptr;
}

bool SettingsWindowBridge::isVisible() const {
    return window_->isVisible();
}

bool SettingsWindowBridge::isActiveWindow() const {
    return window_->isActiveWindow();
}

void SettingsWindowBridge::bringForward() {
    bringWidgetForward(*window_);
}

void SettingsWindowBridge::setTitle(const std::string& title) {
    window_->setWindowTitle(QString::fromStdString(title));
}

void SettingsWindowBridge::setTopLeft(Point topLeft) {
    placeWidgetTopLeft(*window_, topLeft);
}

std::optional<Rect> mainVisibleFrame(Platform::Screens& screens) {
    const auto main = screens.mainScreen();
    if (!main) return std::nullopt;
    return main->visibleFrame;
}

std::unique_ptr<SettingsModelPort> QtSettingsSurfaces::makeModel(const VelmoSettings& settings) {
    // A copy, so the store and maker filled in below stay out of the parts: a second call without
    // them makes fresh ones.
    auto services = parts_.services;
    // Set before the store and the maker, because both defaults are built on this queue.
    services.main = &services_.main;
    if (!services.store) services.store = StoreModel::make(StoreModel::defaultEnvironment(*services.main));
    // The shared pointer's deleter does nothing, because the queue belongs to the surfaces'
    // services. The queue must therefore outlive the maker; an ordinary deleter would destroy an
    // object the maker does not own.
    if (!services.maker)
        services.maker =
            ExtensionMakerModel::create(std::shared_ptr<TaskQueue>(services.main, [](TaskQueue*) {}));
    return std::make_unique<SettingsModelBridge>(settings, parts_.language, std::move(services));
}

std::unique_ptr<ShellWindowPort> QtSettingsSurfaces::makeSettingsWindow(SettingsModelPort& model,
                                                                        std::function<void()> willClose) {
    SettingsWindow::Parts window;
    // Valid only for a model that came from makeModel: the cast is unchecked, and another kind of
    // SettingsModelPort here would be undefined behaviour.
    window.model = static_cast<SettingsModelBridge&>(model).model();
    window.desktop = &services_.preferences;
    window.applicationPicker = parts_.applicationPicker;
    window.applicationFinder = parts_.applicationFinder;
    window.icons = &services_.icons;
    window.urlOpener = parts_.urlOpener;
    // The look asks for the visible frame at each call, so it follows screen changes. It keeps a
    // reference to the screens, which must outlive the window.
    window.look = SettingsLook{&services_.clock, &services_.icons, parts_.measurer,
                               [&screens = services_.screens] { return velmo::mainVisibleFrame(screens); }};
    return std::make_unique<SettingsWindowBridge>(std::make_unique<SettingsWindow>(std::move(window)),
                                                  std::move(willClose));
}

std::unique_ptr<MakerWindowPort> QtSettingsSurfaces::makeMakerWindow(ExtensionMakerModel& maker) {
    return std::make_unique<QtMakerWindow>(maker, &services_.preferences);
}

std::optional<Rect> QtSettingsSurfaces::mainVisibleFrame() const {
    return velmo::mainVisibleFrame(services_.screens);
}

// Blocks in the box's own event loop until the user answers, so other work of the program can run
// meanwhile. Callers should not rely on pointers taken before the call.
std::optional<int> QtModalQuestions::ask(const ModalQuestion& question) {
    QMessageBox box(question.style == ModalQuestion::Style::warning ? QMessageBox::Warning
                                                                    : QMessageBox::Information,
                    QString::fromStdString(question.message), QString::fromStdString(question.message),
                    QMessageBox::NoButton);
    box.setInformativeText(QString::fromStdString(question.informative));
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // Kept in the question's order, so an index here is the index in `question.buttons`. Qt may
    // lay the buttons out differently by role, so the place on screen says nothing about the
    // answer. The box owns the buttons.
    std::vector<QPushButton*> buttons;
    for (const auto& button : question.buttons) {
        const bool refuses = button.refuses || button.keyEquivalent == "\x1b";
        auto* added = box.addButton(QString::fromStdString(button.title),
                                    refuses ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
        // Qt would otherwise let Return press a button nobody marked for it. Only a button with
        // the key "\r" is made the default below.
        added->setAutoDefault(false);
        added->setDefault(false);
        buttons.push_back(added);
    }
    for (std::size_t index = 0; index < buttons.size(); ++index) {
        // If several buttons refuse, the last one becomes the escape button.
        if (question.buttons[index].keyEquivalent == "\x1b" || question.buttons[index].refuses)
            box.setEscapeButton(buttons[index]);
        if (question.buttons[index].keyEquivalent == "\r") box.setDefaultButton(buttons[index]);
    }
    DesktopLook::apply(box);
    // The timer fires once exec runs its loop, so the hook gets a box that is already showing; a
    // direct call would come too early. With the box as context the call is dropped if the box is
    // gone.
    if (shown_) QTimer::singleShot(0, &box, [this, &box] { shown_(box); });
    box.activateWindow();
    box.exec();
    // Escape counts as a click on the escape button, so a question with Cancel first and Remove
    // second gives 0 for it. Nothing is returned when no listed button was clicked.
    for (std::size_t index = 0; index < buttons.size(); ++index)
        if (box.clickedButton() == buttons[index]) return static_cast<int>(index);
    return std::nullopt;
}

void QtApplication::activate() {
    // An X11 program comes forward only through its windows, which `bringForward` does.
}

bool QtApplication::isActive() const {
    // Qt reports only this program's own windows here, so the result is false while another
    // program has the focus.
    return QApplication::activeWindow() != nullptr;
}

} // namespace velmo

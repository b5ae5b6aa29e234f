/*
 * Builds the sense page as one column of rows drawn from the settings model, and carries out what
 * its controls ask for. A control calls a SenseSection function or a settings write, and that
 * changes a value in the model. The page subscribes to those values, and each subscription leads
 * to refresh, which discards the rows and builds new ones. Controls therefore don't update one
 * another: what they show comes from the model at the time of the rebuild. Learned picks and
 * growth data are pulled through the model's handlers, so functions that change them read them
 * back afterwards.
 */
#include "Velmo/Settings/SensePage.h"

#include "Base/Format.h"
#include "Locale/L10n.h"
#include "Locale/ListFormat.h"
#include "Locale/Localizer.h"
#include "Platform/ApplicationFinder.h"
#include "Sense/Classifier/IntentName.h"
#include "Velmo/Settings/ExtensionRowViews.h"
#include "Velmo/Settings/SettingsWidgets.h"
#include "VelmoLogic/Settings/ExcludedApps.h"
#include "VelmoLogic/Settings/SettingsModel.h"
#include "VelmoLogic/Settings/SettingsServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The intent catalogue's report has a field named like Qt's `signals` keyword, which the page's Qt
// headers have defined by now; this file declares no signals.
#pragma push_macro("signals")
#undef signals
#include "Sense/Display/IntentCircles.h"
#pragma pop_macro("signals")

namespace velmo {

using namespace SettingsWidgets;

namespace SenseSection {

// Pulls the learned picks from the handler into the observable value; the page's subscription to
// it then redraws the rows.
void reloadLearned(SettingsModel& model) {
    model.sense.learned.set(model.handlers.senseLearned());
}

// Growth is read back as well as the learned picks, and both reads come after the clear so that
// they show its result.
void clearLearned(SettingsModel& model, const std::optional<std::string>& app) {
    model.handlers.senseClear(app);
    model.sense.learned.set(model.handlers.senseLearned());
    model.sense.growth.set(model.handlers.senseGrowth());
}

// A linear search in the order of the actions, so with duplicate identifiers the earlier one gives
// the title. An action that is no longer listed still yields something to show, its bare
// identifier.
std::string actionTitle(const SettingsModel& model, const std::string& id) {
    for (const auto& action : model.allActions.get())
        if (action.id == id) return action.title;
    return id;
}

// With no top actions the result is the situation count alone, without the separator.
std::string learnedSummary(const SettingsModel& model, const SenseLearning::AppSummary& summary) {
    const std::string first = L10n::f("settings.sense.learnedApp", {summary.situations});
    if (summary.topActions.empty()) return first;
    std::vector<std::string> titles;
    for (const auto& id : summary.topActions)
        titles.push_back(actionTitle(model, id));
    // The locale's list formatter may give nothing or an empty string; both end up as an empty
    // string here and lead to the plain join below.
    std::string joined = formatList(titles, L10n::locale()).value_or("");
    if (joined.empty()) {
        // Puts the comma before each title but the first: the titles A, B and C give "A, B, C".
        for (std::size_t index = 0; index < titles.size(); ++index)
            joined += (index ? ", " : "") + titles[index];
    }
    return first + " \u00B7 " + L10n::f("settings.sense.learnedTop", {joined});
}

void reloadGrowth(SettingsModel& model) {
    // Writes the message only when there is one to clear, so that a reload without a message
    // touches the snapshot alone.
    if (model.sense.growthMessage.get()) model.sense.growthMessage.set(std::nullopt);
    model.sense.growth.set(model.handlers.senseGrowth());
}

// The snapshot is read back whether or not the proposal was accepted, so a refusal also shows the
// current state. The message is written last and in both cases: a success after an earlier failure
// removes the old notice.
void acceptGrowthProposal(SettingsModel& model, const SenseGrowthProposal& proposal) {
    const bool accepted = model.handlers.senseAccept(proposal.id);
    model.sense.growth.set(model.handlers.senseGrowth());
    model.sense.growthMessage.set(
        accepted ? std::nullopt : std::optional<std::string>(L10n::t("settings.sense.acceptFailed")));
}

// Leaves the status line as it is; a notice from an earlier refused accept stays until the next
// accept or until the page is shown again.
void dismissGrowthProposal(SettingsModel& model, const SenseGrowthProposal& proposal) {
    model.handlers.senseDismiss(proposal.id);
    model.sense.growth.set(model.handlers.senseGrowth());
}

// The rule's new state is not written to the snapshot here but read back from the handler, so the
// redrawn box shows what was really stored.
void setGrowthRule(SettingsModel& model, const std::string& id, bool enabled) {
    model.handlers.senseSetRule(id, enabled);
    model.sense.growth.set(model.handlers.senseGrowth());
}

void setGrowthIntent(SettingsModel& model, const std::string& id, bool enabled) {
    model.handlers.senseSetIntent(id, enabled);
    model.sense.growth.set(model.handlers.senseGrowth());
}

// Stores one of two definite answers. The page shows the switch as on for granted alone, so a
// consent never answered looks the same as a denied one until the user flips it.
void setNetwork(SettingsModel& model, bool on) {
    model.settings.modify([on](VelmoSettings& next) {
        next.sense.consent = on ? SenseConsent::granted : SenseConsent::denied;
    });
}

// An empty list makes no write. Each write may redraw the page while this loop runs, so the
// identifiers must not live in a widget that the redraw could destroy; the page passes a local
// vector.
void addAlwaysBarApps(SettingsModel& model, const std::vector<std::string>& identifiers) {
    for (const auto& identifier : identifiers)
        model.settings.modify([&](VelmoSettings& next) { next.sense.alwaysBarApps.insert(identifier); });
}

void removeAlwaysBarApp(SettingsModel& model, const std::string& identifier) {
    model.settings.modify([&](VelmoSettings& next) { next.sense.alwaysBarApps.erase(identifier); });
}

} // namespace SenseSection

namespace {

// Plain text is forced because QLabel otherwise guesses the format, and content that looks like
// markup would be rendered instead of shown as written.
QLabel* noteLine(const std::string& content) {
    auto* label = line(text(content), LineStyle::note);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Adds a row with a check box and returns the box. The state is set before the signal is
// connected, so building a row never calls `flip`; only later changes do. A null `note` gives a
// row with the title alone. The box is also the connection's context, so the handler goes when the
// box does.
QCheckBox* toggle(QVBoxLayout* rows, const char* title, const char* note, bool on, bool enabled,
                  std::function<void(bool)> flip) {
    auto* box = new QCheckBox;
    box->setChecked(on);
    box->setEnabled(enabled);
    row(rows, localized(title), note ? localized(note) : QString(), box);
    QObject::connect(box, &QCheckBox::toggled, box, [flip = std::move(flip)](bool value) { flip(value); });
    return box;
}

} // namespace

// The layout `rows_` has to exist before refresh can run, since refresh puts its section there.
// The subscriptions are made before the first refresh, and their tokens are kept in the page for
// as long as it lives. `picker` and `finder` may be null: adding applications then does nothing,
// and identifiers stand in for names.
SensePage::SensePage(std::shared_ptr<SettingsModel> model, std::shared_ptr<ApplicationPicker> picker,
                     std::shared_ptr<Platform::ApplicationFinder> finder, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), picker_(std::move(picker)), finder_(std::move(finder)) {
    QVBoxLayout* form = formPage(this);
    form->addWidget(line(localized("settings.sense.intro"), LineStyle::note));
    rows_ = section(form, localized("settings.sense.section"));
    form->addStretch(1);
    const auto redraw = [this] { refresh(); };
    tokens_.push_back(model_->settings.subscribe(redraw));
    tokens_.push_back(model_->sense.learned.subscribe(redraw));
    tokens_.push_back(model_->sense.growth.subscribe(redraw));
    tokens_.push_back(model_->sense.growthMessage.subscribe(redraw));
    tokens_.push_back(model_->allActions.subscribe(redraw));
    refresh();
}

// Learned picks and growth can change while the page is hidden, so showing it asks the handlers
// again. The growth reload also drops a failure notice left from the last visit.
void SensePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    SenseSection::reloadLearned(*model_);
    SenseSection::reloadGrowth(*model_);
}

// Falls back to the identifier without a finder, for an application the finder doesn't know, and
// for one with an empty name, so a row is not left without a label on these accounts.
std::string SensePage::appDisplayName(const std::string& identifier) const {
    if (finder_)
        if (const auto application = finder_->application(identifier);
            application && !application->name.empty())
            return application->name;
    return identifier;
}

// Rebuilds the rows from the model's current values. Nothing is carried over from the old widgets,
// so any state worth keeping has to be in the model.
void SensePage::refresh() {
    if (section_) {
        // A control of the old rows may be calling in: it goes once that call has returned.
        rows_->removeWidget(section_);
        section_->hide();
        // Once detached, the old section has no parent to delete it, so the deferred delete that
        // follows is what frees it.
        section_->setParent(nullptr);
        section_->deleteLater();
    }
    section_ = new QWidget;
    auto* rows = new QVBoxLayout(section_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows_->addWidget(section_);
    // The handlers below capture the model by reference; the page's shared pointer keeps it alive.
    SettingsModel& model = *model_;
    // A copy, so that the rows built in this pass agree with one another. The handlers don't use
    // it for writing: they change the settings as they are at the time of the click.
    const SenseSettings sense = model.settings->sense;
    const bool on = sense.enabled;
    // Turns a setter for one field into a check box handler. If the dot's box is ticked, the
    // handler gets true, calls modify, and the setter puts true into `showDot` of the next
    // settings, leaving the other fields alone. `change` is captured by copy because the handler
    // outlives this call.
    const auto write = [&model](auto change) {
        return [&model, change](bool value) {
            model.settings.modify([&](VelmoSettings& next) { change(next.sense, value); });
        };
    };
    toggle(rows, "settings.sense.enabled", "settings.sense.enabledNote", sense.enabled, true,
           write([](SenseSettings& s, bool v) { s.enabled = v; }));
    toggle(rows, "settings.sense.answerOnly", "settings.sense.answerOnlyNote", sense.answerOnly, on,
           write([](SenseSettings& s, bool v) { s.answerOnly = v; }));
    toggle(rows, "settings.sense.showDot", "settings.sense.showDotNote", sense.showDot, on,
           write([](SenseSettings& s, bool v) { s.showDot = v; }));
    toggle(rows, "settings.sense.basicBar", "settings.sense.basicBarNote", sense.basicBar, on,
           write([](SenseSettings& s, bool v) { s.basicBar = v; }));
    toggle(rows, "settings.sense.basicBarDoubleClick", "settings.sense.basicBarDoubleClickNote",
           sense.basicBarDoubleClick, on, write([](SenseSettings& s, bool v) { s.basicBarDoubleClick = v; }));
    toggle(rows, "settings.sense.circles", "settings.sense.circlesNote", sense.intentCircles, on,
           write([](SenseSettings& s, bool v) { s.intentCircles = v; }));

    auto* layout = new QComboBox;
    // The order here is the order of the combo box, and the handler uses the box's index to look
    // up this array. A further layout has to be added here and also needs the handler's upper
    // bound raised.
    const IntentCircleLayout layouts[] = {IntentCircleLayout::orbit, IntentCircleLayout::cascade,
                                          IntentCircleLayout::drawer};
    for (const auto kind : layouts) {
        layout->addItem(text(L10n::t("settings.sense.circleLayout." + std::string(rawValue(kind)))));
        // The item just added is the last one, so its index is the count less one: the second
        // layout is added as the count becomes 2 and is selected as index 1.
        if (kind == sense.circleLayout) layout->setCurrentIndex(layout->count() - 1);
    }
    // The choice of layout is open only while both sense mode and the circles are on.
    layout->setEnabled(on && sense.intentCircles);
    row(rows, localized("settings.sense.circleLayout"), {}, layout);
    // Connected after the items and the selection are in place, so filling the box writes nothing.
    // The array is copied into the handler, as the local one is gone by the time the user chooses.
    QObject::connect(layout, &QComboBox::currentIndexChanged, layout, [&model, layouts](int index) {
        // Qt reports -1 when a combo box has no current item; that must not reach the array.
        if (index < 0 || index > 2) return;
        model.settings.modify([&](VelmoSettings& next) { next.sense.circleLayout = layouts[index]; });
    });

    // Without a relay host no judge can be asked: the switch stays off and says why, whatever the
    // stored consent.
    const bool relaySet = model.handlers.senseRelaySet();
    // With consent granted but no relay host, the box is unticked and disabled and carries the
    // other note. The stored consent stays granted, because the box is set before its handler is
    // connected, so the switch comes back on in a rebuild that finds a relay.
    toggle(rows, "settings.sense.network",
           relaySet ? "settings.sense.networkNote" : "settings.sense.networkNoRelay",
           relaySet && sense.consent == SenseConsent::granted, on && relaySet,
           [&model](bool value) { SenseSection::setNetwork(model, value); });
    toggle(rows, "settings.sense.learn", "settings.sense.learnNote", sense.learn, on,
           write([](SenseSettings& s, bool v) { s.learn = v; }));

    // Learned picks.
    auto* learned = new QWidget;
    auto* learnedRows = new QVBoxLayout(learned);
    learnedRows->setSpacing(6);
    learnedRows->setContentsMargins(0, 0, 0, 0);
    const auto& summaries = model.sense.learned.get();
    {
        auto* header = new QHBoxLayout;
        header->addWidget(
            settingLabel(localized("settings.sense.learned"),
                         summaries.empty() ? localized("settings.sense.learnedEmpty") : QString()));
        header->addStretch(1);
        auto* clear = new QPushButton(localized("settings.sense.learnedClear"));
        // Nothing learned leaves nothing to clear. This stays in force when the block as a whole
        // is enabled, since Qt keeps a child that was disabled by itself disabled.
        clear->setEnabled(!summaries.empty());
        QObject::connect(clear, &QPushButton::clicked, clear,
                         [&model] { SenseSection::clearLearned(model, std::nullopt); });
        header->addWidget(clear);
        learnedRows->addLayout(header);
    }
    for (const auto& summary : summaries) {
        auto* line = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = new QLabel(text(appDisplayName(summary.app)));
        name->setTextFormat(Qt::PlainText);
        texts->addWidget(name);
        texts->addWidget(noteLine(SenseSection::learnedSummary(model, summary)));
        line->addLayout(texts);
        line->addStretch(1);
        auto* forget = new QPushButton(localized("settings.sense.learnedClearApp"));
        forget->setFlat(true);
        // The forget buttons share one visible text, so the application's name is added for screen
        // readers to tell them apart.
        forget->setAccessibleName(localized("settings.sense.learnedClearApp") + " " +
                                  text(appDisplayName(summary.app)));
        // The handler needs its own copy: clearing replaces the learned list that `summary`
        // belongs to.
        const std::string app = summary.app;
        QObject::connect(forget, &QPushButton::clicked, forget,
                         [&model, app] { SenseSection::clearLearned(model, app); });
        line->addWidget(forget);
        learnedRows->addLayout(line);
    }
    learned->setEnabled(on);
    rows->addWidget(learned);

    // Growth.
    auto* growth = new QWidget;
    auto* growthRows = new QVBoxLayout(growth);
    growthRows->setSpacing(6);
    growthRows->setContentsMargins(0, 0, 0, 0);
    // A copy of the snapshot, so the proposals, rules and intents below come from the same state.
    const SenseGrowthSnapshot snapshot = model.sense.growth.get();
    growthRows->addWidget(settingLabel(
        localized("settings.sense.growth"),
        localized(snapshot.isEmpty() ? "settings.sense.growthEmpty" : "settings.sense.growthNote")));
    if (const auto& message = model.sense.growthMessage.get()) {
        auto* failed = line(text(*message), LineStyle::notice);
        failed->setTextFormat(Qt::PlainText);
        growthRows->addWidget(failed);
    }
    for (const auto& proposal : snapshot.proposals) {
        auto* line = new QHBoxLayout;
        // Kinds other than an intent take the rule's symbol and heading.
        const bool intent = proposal.kind == SenseProposalKind::intent;
        // A new intent or a rule (a habit proposes one), by its symbol beside the title line.
        auto* symbol = new SymbolView(intent ? "lightbulb" : "ruler",
                                      growth->palette().color(QPalette::PlaceholderText), 14);
        line->addWidget(symbol, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* heading = new QLabel(text(L10n::f(
            intent ? "settings.sense.proposalIntent" : "settings.sense.proposalRule", {proposal.title})));
        heading->setTextFormat(Qt::PlainText);
        texts->addWidget(heading);
        texts->addWidget(noteLine(L10n::f(
            "settings.sense.proposalMeta",
            {proposal.count, SenseGrowthSnapshot::sourceName(proposal.source, Localizer::shared())})));
        line->addLayout(texts);
        line->addStretch(1);
        auto* dismiss = new QPushButton(localized("settings.sense.dismiss"));
        dismiss->setFlat(true);
        // The proposal is captured by copy, because the snapshot is local to this call and the
        // click comes later.
        QObject::connect(dismiss, &QPushButton::clicked, dismiss,
                         [&model, proposal] { SenseSection::dismissGrowthProposal(model, proposal); });
        line->addWidget(dismiss);
        auto* accept = new QPushButton(localized("settings.sense.accept"));
        QObject::connect(accept, &QPushButton::clicked, accept,
                         [&model, proposal] { SenseSection::acceptGrowthProposal(model, proposal); });
        line->addWidget(accept);
        growthRows->addLayout(line);
    }
    // The caption appears only with at least one rule below it, so an empty group leaves no stray
    // heading.
    if (!snapshot.rules.empty()) {
        auto* caption = line(localized("settings.sense.dataRules"), LineStyle::note);
        caption->setContentsMargins(0, 4, 0, 0);
        growthRows->addWidget(caption);
        for (const auto& rule : snapshot.rules) {
            auto* box = new QCheckBox;
            box->setChecked(rule.enabled);
            // The rule's note is composed by the snapshot type, which is handed a function for
            // turning an intent identifier into its short name.
            const std::string note = SenseGrowthSnapshot::ruleNote(
                rule, Localizer::shared(), [](const std::string& id) { return IntentName::shortName(id); });
            row(growthRows, text(rule.title), text(note), box);
            const std::string id = rule.id;
            // As with the switches above, the box is ticked before this connection, so showing a
            // stored state does not send it back to the handler.
            QObject::connect(box, &QCheckBox::toggled, box,
                             [&model, id](bool value) { SenseSection::setGrowthRule(model, id, value); });
        }
    }
    if (!snapshot.intents.empty()) {
        auto* caption = line(localized("settings.sense.dataIntents"), LineStyle::note);
        caption->setContentsMargins(0, 4, 0, 0);
        growthRows->addWidget(caption);
        for (const auto& intent : snapshot.intents) {
            auto* box = new QCheckBox;
            box->setChecked(intent.enabled);
            // The returned line is kept so that a symbol can be put in front of the title. The
            // cast below relies on `row` giving its line a QHBoxLayout; changing that layout there
            // would break it here.
            QWidget* line = row(growthRows, text(intent.name), {}, box);
            // The intent's own symbol, the one its circle shows, before its name.
            static_cast<QHBoxLayout*>(line->layout())
                ->insertWidget(0, new SymbolView(IntentCircles::symbol(intent.id),
                                                 line->palette().color(QPalette::WindowText), 14));
            const std::string id = intent.id;
            QObject::connect(box, &QCheckBox::toggled, box,
                             [&model, id](bool value) { SenseSection::setGrowthIntent(model, id, value); });
        }
    }
    growth->setEnabled(on);
    rows->addWidget(growth);

    // Always the plain bar.
    auto* always = new QWidget;
    auto* alwaysRows = new QVBoxLayout(always);
    alwaysRows->setSpacing(6);
    alwaysRows->setContentsMargins(0, 0, 0, 0);
    {
        auto* header = new QHBoxLayout;
        header->addWidget(
            settingLabel(localized("settings.sense.alwaysBar"), localized("settings.sense.alwaysBarNote")));
        header->addStretch(1);
        auto* add = new QPushButton(localized("settings.excluded.add"));
        // Without a picker, or when the picker returns nothing, the list stays as it is. Chosen
        // entries that yield no identifier are skipped and the others are still added.
        QObject::connect(add, &QPushButton::clicked, add, [this] {
            if (!picker_) return;
            const auto chosen = picker_->chooseApplications();
            if (!chosen) return;
            std::vector<std::string> identifiers;
            for (const auto& entry : *chosen)
                if (auto identifier = ExcludedApps::identifierOfEntry(entry))
                    identifiers.push_back(*identifier);
            SenseSection::addAlwaysBarApps(*model_, identifiers);
        });
        header->addWidget(add);
        alwaysRows->addLayout(header);
    }
    // The stored collection is put in order for display only; the setting itself is not changed.
    for (const auto& identifier : ExcludedApps::sorted(sense.alwaysBarApps)) {
        auto* line = new QHBoxLayout;
        auto* name = new QLabel(text(appDisplayName(identifier)));
        name->setTextFormat(Qt::PlainText);
        line->addWidget(name);
        // The identifier is shown next to the name, so that two applications of the same name can
        // be told apart.
        line->addWidget(noteLine(identifier));
        line->addStretch(1);
        auto* remove = new QToolButton;
        remove->setText(QStringLiteral("\u2212"));
        remove->setAutoRaise(true);
        // The button shows just a minus sign, so the spoken name has to say what it does.
        remove->setAccessibleName(localized("common.remove"));
        // The identifier passed on lives in this handler, which belongs to the button. The write
        // may redraw the page and discard the button, but the deferred delete keeps both alive
        // until the call is over.
        QObject::connect(remove, &QToolButton::clicked, remove,
                         [&model, identifier] { SenseSection::removeAlwaysBarApp(model, identifier); });
        line->addWidget(remove);
        alwaysRows->addLayout(line);
    }
    always->setEnabled(on);
    rows->addWidget(always);
}

} // namespace velmo

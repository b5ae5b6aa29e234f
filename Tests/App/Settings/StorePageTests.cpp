/*
 * Runs the store page off screen over a model that the tests fill by hand, and reads back what its
 * widgets offer. Tests set the model's observable values, such as the selection, the marks, the
 * busy set and the batch, let Qt process its events where the page replaces widgets, and then look
 * the widgets up again. The base fixture drops background work, so nothing loads by itself; the
 * install fixture and the offline test run that work at once and let its results wait in a manual
 * queue. Texts are compared in English, which the fixture sets and later takes back.
 */
#include "Base/Files.h"
#include "Base/Queue.h"
#include "Locale/AppLanguage.h"
#include "Locale/L10n.h"
#include "Locale/Localizer.h"
#include "Platform/Sim/SimURLOpener.h"
#include "Support/OffscreenApplication.h"
#include "Support/StoreTesting.h"
#include "Support/TemporaryFolder.h"
#include "Support/WidgetGestures.h"
#include "Velmo/Settings/ComposingTextField.h"
#include "Velmo/Settings/StoreCard.h"
#include "Velmo/Settings/StoreDetailPane.h"
#include "Velmo/Settings/StoreGrid.h"
#include "Velmo/Settings/StorePage.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace velmo {
namespace {

using namespace std::chrono_literals;

// Makes a listed entry of version 1.0. The identifier follows from the shortcode, "one" giving
// "id.one", and a test that needs a matching installed package relies on that form.
StoreEntry entry(const std::string& shortcode, const std::string& name,
                 const std::string& description = "Does it.") {
    auto made = listedPackage(shortcode, "1.0", "bytes");
    made.name = name;
    made.description = description;
    made.identifier = "id." + shortcode;
    return made;
}

// Every descendant widget, walked by hand: this program's copies of Qt's class descriptions are not
// the library's, so Qt's own type tests (findChildren, qobject_cast) would find nothing.
void collect(QObject* root, std::vector<QWidget*>& found) {
    // Goes depth first, a parent ahead of its children. Layouts and other objects that are no
    // widgets are skipped with what lies under them; this loses nothing, since Qt makes widgets in
    // a layout children of the widget that holds the layout.
    for (auto* child : root->children()) {
        if (!child->isWidgetType()) continue;
        // The check above makes this cast valid without asking Qt's type descriptions.
        found.push_back(static_cast<QWidget*>(child));
        collect(child, found);
    }
}

// The root itself is not in the result.
std::vector<QWidget*> descendants(QWidget* root) {
    std::vector<QWidget*> found;
    collect(root, found);
    return found;
}

// The visible descendant called `name`.
template <typename T = QWidget> T* named(QWidget* root, const char* name) {
    // The dynamic_cast rests on C++ type information and so is free of the problem described
    // above. Visibility is judged relative to the root, and hidden widgets of the same name are
    // passed over. The search ends at the first visible match: if that one is not a T, the result
    // is null.
    for (auto* widget : descendants(root))
        if (widget->objectName() == name && widget->isVisibleTo(root)) return dynamic_cast<T*>(widget);
    return nullptr;
}

// Keeps the tree order of the walk, so front() is the first button or label in that order.
template <typename T> std::vector<T*> visibleOf(QWidget* root) {
    std::vector<T*> found;
    for (auto* widget : descendants(root))
        if (auto* typed = dynamic_cast<T*>(widget); typed != nullptr && widget->isVisibleTo(root))
            found.push_back(typed);
    return found;
}

QLabel* labelNamed(QWidget* root, const char* name) {
    return named<QLabel>(root, name);
}

// Compares the whole text and gives null when no visible button has it, which tests use to show
// that an action is not offered.
QPushButton* buttonTitled(QWidget* root, const QString& title) {
    for (auto* button : visibleOf<QPushButton>(root))
        if (button->text() == title) return button;
    return nullptr;
}

// Looks the text up in the current language, so expectations use the same keys as the page and not
// copied words.
QString tr(const char* key) {
    return QString::fromStdString(L10n::t(key));
}

// Owns the model and the page of one test. The language is shared by the whole process, so the
// choice found at the start is kept and put back at the end.
class StorePageTest : public ::testing::Test {
protected:
    StorePageTest() : previous_(Localizer::shared().choice()) {
        // An application must exist before a widget is built, so this comes ahead of everything
        // that could make one.
        offscreenApplication();
        Localizer::shared().setChoice(AppLanguage::en);
        StoreModel::Environment environment;
        environment.main = &main;
        // Drops the work without running it. A load that the page asks for never ends here, and
        // the entries are those given to show().
        environment.background = [](std::function<void()>) {};
        environment.makeClient = [] { return std::make_shared<QuietStore>(); };
        // The same second as the index made in show(), so the catalogue has an age of zero.
        environment.now = [] { return Time::SystemTime(std::chrono::seconds(1'800'000'000)); };
        model = StoreModel::make(environment);
    }
    ~StorePageTest() override {
        // The page goes first, so that putting the language back does not reach a page about to be
        // destroyed.
        page.reset();
        Localizer::shared().setChoice(previous_);
    }

    // Replaces the whole index. It works before open() and after it, when the page has to follow
    // the change.
    void show(std::vector<StoreEntry> entries) {
        model->setIndex(
            StoreIndex{Time::SystemTime(std::chrono::seconds(1'800'000'000)), std::move(entries)});
    }
    // Builds a page over the current model, so a test that swaps the model must do it before this
    // call. The events are processed to have the layout settled and the first cards built.
    StorePage& open() {
        page = std::make_unique<StorePage>(StorePage::Parts{model, nullptr, &opener, {}});
        page->resize(900, 640);
        page->show();
        QApplication::processEvents();
        return *page;
    }
    // Changes a copy and sets it back whole: other entries keep their status, and the model's
    // observers see one change.
    void setStatus(const std::string& shortcode, StoreStatus status) {
        auto statuses = model->statuses.get();
        statuses[shortcode] = status;
        model->statuses.set(statuses);
    }
    // Finds a card among those built at the moment, so an entry scrolled out of view gives null.
    // The page can rebuild its cards after a change of the model; ask again then instead of
    // keeping the pointer.
    StoreCardView* card(const std::string& shortcode) {
        for (auto* view : page->grid()->builtViews())
            if (view->card().entry.shortcode == shortcode) return view;
        return nullptr;
    }
    // Records one failure for each queued entry, so nothing is left over: finishedBatch(7) holds
    // the entries f0 to f6 with the reasons "broken 0" to "broken 6".
    StoreBatch finishedBatch(std::size_t failures) {
        std::vector<StoreEntry> queue;
        for (std::size_t i = 0; i < failures; ++i)
            queue.push_back(entry("f" + std::to_string(i), "F"));
        StoreBatch batch(queue);
        for (std::size_t i = 0; i < failures; ++i)
            batch.record(StoreBatch::Outcome::failed("broken " + std::to_string(i)));
        return batch;
    }

    ManualQueue main;
    Platform::SimURLOpener opener;
    std::shared_ptr<StoreModel> model;
    std::unique_ptr<StorePage> page;

private:
    AppLanguage previous_;
};

// What a card and the detail pane offer for each install status.
TEST_F(StorePageTest, CardAndDetailFollowTheStatus) {
    struct Case {
        StoreStatus status;
        bool checkBox;
        const char* cardButton; // nothing: no install button on the card
        const char* paneButton; // nothing: the installed text instead
    };
    // A manually installed entry is the case where the two places differ: its card has no button,
    // while the pane offers to install it again.
    const Case cases[] = {
        {StoreStatus::notInstalled, true, "common.install", "common.install"},
        {StoreStatus::installed, false, nullptr, nullptr},
        {StoreStatus::updateAvailable, true, "common.update", "common.update"},
        {StoreStatus::installedManually, false, nullptr, "common.reinstall"},
    };
    show({entry("one", "One")});
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        setStatus("one", c.status);
        // From the second pass on this entry is already selected, so the pane has to follow the
        // change of status alone.
        model->selected.set("one");
        auto* view = card("one");
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->checkBox()->isVisibleTo(view), c.checkBox);
        EXPECT_EQ(view->actionButton()->isVisibleTo(view), c.cardButton != nullptr);
        if (c.cardButton) {
            EXPECT_EQ(view->actionButton()->text(), tr(c.cardButton));
        }
        EXPECT_TRUE(view->accessibleName().startsWith("One"));

        QApplication::processEvents(); // drops the pane's earlier content
        // Looked up after the events were processed; before that, the pane could still hold the
        // buttons of the previous status.
        QWidget* actions = named(page->detailColumn(), "storeDetailActions");
        ASSERT_NE(actions, nullptr);
        const auto buttons = visibleOf<QPushButton>(actions);
        if (c.paneButton) {
            ASSERT_FALSE(buttons.empty());
            EXPECT_EQ(buttons.front()->text(), tr(c.paneButton));
        } else {
            // An installed entry has no button at all here, since no installed package was given
            // to the model that could be removed. One label takes its place.
            EXPECT_TRUE(buttons.empty());
            const auto labels = visibleOf<QLabel>(actions);
            ASSERT_EQ(labels.size(), 1U);
            EXPECT_EQ(labels.front()->text(), tr("store.installed"));
        }
    }
}

// The page over a real store client and a loopback store that serves every entry's own package;
// the client's blocking calls run at once and hand their results to the manual main queue.
class StorePageInstallTest : public StorePageTest {
protected:
    // The base constructor has already made a model that drops its work. This one replaces it
    // before the page is opened, so the page sees this model alone.
    StorePageInstallTest() {
        StoreModel::Environment environment;
        environment.main = &main;
        // Runs the work on the calling thread, inside the click. The outcome still goes through
        // the main queue, which lets a test look at the busy state before it runs the queue.
        environment.background = [](std::function<void()> work) { work(); };
        // The client talks to the loopback store and keeps its cache in the temporary folder, so
        // tests share no files with each other.
        environment.makeClient = [this] {
            return std::make_shared<StoreClient>(
                loopback.configuration(), folder.path() / "cache.json", StoreClient::Limits{},
                [] { return Time::SystemTime{}; }, StoreEndpoint::indexURL());
        };
        environment.now = [] { return Time::SystemTime(std::chrono::seconds(1'800'000'000)); };
        environment.downloadFolder = folder.path();
        model = StoreModel::make(environment);
        // Stands in for the real install: it notes the shortcode together with the bytes of the
        // downloaded file, so a mix-up of entry and package shows up as a wrong pair. A file that
        // cannot be read is noted as "?".
        model->install = [this](const std::filesystem::path& file, const StoreEntry& used) {
            installed.emplace_back(used.shortcode, Files::readAll(file).value_or("?"));
            return StoreInstallResult::installed();
        };
        std::vector<StoreEntry> entries;
        for (const auto& [shortcode, name] : {std::pair<std::string, std::string>{"lower", "Lower Case"},
                                              {"upper", "Upper Case"},
                                              {"title", "Title Case"}}) {
            // The bytes differ for each entry and are used both for the listing and for the reply,
            // so that the entry describes the package the store really serves.
            const auto bytes = "package of " + shortcode;
            auto made = listedPackage(shortcode, "1.0", bytes);
            made.name = name;
            made.identifier = "id." + shortcode;
            // The path is made from shortcode and version, so the version here must be the one the
            // entry was listed with.
            loopback.set(packagePath(shortcode, "1.0"), LoopbackStore::Reply::ok(bytes));
            entries.push_back(std::move(made));
        }
        show(std::move(entries));
        open();
    }

    // The ASSERT macros leave this helper and not the calling test, so a lacking card is reported
    // here while the test goes on.
    void clickInstall(const std::string& shortcode) {
        auto* view = card(shortcode);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->actionButton()->isVisibleTo(view));
        view->actionButton()->click();
    }
    // The install button is expected back even after a successful install, because the fixture's
    // install function just notes the call and adds no package to the model.
    void expectIdle(const std::string& shortcode) {
        auto* view = card(shortcode);
        ASSERT_NE(view, nullptr);
        EXPECT_FALSE(view->progress()->isVisibleTo(view)) << shortcode;
        EXPECT_TRUE(view->actionButton()->isVisibleTo(view)) << shortcode;
    }

    TemporaryFolder folder;
    LoopbackStore loopback;
    std::vector<std::pair<std::string, std::string>> installed;
};

// The page rebuilds its cards as the install marks the entry busy, which replaces the closure
// that was clicked: the install must fetch and hand over the clicked entry all the same.
TEST_F(StorePageInstallTest, ACardInstallsTheEntryClicked) {
    clickInstall("upper");
    // The queue has not run, so the entry is still busy although the download is already done.
    EXPECT_TRUE(card("upper")->progress()->isVisibleTo(card("upper")));
    main.runAll();
    EXPECT_EQ(installed, (std::vector<std::pair<std::string, std::string>>{{"upper", "package of upper"}}));
    // The upper package is fetched once and the others not at all, which also rules out a second
    // fetch caused by the rebuilt cards.
    for (const auto& [shortcode, hits] :
         {std::pair<std::string, int>{"upper", 1}, {"lower", 0}, {"title", 0}})
        EXPECT_EQ(loopback.hits(packagePath(shortcode, "1.0")), hits) << shortcode;
    EXPECT_TRUE(model->busy.get().empty());
    expectIdle("upper");
}

TEST_F(StorePageInstallTest, TwoCardsClickedInARowInstallTheirOwnEntries) {
    clickInstall("title");
    clickInstall("lower");
    // Both installs are under way at the same time, so the busy state has to be kept per entry.
    // The set sorts its names; the order of the clicks shows in the installed list further down.
    EXPECT_EQ(model->busy.get(), (std::set<std::string>{"lower", "title"}));
    main.runAll();
    EXPECT_EQ(installed, (std::vector<std::pair<std::string, std::string>>{{"title", "package of title"},
                                                                           {"lower", "package of lower"}}));
    EXPECT_TRUE(model->busy.get().empty());
    expectIdle("title");
    expectIdle("lower");
}

TEST_F(StorePageInstallTest, AFailedDownloadEndsTheBusyStateAndShowsWhy) {
    // Replaces the good reply set up by the fixture. The page is open already, but nothing has
    // been fetched yet.
    loopback.set(packagePath("lower", "1.0"), LoopbackStore::Reply::withStatus(500));
    clickInstall("lower");
    main.runAll();
    // A failed download must stop before the install function is reached.
    EXPECT_TRUE(installed.empty());
    EXPECT_TRUE(model->busy.get().empty());
    expectIdle("lower");
    // With no detail pane open, the message shows under the grid; an open pane shows it instead.
    const QString why = QStringLiteral("Lower Case: The store answered with HTTP status 500.");
    EXPECT_TRUE(page->status().actionMessageLabel()->isVisibleTo(page.get()));
    EXPECT_EQ(page->status().actionMessageLabel()->text(), why);
    // Opening the pane moves the message there, so the same reason is not shown twice.
    model->selected.set("lower");
    QApplication::processEvents();
    EXPECT_FALSE(page->status().actionMessageLabel()->isVisibleTo(page.get()));
    bool inPane = false;
    for (auto* label : visibleOf<QLabel>(page->detailColumn()))
        inPane = inPane || label->text() == why;
    EXPECT_TRUE(inPane);
}

TEST_F(StorePageTest, RemoveShowsOnlyForAnInstalledPackageAndBusyShowsProgressAlone) {
    show({entry("one", "One")});
    open();
    model->selected.set("one");
    // Processes the events and looks the area up anew on each call, since the pane replaces its
    // content after a change and an older pointer could be dead.
    const auto actions = [this] {
        QApplication::processEvents();
        return named(page->detailColumn(), "storeDetailActions");
    };
    EXPECT_EQ(buttonTitled(actions(), tr("common.remove")), nullptr);

    // The identifier is the one entry() makes for "one", which is how the package and the listed
    // entry are brought together.
    model->setInstalled({ExtensionPackage("id.one", "One", "/tmp/one")});
    setStatus("one", StoreStatus::installedManually);
    EXPECT_NE(buttonTitled(actions(), tr("common.remove")), nullptr);

    // While the entry is busy the pane shows no button, Remove included, and a single progress
    // bar.
    model->busy.set({"one"});
    EXPECT_TRUE(visibleOf<QPushButton>(actions()).empty());
    EXPECT_EQ(visibleOf<QProgressBar>(actions()).size(), 1U);
    auto* view = card("one");
    EXPECT_TRUE(view->progress()->isVisibleTo(view));
    EXPECT_FALSE(view->actionButton()->isVisibleTo(view));
}

TEST_F(StorePageTest, BlockedInstallsDisableCardsSelectAllAndPaneButtons) {
    show({entry("one", "One")});
    open();
    model->selected.set("one");
    // A set reason blocks installs as a whole. The controls stay on the page but are disabled, so
    // the Install button must still be found below.
    model->blockedReason.set("Moving the data folder");
    QApplication::processEvents();
    auto* view = card("one");
    EXPECT_FALSE(view->actionButton()->isEnabled());
    EXPECT_FALSE(view->checkBox()->isEnabled());
    EXPECT_FALSE(page->selectAllButton()->isEnabled());
    EXPECT_FALSE(buttonTitled(page->detailColumn(), tr("common.install"))->isEnabled());
    // Nothing marked: no batch bar, so the reason shows in the pane only.
    EXPECT_FALSE(page->batchArea()->isVisibleTo(page.get()));
}

TEST_F(StorePageTest, SelectingACardOpensTheDetailAndSelectingItAgainClosesIt) {
    show({entry("one", "One"), entry("two", "Two")});
    open();
    EXPECT_FALSE(page->detailColumn()->isVisibleTo(page.get()));
    auto* view = card("one");
    gestures::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPointF(40, 40));
    // The click on the card sets the model's selection, and the open pane and the card's own
    // highlight follow from that value.
    EXPECT_EQ(model->selected.get(), std::optional<std::string>("one"));
    EXPECT_TRUE(page->detailColumn()->isVisibleTo(page.get()));
    EXPECT_TRUE(card("one")->card().isSelected);

    // The check box marks without selecting.
    card("two")->checkBox()->click();
    // Marks for a batch and the selection are separate values: marking "two" leaves the pane on
    // "one".
    EXPECT_EQ(model->checked.get(), std::set<std::string>{"two"});
    EXPECT_EQ(model->selected.get(), std::optional<std::string>("one"));

    // The card is looked up again, as the view from before may have been replaced when the
    // selection changed.
    gestures::mouseClick(card("one"), Qt::LeftButton, Qt::NoModifier, QPointF(40, 40));
    EXPECT_FALSE(model->selected.get().has_value());
    EXPECT_FALSE(page->detailColumn()->isVisibleTo(page.get()));
}

TEST_F(StorePageTest, StoreTextsShowAsPlainText) {
    // Both texts look like markup on purpose: a QLabel left to choose its format would take such a
    // text as rich text.
    show({entry("one", "<b>One</b>", "<img src=x onerror=alert(1)> & <a href='javascript:x'>go</a>")});
    open();
    model->selected.set("one");
    QApplication::processEvents();
    auto* description = labelNamed(page->detailColumn(), "storeDetailDescription");
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->textFormat(), Qt::PlainText);
    // The text must arrive unchanged, with its tags and the ampersand as plain characters.
    EXPECT_EQ(description->text(), "<img src=x onerror=alert(1)> & <a href='javascript:x'>go</a>");
    auto* name = labelNamed(page->detailColumn(), "storeDetailName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
}

TEST(StoreLinks, OnlyWebAddressesWithAHostOpen) {
    struct Case {
        const char* url;
        bool opens;
    };
    const Case cases[] = {
        {"https://github.com/someone/thing", true},
        {"HTTP://example.com/x", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://", false},
        {"ftp://example.com/file", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // A new opener for each case keeps the count at 0 or 1. The result and the request must
        // agree: a refused link returns false and reaches no opener.
        Platform::SimURLOpener opener;
        EXPECT_EQ(openStoreLink(&opener, c.url), c.opens);
        EXPECT_EQ(opener.requests.size(), c.opens ? 1U : 0U);
    }
    // The shortcode becomes the last part of the path. Those refused below are empty or hold
    // characters that would change where the link leads: ".." goes up a folder, "a/b" adds one,
    // and "?" starts a query.
    EXPECT_EQ(storeWebLink("base64"),
              std::optional<std::string>(
                  "https://github.com/velmo-app/velmo-extensions/tree/main/extensions/base64"));
    for (const char* odd : {"", "..", "a/b", "a b", "a?b"})
        EXPECT_EQ(storeWebLink(odd), std::nullopt) << odd;
}

TEST_F(StorePageTest, FinishedBatchListsAtMostFiveFailures) {
    struct Case {
        std::size_t failures;
        std::size_t rows;
        bool more;
    };
    show({entry("one", "One")});
    open();
    // Five failures just fill the list, so no extra line appears. Seven give five rows and one
    // line for the rest.
    for (const auto& c : {Case{5, 5, false}, Case{7, 5, true}}) {
        SCOPED_TRACE(c.failures);
        // A batch counts as finished for the page through this flag, not through its records, so
        // it is set before the batch.
        model->batchRunning.set(false);
        model->setBatch(finishedBatch(c.failures));
        QApplication::processEvents();
        std::size_t rows = 0;
        for (auto* label : visibleOf<QLabel>(page->batchArea()))
            if (label->objectName() == "storeBatchFailure") ++rows;
        EXPECT_EQ(rows, c.rows);
        auto* more = labelNamed(page->batchArea(), "storeBatchMore");
        EXPECT_EQ(more != nullptr, c.more);
        if (more) {
            // The expected 2 is 7 failures minus 5 rows; the case with five failures has no such
            // line and skips this check.
            EXPECT_EQ(more->text().toStdString(), L10n::f("store.batch.moreFailures", {std::int64_t{2}}));
        }
        EXPECT_EQ(labelNamed(page->batchArea(), "storeBatchLeft"), nullptr) << "nothing remains";
    }
}

// The batch's lines take the page's scheme, running and finished: the panel under them gives them
// no palette of its own.
TEST_F(StorePageTest, TheBatchPanelsLinesTakeThePagesScheme) {
    const auto one = entry("one", "One");
    show({one});
    open();
    // Starts from the page's own palette and changes three roles, using colours unlike the
    // defaults so that a line with a palette of its own would stand out.
    QPalette dark = page->palette();
    dark.setColor(QPalette::Window, QColor(0x1e, 0x1f, 0x23));
    dark.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xec));
    dark.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0xa0));
    page->setPalette(dark);
    model->batchRunning.set(true);
    model->setBatch(StoreBatch({one}));
    QApplication::processEvents();
    auto* progress = labelNamed(page->batchArea(), "storeBatchProgress");
    ASSERT_NE(progress, nullptr);
    // The running panel draws its progress line with the normal text colour; the finished panel
    // below is checked through the placeholder colour of its last line.
    EXPECT_EQ(progress->palette().color(QPalette::WindowText), dark.color(QPalette::WindowText));
    model->batchRunning.set(false);
    model->setBatch(finishedBatch(7));
    QApplication::processEvents();
    auto* more = labelNamed(page->batchArea(), "storeBatchMore");
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->palette().color(QPalette::PlaceholderText), dark.color(QPalette::PlaceholderText));
}

TEST_F(StorePageTest, StopCanBePressedOnce) {
    const auto one = entry("one", "One");
    const auto two = entry("two", "Two");
    show({one, two});
    open();
    // The flag and the batch are separate values in the model, and the page needs both to show the
    // running panel.
    model->batchRunning.set(true);
    model->setBatch(StoreBatch({one, two}));
    QApplication::processEvents();
    auto* progress = labelNamed(page->batchArea(), "storeBatchProgress");
    ASSERT_NE(progress, nullptr);
    // The line ends with the name of the entry whose turn it is, the first of the queue.
    EXPECT_TRUE(progress->text().endsWith(QStringLiteral(" \u2014 One")));
    auto* stop = named<QPushButton>(page->batchArea(), "storeBatchStop");
    ASSERT_NE(stop, nullptr);
    stop->click();
    // Stopping is a request kept in the batch: the entry under way is not cut off, and the panel
    // stays until the batch is marked as finished.
    EXPECT_TRUE(model->batch.get()->cancelRequested());
    QApplication::processEvents();
    // The panel was rebuilt for the changed batch, so the button is looked up again. It is still
    // there but disabled, and cannot be pressed twice.
    stop = named<QPushButton>(page->batchArea(), "storeBatchStop");
    ASSERT_NE(stop, nullptr);
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_EQ(labelNamed(page->batchArea(), "storeBatchProgress")->text(), tr("store.batch.stopping"));

    // Stopped with entries left: the finished panel says how many.
    auto batch = *model->batch.get();
    // Finishes "one" in a copy that still carries the stop request. Of two entries one is done, so
    // the line below reports one left.
    batch.record(StoreBatch::Outcome::installed());
    model->batchRunning.set(false);
    model->setBatch(batch);
    QApplication::processEvents();
    auto* left = labelNamed(page->batchArea(), "storeBatchLeft");
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->text().toStdString(), L10n::f("store.batch.stopped", {std::int64_t{1}}));
}

TEST_F(StorePageTest, SelectAllSkipsInstalledEntriesAndKeepsHiddenMarks) {
    show({entry("alpha", "Alpha"), entry("beta", "Beta"), entry("gamma", "Gamma")});
    setStatus("beta", StoreStatus::installed);
    open();
    // Marks gamma while it is in view; the query then hides it, and the mark must last.
    model->toggleChecked(entry("gamma", "Gamma"));
    model->setQuery("a"); // all three names hold an "a"
    model->setQuery("alp");
    ASSERT_EQ(model->visible.get().size(), 1U);
    page->selectAllButton()->click();
    // Select all adds the visible alpha and leaves the mark on the hidden gamma alone. Replacing
    // the set by the visible entries would lose it.
    EXPECT_EQ(model->checked.get(), (std::set<std::string>{"alpha", "gamma"}));
    QApplication::processEvents();
    auto* install = named<QPushButton>(page->batchArea(), "storeBatchInstall");
    ASSERT_NE(install, nullptr);
    // The button counts two marked entries, one of them hidden by the query, so the user learns
    // that more than the cards in view will be installed.
    EXPECT_EQ(install->text().toStdString(),
              L10n::f("store.batch.installHidden", {std::int64_t{2}, std::int64_t{1}}));

    // Marking an installed entry changes nothing.
    model->setQuery("");
    model->toggleChecked(entry("beta", "Beta"));
    EXPECT_FALSE(model->checked.get().contains("beta"));
}

TEST_F(StorePageTest, CountLineCountsListedEntriesOfTheWholeIndex) {
    auto hidden = entry("hidden", "Hidden");
    // An unlisted entry stays in the index but must not be counted.
    hidden.unlisted = true;
    open();
    // Before an index arrives there is neither a count nor an empty state: "nothing matches" would
    // be wrong while nothing is known.
    EXPECT_FALSE(page->status().countLabel()->isVisibleTo(page.get()));
    EXPECT_FALSE(page->status().emptyState()->isVisibleTo(page.get())); // nothing loaded yet
    show({entry("one", "One"), entry("two", "Two"), hidden});
    model->setQuery("one");
    EXPECT_TRUE(page->status().countLabel()->isVisibleTo(page.get()));
    // The index has three entries, one of them unlisted, which makes 2. The query matches one
    // entry and must not lower the number.
    EXPECT_TRUE(page->status().countLabel()->text().startsWith(
        QString::fromStdString(L10n::f("count.storeEntries", {std::int64_t{2}}))));
    model->setQuery("nothing like it");
    EXPECT_TRUE(page->status().emptyState()->isVisibleTo(page.get()));
    // The numbers on the filter buttons follow the query, unlike the count line: without a match
    // they all end in 0.
    for (auto* button : page->filterButtons())
        EXPECT_TRUE(button->text().endsWith(" 0")) << button->text().toStdString();
}

TEST_F(StorePageTest, OneLineDescriptionKeepsTwoLinesOfHeight) {
    // The 400 letters form one word without a space to break at, so the long text tests the height
    // limit also where wrapping by words fails.
    show({entry("short", "Short", "One line."),
          entry("long", "Long", std::string(400, 'w') + " and far more words that run past two lines")});
    open();
    auto* shortCard = card("short");
    auto* longCard = card("long");
    ASSERT_NE(shortCard, nullptr);
    ASSERT_NE(longCard, nullptr);
    EXPECT_EQ(shortCard->height(), longCard->height());
    // The buttons must stand on one line across the row, which works when the short description
    // takes up the same height as the long one.
    EXPECT_EQ(shortCard->actionButton()->geometry().top(), longCard->actionButton()->geometry().top());
    EXPECT_EQ(shortCard->y(), longCard->y()) << "both sit in the first row";
}

TEST_F(StorePageTest, GridBuildsOnlyTheCardsInView) {
    std::vector<StoreEntry> entries;
    // Numbering from 1000 gives all names four digits, so sorting them as text keeps their numeric
    // order and e1999 is the last.
    for (int i = 0; i < 1000; ++i)
        entries.push_back(entry("e" + std::to_string(1000 + i), "Entry " + std::to_string(1000 + i)));
    show(entries);
    open();
    const auto built = page->grid()->builtViews().size();
    EXPECT_GT(built, 0U);
    // The exact number depends on the height of cards and fonts, so a loose limit is used. It is
    // far below 1000, which is what matters.
    EXPECT_LT(built, 60U);
    auto* bar = page->gridScroll()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    const auto views = page->grid()->builtViews();
    ASSERT_FALSE(views.empty());
    // At the end of the scroll range the last entry must be built, and the cards from the top must
    // be gone again to stay under the limit.
    EXPECT_EQ(views.back()->card().entry.shortcode, "e1999");
    EXPECT_LT(views.size(), 60U);
}

TEST_F(StorePageTest, TabVisitsEveryEnabledControlWithAName) {
    show({entry("one", "One"), entry("two", "Two")});
    setStatus("two", StoreStatus::installed);
    open();
    // The selection opens the pane and the mark brings up the batch bar, so their controls are
    // part of the walk too.
    model->selected.set("one");
    model->toggleChecked(entry("one", "One"));
    QApplication::processEvents();
    page->activateWindow();
    page->searchField()->setFocus();
    std::set<QWidget*> seen;
    QWidget* current = page->searchField();
    // The focus chain is a ring, so the walk ends when it is back at the search field. The limit
    // of 200 steps keeps a broken chain from looping without end.
    for (int step = 0; step < 200; ++step) {
        seen.insert(current);
        // Asks the accessibility interface, as a screen reader would, so a name may come from the
        // control's text or be set apart from it.
        const auto name = QAccessible::queryAccessibleInterface(current)->text(QAccessible::Name);
        EXPECT_FALSE(name.isEmpty()) << typeid(*current).name() << " " << current->objectName().toStdString();
        // Qt's chain also holds widgets that Tab passes over. The loop below skips those that are
        // hidden, disabled, without Tab focus or outside the page, to stop where the Tab key
        // would.
        current = current->nextInFocusChain();
        while (current != page->searchField() &&
               (!current->isVisible() || !current->isEnabled() || !(current->focusPolicy() & Qt::TabFocus) ||
                !page->isAncestorOf(current)))
            current = current->nextInFocusChain();
        if (current == page->searchField()) break;
    }
    // Every enabled, focusable control of the page is on the way.
    for (auto* widget : descendants(page.get())) {
        // A widget with a focus proxy hands its focus to another one, so it is not expected as a
        // stop of its own.
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
            widget->focusProxy() == nullptr) {
            EXPECT_TRUE(seen.contains(widget))
                << widget->metaObject()->className() << " " << widget->accessibleName().toStdString();
        }
    }
    EXPECT_TRUE(seen.contains(card("one")->checkBox()));
    EXPECT_TRUE(seen.contains(card("one")->actionButton()));
}

// A store client that cannot reach the network until told it can.
class OfflineStore : public QuietStore {
public:
    // Counts failed loads too, so a test can tell a retry from a repeated display of the old
    // result. A failure returns an error without an index, which leaves the page with no
    // catalogue.
    StoreLoad index(bool, std::optional<double>, const Cancellation&) const override {
        ++loads;
        if (online)
            return {StoreIndex{Time::SystemTime(std::chrono::seconds(1'800'000'000)), {entry("one", "One")}},
                    {}};
        return {std::nullopt, StoreError::network("Couldn't resolve host name")};
    }
    // Mutable because the overridden index() is const.
    mutable int loads = 0;
    bool online = false;
};

// Without a catalogue the page says the store could not be reached and offers a retry; "nothing
// matches" is for a loaded catalogue only.
TEST_F(StorePageTest, AFailedLoadSaysTheStoreIsUnreachableAndRetries) {
    // The test keeps its own pointer to the client, and makeClient returns that same object, so
    // switching it online later affects the model.
    auto offline = std::make_shared<OfflineStore>();
    StoreModel::Environment environment;
    environment.main = &main;
    environment.background = [](std::function<void()> work) { work(); };
    environment.makeClient = [offline] { return offline; };
    environment.now = [] { return Time::SystemTime(std::chrono::seconds(1'800'000'000)); };
    // Replaces the fixture's model, which drops its work and would never fail. This has to happen
    // before the page opens.
    model = StoreModel::make(environment);
    open();
    // The load has already failed inside the background call; its result reaches the model when
    // the queue runs.
    main.runAll();
    const auto shown = [this](QWidget* widget) { return widget->isVisibleTo(page.get()); };
    ASSERT_EQ(offline->loads, 1);
    EXPECT_TRUE(shown(page->status().unreachableState()));
    EXPECT_FALSE(shown(page->status().emptyState()));
    bool reasonShown = false;
    for (auto* label : visibleOf<QLabel>(page->status().unreachableState()))
        reasonShown = reasonShown || label->text().contains("Couldn't resolve host name");
    EXPECT_TRUE(reasonShown);
    EXPECT_EQ(page->status().retryButton()->text(), tr("store.retry"));

    offline->online = true;
    // A retry must ask the client again, so the count of loads goes from 1 to 2.
    page->status().retryButton()->click();
    main.runAll();
    EXPECT_EQ(offline->loads, 2);
    EXPECT_FALSE(shown(page->status().unreachableState()));
    EXPECT_FALSE(shown(page->status().emptyState()));
    // With a catalogue loaded, an empty list is the result of the query, so the other state takes
    // over.
    model->setQuery("nothing like it");
    EXPECT_TRUE(shown(page->status().emptyState()));
    EXPECT_EQ(page->status().emptyState()->text(), tr("store.empty"));
    // A failed reload over a loaded catalogue keeps the catalogue and its own empty state.
    model->listMessage.set(std::string("The store could not be reached: timeout"));
    EXPECT_FALSE(shown(page->status().unreachableState()));
    EXPECT_TRUE(shown(page->status().emptyState()));
}

// The detail column stands beside the catalogue while both fit and under it otherwise.
TEST_F(StorePageTest, TheDetailNarrowsTheCatalogueInsteadOfCoveringIt) {
    // The entry is selected before the page exists, so the pane has to be open from the first
    // layout on.
    show({entry("one", "One"), entry("two", "Two")});
    model->selected.set(std::string("one"));
    open();
    // 900 leaves room for both side by side, 480 does not. The checks are the same for both
    // widths: no overlap and nothing past the right edge.
    for (const int width : {900, 480}) {
        SCOPED_TRACE(width);
        page->resize(width, 520);
        QApplication::processEvents();
        const QRect detail = page->detailColumn()->geometry();
        // A widget's geometry is relative to its parent, so the grid's rectangle is moved by the
        // parent's position within the page before the two are compared.
        const QRect cards = page->gridScroll()->geometry().translated(
            page->gridScroll()->parentWidget()->mapTo(page.get(), QPoint(0, 0)));
        EXPECT_TRUE(page->detailColumn()->isVisibleTo(page.get()));
        EXPECT_FALSE(detail.intersects(cards));
        EXPECT_LE(detail.right(), page->width());
        EXPECT_LE(cards.right(), page->width());
        // A button narrower than its size hint would cut its text, so the filter row must not pay
        // for the room the pane takes.
        for (auto* button : page->filterButtons())
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
    }
}

} // namespace
} // namespace velmo

#include "Actions/ActionItem.h"
#include "Base/Defaults.h"
#include "Locale/L10n.h"
#include "Locale/Localizer.h"
#include "Maker/ExtensionMakerModel.h"
#include "Platform/Sim/SimApplicationFinder.h"
#include "Platform/Sim/SimDesktopPreferences.h"
#include "Storefront/StoreModel.h"
#include "Support/BarModelTesting.h"
#include "Support/OffscreenApplication.h"
#include "Support/SettingsLookTesting.h"
#include "Support/StoreTesting.h"
#include "Velmo/Settings/SettingsWindow.h"
#include "Velmo/Shell/ControlStyle.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

namespace velmo {
namespace {

using testing::LanguageScope;
namespace fs = std::filesystem;

void collect(QObject* root, std::vector<QWidget*>& found) {
    for (auto* child : root->children()) {
        if (!child->isWidgetType()) continue;
        found.push_back(static_cast<QWidget*>(child));
        collect(child, found);
    }
}

std::vector<QWidget*> descendants(QWidget* root) {
    std::vector<QWidget*> found;
    collect(root, found);
    return found;
}

std::string describe(QWidget* widget) {
    std::ostringstream out;
    out << widget->metaObject()->className();
    if (widget->inherits("QAbstractButton"))
        out << " \"" << static_cast<QAbstractButton*>(widget)->text().toStdString() << "\"";
    if (!widget->accessibleName().isEmpty()) out << " [" << widget->accessibleName().toStdString() << "]";
    if (!widget->objectName().isEmpty()) out << " #" << widget->objectName().toStdString();
    const QRect r = widget->geometry();
    out << " at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    if (const QWidget* top = widget->window(); top != widget) {
        const QPoint at = widget->mapTo(top, QPoint(0, 0));
        out << " (" << at.x() << "," << at.y() << " in the window)";
    }
    if (widget->parentWidget())
        out << " in " << widget->parentWidget()->metaObject()->className() << " "
            << widget->parentWidget()->width() << "x" << widget->parentWidget()->height();
    return out.str();
}

// The contrast ratio of two colours by their relative luminance.
double contrast(const QColor& one, const QColor& other) {
    const auto luminance = [](const QColor& color) {
        const auto channel = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
               0.0722 * channel(color.blueF());
    };
    const double a = luminance(one), b = luminance(other);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// How a control's text reads on what it stands on: the colour covering most of its rectangle is
// the ground, and the pixel furthest from it in contrast is the ink.
double inkContrast(const QImage& image, const QRect& area) {
    std::map<QRgb, int> counts;
    const QRect pixels = area.intersected(image.rect());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000U];
    if (counts.empty()) return 21;
    const QColor ground(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                            return a.second < b.second;
                        })->first);
    double strongest = 1;
    for (const auto& [rgb, count] : counts)
        strongest = std::max(strongest, contrast(QColor(rgb), ground));
    return strongest;
}

// How a control's edge stands out from what it stands on: the colour covering most of a ring just
// outside `area` is the ground, and the pixel of the edge (its outer two points) furthest from it in
// contrast is the boundary.
double edgeContrast(const QImage& image, const QRect& area, int scale) {
    std::map<QRgb, int> outside;
    const QRect around = area.adjusted(-3 * scale, -3 * scale, 3 * scale, 3 * scale);
    const QRect inner = area.adjusted(2 * scale, 2 * scale, -2 * scale, -2 * scale);
    const QRect gap = area.adjusted(-scale, -scale, scale, scale);
    std::vector<QColor> edge;
    for (int y = around.top(); y <= around.bottom(); ++y)
        for (int x = around.left(); x <= around.right(); ++x) {
            if (!image.rect().contains(x, y)) continue;
            const QRgb rgb = image.pixel(x, y) | 0xff000000U;
            if (!gap.contains(x, y))
                ++outside[rgb];
            else if (area.contains(x, y) && !inner.contains(x, y))
                edge.emplace_back(rgb);
        }
    if (outside.empty() || edge.empty()) return 21;
    const QColor ground(std::max_element(outside.begin(), outside.end(), [](auto& a, auto& b) {
                            return a.second < b.second;
                        })->first);
    double strongest = 1;
    for (const auto& color : edge)
        strongest = std::max(strongest, contrast(color, ground));
    return strongest;
}

// A symbol on a button reads against what the button shows around it: the colour most of the
// symbol's opaque points have against the colour covering most of the button inside its edge. A picture (no
// colour shared by most of its points) is no symbol and counts as readable.
double symbolContrast(const QImage& image, const QRect& area, const QIcon& icon, const QSize& side) {
    const QImage drawn = icon.pixmap(side, 2.0).toImage().convertToFormat(QImage::Format_ARGB32);
    std::map<QRgb, int> inks;
    int opaque = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (qAlpha(drawn.pixel(x, y)) >= 250) {
                ++opaque;
                ++inks[drawn.pixel(x, y)];
            }
    if (inks.empty()) return 21;
    const auto ink =
        std::max_element(inks.begin(), inks.end(), [](auto& a, auto& b) { return a.second < b.second; });
    if (ink->second * 10 < opaque * 6) return 21;
    // Inside the button's edge, which would outnumber each line of a shaded fill.
    std::map<QRgb, int> counts;
    const QRect pixels = area.adjusted(3, 3, -3, -3).intersected(image.rect());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000U];
    if (counts.empty()) return 21;
    const QColor ground(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                            return a.second < b.second;
                        })->first);
    return contrast(QColor(ink->first), ground);
}

// The part of a control whose edge shows it: a check box's or radio button's indicator, the whole
// of a framed field, box or button; nothing for a flat button or a frameless field.
std::optional<QRect> edgeOf(QWidget* widget) {
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        return box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    }
    if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(radio);
        return radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
    }
    if (auto* button = qobject_cast<QPushButton*>(widget))
        return button->isFlat() ? std::nullopt : std::optional<QRect>(button->rect());
    if (auto* field = qobject_cast<QLineEdit*>(widget)) {
        // The line inside an editable combo or a spin box has the box's edge.
        if (!field->hasFrame() || qobject_cast<QAbstractSpinBox*>(field->parentWidget()) ||
            qobject_cast<QComboBox*>(field->parentWidget()))
            return std::nullopt;
        return field->rect();
    }
    if (qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSpinBox*>(widget)) return widget->rect();
    return std::nullopt;
}

class SettingsFitTest : public ::testing::Test {
protected:
    SettingsFitTest() {
        offscreenApplication();
        language =
            std::make_shared<LanguageModel>(AppLanguage::en, DevicePrefs(defaults), Localizer::shared());
        StoreModel::Environment environment;
        environment.main = &main;
        environment.background = [](std::function<void()>) {};
        environment.makeClient = [] { return std::make_shared<QuietStore>(); };
        environment.now = [] { return Time::SystemTime(std::chrono::seconds(1'800'000'000)); };
        store = StoreModel::make(environment);
        SettingsModel::Services services;
        services.main = &main;
        services.background = [](std::function<void()> work) { work(); };
        services.store = store;
        services.maker = ExtensionMakerModel::create(std::make_shared<ManualQueue>());
        model = SettingsModel::make(
            VelmoSettings(), language, [](const VelmoSettings&) {}, services);
        ExtensionPackage tidy("id.tidy", "Tidy Up Every Paragraph", "/ext/Tidy");
        tidy.description = "Rewraps the selected paragraphs, trims trailing blanks and joins broken lines "
                           "into sentences.";
        tidy.options = {ExtensionOption("name", ExtensionOption::Kind::string, "Signature name"),
                        ExtensionOption("on", ExtensionOption::Kind::boolean, "Keep blank lines"),
                        ExtensionOption("token", ExtensionOption::Kind::secret, "Access token")};
        model->listing.extensions.set(
            {LoadedExtension("/ext/Tidy", LoadedExtension::Result(std::move(tidy)), 0, false)});
        model->listing.selected.set(fs::path("/ext/Tidy"));
        std::vector<StoreEntry> entries;
        for (const char* name : {"Translate", "Wordcount", "Title Case", "Unicode Lookup"}) {
            auto made = listedPackage(name, "1.0", "bytes");
            made.name = name;
            made.description = "Does something useful with the selected text, in a line or two.";
            made.identifier = std::string("id.") + name;
            entries.push_back(made);
        }
        store->setIndex(StoreIndex{Time::SystemTime(std::chrono::seconds(1'800'000'000)), entries});
        store->selected.set(entries.front().shortcode);
    }
    ~SettingsFitTest() override { Localizer::shared().setChoice(AppLanguage::en); }

    std::unique_ptr<SettingsWindow> makeWindow() {
        auto window = std::make_unique<SettingsWindow>(SettingsWindow::Parts{
            .model = model,
            .desktop = &desktop,
            .applicationPicker = nullptr,
            .applicationFinder = finder,
            .look = testing::desktopLook(),
        });
        window->show();
        QApplication::processEvents();
        return window;
    }

    LanguageScope english{AppLanguage::en};
    MemoryDefaults defaults;
    ManualQueue main;
    Platform::SimDesktopPreferences desktop;
    std::shared_ptr<Platform::SimApplicationFinder> finder =
        std::make_shared<Platform::SimApplicationFinder>();
    std::shared_ptr<LanguageModel> language;
    std::shared_ptr<StoreModel> store;
    std::shared_ptr<SettingsModel> model;
};

std::vector<std::string> misfits(QWidget* page) {
    std::vector<std::string> found;
    for (auto* widget : descendants(page)) {
        if (!widget->isVisibleTo(page)) continue;
        if (widget->inherits("QAbstractScrollArea")) {
            auto* area = static_cast<QAbstractScrollArea*>(widget);
            if (area->horizontalScrollBar()->isVisible())
                found.push_back("scroll bar in " + describe(widget));
        }
        QWidget* parent = widget->parentWidget();
        if (!parent || widget->isWindow()) continue;
        const QRect r = widget->geometry();
        const bool inViewport = parent->objectName() == "qt_scrollarea_viewport";
        if (r.left() < 0 || r.right() >= parent->width() + 0 ||
            (!inViewport && (r.top() < 0 || r.bottom() >= parent->height())))
            found.push_back("outside: " + describe(widget));
        // A button or a one-line label narrower than its text shows only part of it.
        const bool titledButton =
            widget->inherits("QAbstractButton") && !static_cast<QAbstractButton*>(widget)->text().isEmpty();
        const bool lineLabel = widget->inherits("QLabel") && !static_cast<QLabel*>(widget)->wordWrap() &&
                               !static_cast<QLabel*>(widget)->text().isEmpty() &&
                               !QString(widget->metaObject()->className()).contains("Elided");
        if ((titledButton || lineLabel) && widget->width() < widget->sizeHint().width())
            found.push_back("cut: " + describe(widget));
    }
    return found;
}

TEST_F(SettingsFitTest, EveryPageFitsTheWindowAtItsDefaultAndMinimumSize) {
    for (const auto tongue : {AppLanguage::en, AppLanguage::ko, AppLanguage::ar}) {
        language->select(tongue);
        QApplication::processEvents();
        auto window = makeWindow();
        for (const QSize size : {QSize(720, 480), QSize(820, 560)}) {
            window->resize(size);
            for (const auto which : allSettingsPages) {
                model->page.set(which);
                QApplication::processEvents();
                QApplication::processEvents();
                QWidget* page = window->currentPage();
                SCOPED_TRACE(::testing::Message()
                             << std::string(rawValue(tongue)) << " " << size.width() << "x" << size.height()
                             << " page " << static_cast<int>(which));
                EXPECT_EQ(window->size(), size);
                for (const auto& line : misfits(page))
                    ADD_FAILURE() << line;
            }
        }
    }
}

// Every text a page shows reads at 4.5:1 or more against what it stands on, in the light and the
// dark scheme and at scale 1 and 2. Prints the lowest ratio of each page.
TEST_F(SettingsFitTest, EveryTextOfEveryPageKeepsItsContrastInBothSchemes) {
    for (const bool dark : {false, true}) {
        desktop.dark = dark;
        auto window = makeWindow();
        window->resize(SettingsWindow::idealWidth, SettingsWindow::idealHeight);
        for (const auto which : allSettingsPages) {
            model->page.set(which);
            QApplication::processEvents();
            QWidget* page = window->currentPage();
            for (const int scale : {1, 2}) {
                QImage image(window->size() * scale, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(scale);
                image.fill(Qt::transparent);
                window->render(&image);
                double lowest = 21;
                std::string weakest;
                for (auto* widget : descendants(page)) {
                    if (!widget->isVisibleTo(window.get()) || !widget->isEnabled() || widget->width() < 2)
                        continue;
                    const bool texted =
                        (widget->inherits("QLabel") && !static_cast<QLabel*>(widget)->text().isEmpty() &&
                         static_cast<QLabel*>(widget)->pixmap().isNull()) ||
                        (widget->inherits("QAbstractButton") &&
                         !static_cast<QAbstractButton*>(widget)->text().isEmpty());
                    if (!texted) continue;
                    const QRect area(widget->mapTo(window.get(), QPoint(0, 0)) * scale,
                                     widget->size() * scale);
                    // Only what the page's scroll area shows is drawn.
                    QWidget* clip = widget->parentWidget();
                    while (clip && clip->objectName() != "qt_scrollarea_viewport")
                        clip = clip->parentWidget();
                    const QRect shown =
                        clip ? QRect(clip->mapTo(window.get(), QPoint(0, 0)) * scale, clip->size() * scale)
                             : area;
                    if (!shown.contains(area)) continue;
                    const double ratio = inkContrast(image, area);
                    if (ratio < lowest) {
                        lowest = ratio;
                        weakest = describe(widget);
                    }
                }
                std::cout << "contrast " << (dark ? "dark" : "light") << " scale " << scale << " page "
                          << std::string(titleKey(which)) << ": lowest " << lowest << " (" << weakest
                          << ")\n";
                EXPECT_GE(lowest, 4.5) << (dark ? "dark " : "light ") << "scale " << scale << " page "
                                       << std::string(titleKey(which)) << ": " << weakest;
            }
        }
    }
}

// Every control's boundary (a check box's square, a field's, box's or button's edge, the selected
// segment) stands out 3:1 or more from what it stands on, and a button's symbol reads 3:1 on the
// button, in the light and the dark scheme and under each theme of the appearance page. The window
// is tall enough to show each page whole. Prints the lowest ratio of each page.
TEST_F(SettingsFitTest, EveryControlOfEveryPageKeepsItsBoundaryInEveryTheme) {
    ControlStyle::install();
    using Theme = BarAppearance::Theme;
    const struct {
        Theme theme;
        bool desktopDark;
        const char* name;
    } looks[] = {
        {Theme::automatic, false, "light"}, {Theme::automatic, true, "dark"},
        {Theme::glass, true, "glass dark"}, {Theme::midnight, false, "midnight"},
        {Theme::chrome, true, "chrome"},
    };
    for (const auto& look : looks) {
        desktop.dark = look.desktopDark;
        VelmoSettings chosen = model->settings.get();
        chosen.appearance.theme = look.theme;
        model->settings.set(chosen);
        auto window = makeWindow();
        window->resize(SettingsWindow::idealWidth, 1600);
        for (const auto which : allSettingsPages) {
            model->page.set(which);
            QApplication::processEvents();
            QWidget* page = window->currentPage();
            QImage image(window->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            window->render(&image);
            double lowest = 21;
            std::string weakest;
            int measured = 0;
            for (auto* widget : descendants(page)) {
                if (!widget->isVisibleTo(window.get()) || !widget->isEnabled()) continue;
                const auto edge = edgeOf(widget);
                auto* button = qobject_cast<QAbstractButton*>(widget);
                const bool symbol = button && !button->icon().isNull();
                if (!edge && !symbol) continue;
                const QPoint origin = widget->mapTo(window.get(), QPoint(0, 0));
                const QRect area(origin, widget->size());
                QWidget* clip = widget->parentWidget();
                while (clip && clip->objectName() != "qt_scrollarea_viewport")
                    clip = clip->parentWidget();
                const QRect shown =
                    clip ? QRect(clip->mapTo(window.get(), QPoint(0, 0)), clip->size()) : window->rect();
                if (!shown.adjusted(3, 3, -3, -3).contains(area)) continue;
                const auto weigh = [&](double ratio, const std::string& what) {
                    ++measured;
                    if (ratio < lowest) {
                        lowest = ratio;
                        weakest = what + describe(widget);
                    }
                };
                if (edge) weigh(edgeContrast(image, edge->translated(origin), 1), "edge of ");
                if (symbol)
                    weigh(symbolContrast(image, area, button->icon(), button->iconSize()), "symbol of ");
            }
            std::cout << "boundary " << look.name << " page " << std::string(titleKey(which)) << ": lowest "
                      << lowest << " of " << measured << " (" << weakest << ")\n";
            EXPECT_GE(lowest, 3.0) << look.name << " page " << std::string(titleKey(which)) << ": "
                                   << weakest;
        }
    }
}

// The texts the general page shows: its labels, its buttons' titles and its boxes' shown values.
std::set<std::string> shownTexts(QWidget* page) {
    std::set<std::string> found;
    const auto add = [&found](const QString& text) {
        if (!text.trimmed().isEmpty()) found.insert(text.trimmed().toStdString());
    };
    for (auto* widget : descendants(page)) {
        if (!widget->isVisibleTo(page)) continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) add(label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) add(button->text());
        if (auto* box = qobject_cast<QComboBox*>(widget)) add(box->currentText());
        if (auto* group = qobject_cast<QGroupBox*>(widget)) add(group->title());
    }
    return found;
}

// In every offered language other than English the general page shows no English text: every
// text it shares with the English page is a name (the program's, a search engine's, a language's
// own, the hot key's keys as the keyboard names them), the same in every language.
TEST_F(SettingsFitTest, TheGeneralPageShowsNoEnglishInAnyOtherOfferedLanguage) {
    const auto texts = [&](AppLanguage tongue) {
        language->select(tongue);
        QApplication::processEvents();
        auto window = makeWindow();
        model->page.set(SettingsPage::general);
        QApplication::processEvents();
        return shownTexts(window->currentPage());
    };
    const std::set<std::string> english = texts(AppLanguage::en);
    ASSERT_GT(english.size(), 10U);
    const std::set<std::string> names = {"Velmo", "Google", "English", "Ctrl+Alt+Super+P"};
    for (const auto tongue : AppLanguages::supported()) {
        if (tongue == AppLanguage::en) continue;
        const std::set<std::string> shown = texts(tongue);
        std::vector<std::string> untranslated;
        std::set_intersection(english.begin(), english.end(), shown.begin(), shown.end(),
                              std::back_inserter(untranslated));
        std::erase_if(untranslated, [&names](const std::string& text) { return names.count(text) > 0; });
        EXPECT_TRUE(untranslated.empty())
            << rawValue(tongue) << " shows in English: " << ::testing::PrintToString(untranslated);
        std::cout << "general page " << rawValue(tongue) << ": " << shown.size() << " texts, "
                  << untranslated.size() << " in English\n";
    }
}

// The controls the keyboard walks through in one Tab round from the first, with each control's
// look while it held the focus.
struct TabStop {
    QWidget* widget;
    QImage focused;
};

std::vector<TabStop> tabRound(QWidget* window, QWidget* first) {
    std::vector<TabStop> stops;
    first->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    for (int press = 0; press < 400; ++press) {
        QWidget* now = QApplication::focusWidget();
        if (!now || (!stops.empty() && now == stops.front().widget)) break;
        stops.push_back({now, now->grab().toImage()});
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(now, &tab);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(now, &release);
        QApplication::processEvents();
    }
    (void)window;
    return stops;
}

// What a user works: every widget of the page that acts on a click or a key.
bool isControl(QWidget* widget) {
    return widget->inherits("QAbstractButton") || widget->inherits("QComboBox") ||
           widget->inherits("QAbstractSpinBox") || widget->inherits("QLineEdit") ||
           widget->inherits("QTextEdit") || widget->inherits("QPlainTextEdit") ||
           widget->inherits("QAbstractItemView") || widget->inherits("QAbstractSlider");
}

// The keyboard alone reaches every control of every page once in a Tab round from the sidebar, in
// reading order (a control below or after another on its line comes later), each with a name and
// a role for screen readers and a look of its own while it holds the focus. Prints each page's
// round as a screen reader names it.
TEST_F(SettingsFitTest, TabWalksEveryControlOfEveryPageOnceInReadingOrder) {
    ControlStyle::install();
    // An extension's action, which the order list offers to delete.
    auto package = std::make_shared<ExtensionPackage>("id.tidy", "Tidy Up Every Paragraph", "/ext/Tidy");
    package->actions.emplace_back("Tidy up", ExtensionActionKind::NoOp{});
    auto actions = model->allActions.get();
    actions.push_back(ActionItem("id.tidy.0", "Tidy up", IconSpec::symbol("star"), {},
                                 ActionKind::extensionAction(package, package->actions.front())));
    model->allActions.set(actions);
    auto window = makeWindow();
    window->resize(SettingsWindow::idealWidth, 1600);
    QApplication::setActiveWindow(window.get());
    for (const auto which : allSettingsPages) {
        model->page.set(which);
        QApplication::processEvents();
        QWidget* page = window->currentPage();
        SCOPED_TRACE(std::string(titleKey(which)));
        const auto stops = tabRound(window.get(), window->sidebar());
        std::map<QWidget*, int> seen;
        std::ostringstream round;
        const TabStop* previous = nullptr;
        for (const auto& stop : stops) {
            QWidget* widget = stop.widget;
            ++seen[widget];
            QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(widget);
            ASSERT_NE(reader, nullptr) << describe(widget);
            // A box whose own name is its value is read by the label it is labelled by.
            QString name = reader->text(QAccessible::Name);
            if (widget->inherits("QComboBox") || widget->inherits("QAbstractSpinBox"))
                for (const auto& [label, relation] : reader->relations(QAccessible::Label))
                    name = label->text(QAccessible::Name);
            round << " [" << reader->role() << " \"" << name.toStdString() << "\"]";
            EXPECT_FALSE(name.isEmpty()) << "no name: " << describe(widget);
            EXPECT_NE(reader->role(), QAccessible::NoRole) << describe(widget);
            EXPECT_NE(reader->role(), QAccessible::Client) << "no role: " << describe(widget);
            if (previous && page->isAncestorOf(widget) && page->isAncestorOf(previous->widget)) {
                const QRect a(previous->widget->mapTo(window.get(), QPoint(0, 0)), previous->widget->size());
                const QRect b(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
                const bool sameColumn = a.left() < b.right() && b.left() < a.right();
                const bool sameLine = a.top() < b.bottom() && b.top() < a.bottom();
                if (sameLine) {
                    EXPECT_GT(b.center().x(), a.center().x())
                        << describe(previous->widget) << " before " << describe(widget);
                } else if (sameColumn) {
                    EXPECT_GT(b.top(), a.top())
                        << describe(previous->widget) << " before " << describe(widget);
                }
            }
            previous = &stop;
        }
        std::cout << "tab round " << std::string(titleKey(which)) << ":" << round.str() << "\n";
        for (const auto& [widget, times] : seen)
            EXPECT_EQ(times, 1) << describe(widget);
        for (auto* widget : descendants(page)) {
            if (!isControl(widget) || !widget->isVisibleTo(window.get()) || !widget->isEnabled()) continue;
            // A scroll area is no control: its content is.
            if (widget->inherits("QScrollArea")) continue;
            if (widget->inherits("QScrollBar")) continue;
            EXPECT_TRUE(seen.count(widget)) << "not reached: " << describe(widget);
        }
        // Each stop looks different with the focus than without.
        for (const auto& stop : stops) {
            if (!page->isAncestorOf(stop.widget)) continue;
            EXPECT_NE(stop.focused, stop.widget->grab().toImage())
                << "no focus shown: " << describe(stop.widget);
        }
    }
}

} // namespace
} // namespace velmo

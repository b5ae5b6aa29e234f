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

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QStackedWidget>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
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
        model->extensions.set(
            {LoadedExtension("/ext/Tidy", LoadedExtension::Result(std::move(tidy)), 0, false)});
        model->selectedExtension.set(fs::path("/ext/Tidy"));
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

} // namespace
} // namespace velmo

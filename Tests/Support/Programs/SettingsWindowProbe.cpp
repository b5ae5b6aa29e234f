// The settings window over a fresh model, on whatever display Qt is given, for the tests that read
// it from outside through the desktop's accessibility bus. Prints "ready" once the window shows.

#include "Base/Defaults.h"
#include "Locale/Localizer.h"
#include "Support/SettingsLookTesting.h"
#include "Velmo/Settings/SettingsWindow.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    velmo::Localizer::shared().setChoice(velmo::AppLanguage::en);
    velmo::MemoryDefaults defaults;
    auto language = std::make_shared<velmo::LanguageModel>(
        velmo::AppLanguage::en, velmo::DevicePrefs(defaults), velmo::Localizer::shared());
    auto model =
        velmo::SettingsModel::make(velmo::VelmoSettings(), language, [](const velmo::VelmoSettings&) {}, {});
    velmo::SettingsWindow::Parts parts;
    parts.model = model;
    parts.look = velmo::testing::desktopLook();
    velmo::SettingsWindow window(parts);
    window.show();
    QTimer::singleShot(200, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return application.exec();
}

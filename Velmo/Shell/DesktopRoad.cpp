#include "Velmo/Shell/DesktopRoad.h"

#include "Base/Environment.h"
#include "Run/ShellInvocation.h"

#include <QApplication>

namespace velmo {

DesktopRoad::DesktopRoad(LinuxDesktop& desktop, SelectionMonitor& monitor,
                         std::shared_ptr<SelectionReader> reader, const std::filesystem::path& temporary)
    : desktop_(desktop), source_(std::move(reader)),
      finder_(std::make_shared<FileFinder>(FileFinder::Environment{
          desktop.revealer, [] { QApplication::beep(); }, desktop.queue, FileFinder::defaultRoots()})),
      builtins_({desktop.sender, desktop.pasteboard, desktop.opener, desktop.revealer,
                 [finder = finder_](const std::string& ref) { finder->find(ref); }}),
      extensions_({desktop.opener, desktop.applications, desktop.sender, {}, {}, temporary}),
      runner_({extensions_, desktop.sender, desktop.queue, desktop.log, desktop.revealer,
               Environment::variables(), ShellInvocation::userShell(), temporary, std::chrono::seconds(30),
               ""}),
      services_{
          monitor,        source_,        *this,     desktop.front, desktop.pasteboard, desktop.applications,
          desktop.opener, desktop.sender, builtins_, runner_} {}

} // namespace velmo

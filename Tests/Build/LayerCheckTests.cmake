# cmake -DWORK=<empty folder> -P LayerCheckTests.cmake
# Plants one include in a small tree per case and checks what the layer check says of it.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/VelmoLayers.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/PlantedCases.cmake)

# A tree that keeps the floor plan, which every case starts from.
function(plant_base_tree root)
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/VelmoCore/Base/Text.h "#pragma once\n#include <string>\n")
  file(WRITE ${root}/VelmoCore/Extension/Package.h "#pragma once\n#include \"Base/Text.h\"\n")
  file(WRITE ${root}/VelmoCore/Actions/Runner.cpp
       "#include \"Actions/Runner.h\"\n\n#include \"Extension/Package.h\"\n#include \"Platform/Pasteboard.h\"\n")
  file(WRITE ${root}/VelmoCore/Actions/Runner.h "#pragma once\n")
  file(WRITE ${root}/Platform/Pasteboard.h "#pragma once\n#include \"Base/Text.h\"\n#include <vector>\n")
  file(WRITE ${root}/Platform/Linux/LinuxPasteboard.cpp "#include <X11/Xlib.h>\n#include \"Actions/Runner.h\"\n")
  file(WRITE ${root}/Tests/Core/Actions/RunnerTests.cpp "#include \"Actions/Runner.h\"\n#include \"Support/Fixture.h\"\n")
  file(WRITE ${root}/VelmoLogic/Bar/BarModel.h "#pragma once\n#include \"Actions/Runner.h\"\n#include \"Platform/Pasteboard.h\"\n")
  file(WRITE ${root}/VelmoLogic/Controller/Road.cpp "#include \"VelmoLogic/Bar/BarModel.h\"\n")
  file(WRITE ${root}/Velmo/Bar/BarView.cpp
       "#include \"Velmo/Bar/BarView.h\"\n\n#include \"Actions/Runner.h\"\n#include \"VelmoLogic/Controller/Road.h\"\n#include <QWidget>\n")
  file(WRITE ${root}/Velmo/Settings/Page.cpp "#include \"Velmo/Settings/Page.h\"\n#include \"Velmo/Bar/BarView.h\"\n")
  file(WRITE ${root}/Velmo/Shell/Desktop.cpp
       "#include \"Platform/Linux/LinuxPasteboard.h\"\n#include \"Velmo/Settings/Page.h\"\n#include \"Velmo/Shell/Desktop.h\"\n")
  file(WRITE ${root}/Bench/BarBench.cpp "#include \"Support/Fixture.h\"\n#include \"Velmo/Bar/BarView.h\"\n")
endfunction()

# Each case as velmo_check_planted_cases reads it.
set(cases
    "kept floor plan%VelmoCore/Actions/More.cpp%#include \"Base/Text.h\"%"
    "an include of a higher folder%VelmoCore/Base/Files.cpp%// files|#include \"Actions/Runner.h\"%VelmoCore/Base/Files.cpp:2: Base includes Actions, which is not in a lower layer"
    "an include of a sibling folder%VelmoCore/Bar/Look.cpp%#include \"Sense/Intent.h\"%VelmoCore/Bar/Look.cpp:1: Bar includes Sense, which is not in a lower layer"
    "a header named without its folder%VelmoCore/Actions/Other.cpp%#include \"Runner.h\"%VelmoCore/Actions/Other.cpp:1: \"Runner.h\" names no include root"
    "a header under an unknown root%Velmo/Shell/Line.cpp%#include \"Shell/Line.h\"%Velmo/Shell/Line.cpp:1: \"Shell/Line.h\" starts with no include root"
    "the core on a platform backend%VelmoCore/Actions/Keys.cpp%#include \"Platform/Linux/LinuxKeys.h\"%VelmoCore/Actions/Keys.cpp:1: the core includes the platform backend"
    "the core on the application%VelmoCore/Actions/Keys.cpp%#include \"Velmo/Shell/Line.h\"%VelmoCore/Actions/Keys.cpp:1: the core folder Actions includes Velmo"
    "a platform interface on a core folder above Base%Platform/KeyPoster.h%#pragma once|#include \"Extension/Package.h\"%Platform/KeyPoster.h:2: a platform interface or simulation includes Extension/"
    "a simulation on a system library%Platform/Sim/SimKeys.cpp%#include <X11/Xlib.h>%Platform/Sim/SimKeys.cpp:1: a platform interface or simulation includes <X11/Xlib.h>"
    "a platform interface on Qt%Platform/Screens.h%#pragma once|#include <QRect>%Platform/Screens.h:2: a platform interface or simulation includes <QRect>"
    "the core on Qt%VelmoCore/Extension/Icon.cpp%#include <string>|#include <QtGui/QImage>%VelmoCore/Extension/Icon.cpp:2: the core includes Qt's <QtGui/QImage>"
    "the core on X11%VelmoCore/Actions/Keys.cpp%#include <X11/keysym.h>%VelmoCore/Actions/Keys.cpp:1: <X11/keysym.h> is included outside a source file"
    "a backend header on X11%Platform/Linux/LinuxKeys.h%#pragma once|#include <X11/Xlib.h>%Platform/Linux/LinuxKeys.h:2: <X11/Xlib.h> is included outside a source file"
    "the application on X11%Velmo/Bar/Panel.cpp%#include <X11/Xatom.h>%Velmo/Bar/Panel.cpp:1: <X11/Xatom.h> is included outside a source file"
    "X11 in a platform test and Qt in the application%Tests/Platform/KeysTests.cpp%#include <X11/Xlib.h>|#include <QWidget>%"
    "a core folder without a layer%VelmoCore/Gadgets/Gadget.h%#pragma once%VelmoCore/Gadgets: the folder has no layer"
    "the natives on the engine%VelmoCore/JS/Natives/Print.cpp%#include \"JS/Engine/Host.h\"%"
    "the engine on a native%VelmoCore/JS/Engine/Context.cpp%#include \"Base/Text.h\"|#include \"JS/Natives/Print.h\"%VelmoCore/JS/Engine/Context.cpp:2: JS/Engine includes JS/Natives, which is not in a lower row"
    "the engine and the transforms together%VelmoCore/JS/Transform/Resolver.cpp%#include \"JS/Engine/Syntax.h\"%"
    "a script folder without a row%VelmoCore/JS/Gadgets/Gadget.h%#pragma once%VelmoCore/JS/Gadgets: the folder has no row"
    "the classifier on the facts%VelmoCore/Sense/Classifier/Scanner.cpp%#include \"Sense/Facts/Facts.h\"%"
    "the facts on the classifier%VelmoCore/Sense/Facts/Facts.cpp%#include \"Base/Text.h\"|#include \"Sense/Classifier/Report.h\"%VelmoCore/Sense/Facts/Facts.cpp:2: Sense/Facts includes Sense/Classifier, which is not in a lower row"
    "the display on the store%VelmoCore/Sense/Display/Circles.h%#pragma once|#include \"Sense/Store/Store.h\"%VelmoCore/Sense/Display/Circles.h:2: Sense/Display includes Sense/Store, which is not in a lower row"
    "the store on the session%VelmoCore/Sense/Store/Store.cpp%#include \"Sense/Session/Relay.h\"%VelmoCore/Sense/Store/Store.cpp:1: Sense/Store includes Sense/Session, which is not in a lower row"
    "a sense folder without a row%VelmoCore/Sense/Gadgets/Gadget.h%#pragma once%VelmoCore/Sense/Gadgets: the folder has no row"
    "a sense file in no row%VelmoCore/Sense/Loose.h%#pragma once%VelmoCore/Sense/Loose.h: the file lies in none of the folder's rows"
    "an application folder on a higher one%Velmo/Bar/Look.cpp%#include \"Velmo/Settings/Page.h\"%Velmo/Bar/Look.cpp:1: Velmo/Bar includes Velmo/Settings, which is not in a lower layer"
    "an application folder on the shell%Velmo/Bar/Look.cpp%// look|#include \"Velmo/Shell/QtTaskQueue.h\"%Velmo/Bar/Look.cpp:2: Velmo/Bar includes Velmo/Shell, which is not in a lower layer"
    "an application folder on a sibling%Velmo/Sense/Panel.h%#pragma once|#include \"Velmo/Maker/Row.h\"%Velmo/Sense/Panel.h:2: Velmo/Sense includes Velmo/Maker, which is not in a lower layer"
    "an application folder on one without a layer%Velmo/Sense/Panel.h%#include \"Velmo/Gadgets/Gadget.h\"%Velmo/Sense/Panel.h:1: Velmo/Sense includes Velmo/Gadgets, which is not in a lower layer"
    "an application folder without a layer%Velmo/Gadgets/Gadget.h%#pragma once%Velmo/Gadgets: the folder has no layer"
    "a view on a Linux backend%Velmo/Settings/Dialogs.cpp%#include \"Velmo/Settings/Dialogs.h\"|#include \"Platform/Linux/LinuxApplicationFinder.h\"%Velmo/Settings/Dialogs.cpp:2: Velmo/Settings includes the Linux backend Platform/Linux/LinuxApplicationFinder.h"
    "the application's logic on a Linux backend%VelmoLogic/Controller/Keys.cpp%#include \"Platform/Linux/LinuxKeySymbols.h\"%VelmoLogic/Controller/Keys.cpp:1: VelmoLogic/Controller includes the Linux backend Platform/Linux/LinuxKeySymbols.h"
    "the application's logic on a view%VelmoLogic/Controller/Road.cpp%#include \"Velmo/Bar/BarView.h\"%VelmoLogic/Controller/Road.cpp:1: VelmoLogic/Controller includes Velmo/Bar, which is not in a lower layer"
    "the application's logic on a higher folder of it%VelmoLogic/Bar/BarModel.cpp%#include \"VelmoLogic/Controller/Road.h\"%VelmoLogic/Bar/BarModel.cpp:1: VelmoLogic/Bar includes VelmoLogic/Controller, which is not in a lower layer"
    "the application's logic on Qt%VelmoLogic/Bar/BarModel.cpp%#include <string>|#include <QString>%VelmoLogic/Bar/BarModel.cpp:2: the Qt-free application folder VelmoLogic/Bar includes Qt's <QString>"
    "a logic folder without a layer%VelmoLogic/Gadgets/Gadget.h%#pragma once%VelmoLogic/Gadgets: the folder has no layer"
    "a Linux backend on the application%Platform/Linux/LinuxKeys.cpp%#include <X11/Xlib.h>|#include \"Velmo/Shell/Desktop.h\"%Platform/Linux/LinuxKeys.cpp:2: Platform/Linux includes Velmo/Shell/Desktop.h, from the application above it"
    "the application on a test helper%Velmo/Shell/Line.cpp%#include \"Support/TemporaryFolder.h\"%Velmo/Shell/Line.cpp:1: Velmo/Shell includes the test helper Support/TemporaryFolder.h"
    "the core on a test helper%VelmoCore/Base/Files.cpp%#include \"Support/TemporaryFolder.h\"%VelmoCore/Base/Files.cpp:1: VelmoCore/Base includes the test helper Support/TemporaryFolder.h"
    "a Linux backend on a test helper%Platform/Linux/LinuxKeys.cpp%#include \"Support/Xvfb.h\"%Platform/Linux/LinuxKeys.cpp:1: Platform/Linux includes the test helper Support/Xvfb.h")

velmo_check_planted_cases(${WORK} plant_base_tree velmo_check_layers ${cases})

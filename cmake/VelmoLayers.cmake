# The floor plan of the core library, lowest layer first. A folder of VelmoCore/ may include its
# own headers and those of folders in lower layers; folders in one layer are siblings and never
# include each other. Every folder of VelmoCore/ must have a layer here.
set(VELMO_CORE_LAYERS
    "Base"
    "Locale"
    "Detection"
    "Selection"
    "Bar Sense Store"
    "Capture"
    "Extension"
    "Run"
    "JS"
    "Sync"
    "Settings"
    "Library"
    "Actions DataRoot Storefront"
    "Assistant"
    "Maker")

# The rows inside JS, lowest first. A subfolder of VelmoCore/JS/ may include the subfolders of its
# own row and of lower rows: the engine, the source transforms and the preludes work hand in hand,
# and the natives are built on the engine, which never names a native. Every subfolder of
# VelmoCore/JS/ must have a row here.
set(VELMO_JS_LAYERS
    "Engine Transform Preludes"
    "Natives")

# The rows inside Sense, read as those of JS: the facts of a text and the evidence weighed on them;
# the classifier, which judges a text by its facts and names its intents; how sense mode shows
# itself (the intent circles, the summon dot, the basic bar, the sense settings), from the
# classifier's report; the case store and habit learning; and the session's policies (the remote
# judge's questions, answers and relay, and what a reaction teaches). Every subfolder of
# VelmoCore/Sense/ must have a row here.
set(VELMO_SENSE_LAYERS
    "Facts"
    "Classifier"
    "Display"
    "Store"
    "Session")

# The core folders split into rows of subfolders, each with its table above. Every file of such a
# folder lies in one of its subfolders.
set(VELMO_SPLIT_FOLDERS JS Sense)

# The floor plan of the application, lowest layer first, read as the core's: a folder of
# VelmoLogic/ or Velmo/ includes its own headers, those of folders in lower layers, the core and
# the platform's interfaces. VelmoLogic/ is the application's logic without Qt (the controller and
# its services, the road, the sense session and client, the models views observe), below every
# folder of widgets in Velmo/. Every folder of either must have a layer here.
set(VELMO_APP_LAYERS
    "VelmoLogic/Bar"
    "VelmoLogic/Settings"
    "VelmoLogic/Controller"
    "VelmoLogic/Sense"
    "Velmo/Bar"
    "Velmo/Settings"
    "Velmo/Controller"
    "Velmo/Maker Velmo/Sense"
    "Velmo/Shell")

# The application's logic, which never includes a Qt header.
set(VELMO_APP_QT_FREE_ROOT VelmoLogic)

# The folders that put the program together and so may name a platform backend. Every other file
# of the application counts as a view (a widget, or a model or port that views see) and reaches the
# desktop through the platform's interfaces only, so that it runs over the simulated backends.
set(VELMO_APP_COMPOSITION_FOLDERS Velmo/Shell)

# The first folder of every quoted include, by include root: the core's folders (VelmoCore/), the
# platform layer and the application (the repository root), the test support (Tests/) and the
# benchmarks' own helpers.
set(VELMO_INCLUDE_ROOTS Platform Velmo VelmoLogic Support Bench)

# Platform interfaces and their in-memory backends may use the standard library and these core
# folders only.
set(VELMO_PLATFORM_CORE_FOLDERS Base)

# velmo_check_layers(<repository root> <result variable>)
# Sets <result variable> to one line per broken rule ("<file>:<line>: <what is wrong>"), empty when
# the tree keeps the floor plan.
function(velmo_check_layers root result)
  set(problems "")
  set(rank 0)
  set(core_folders "")
  foreach(layer IN LISTS VELMO_CORE_LAYERS)
    string(REPLACE " " ";" folders "${layer}")
    foreach(folder IN LISTS folders)
      set(rank_of_${folder} ${rank})
      list(APPEND core_folders ${folder})
    endforeach()
    math(EXPR rank "${rank} + 1")
  endforeach()

  file(GLOB present LIST_DIRECTORIES true RELATIVE ${root}/VelmoCore ${root}/VelmoCore/*)
  foreach(folder IN LISTS present)
    if(IS_DIRECTORY ${root}/VelmoCore/${folder} AND NOT folder STREQUAL "Resources"
       AND NOT DEFINED rank_of_${folder})
      list(APPEND problems "VelmoCore/${folder}: the folder has no layer in cmake/VelmoLayers.cmake")
    endif()
  endforeach()

  foreach(split IN LISTS VELMO_SPLIT_FOLDERS)
    string(TOUPPER ${split} upper)
    set(rank 0)
    foreach(layer IN LISTS VELMO_${upper}_LAYERS)
      string(REPLACE " " ";" folders "${layer}")
      foreach(folder IN LISTS folders)
        set(row_of_${split}/${folder} ${rank})
      endforeach()
      math(EXPR rank "${rank} + 1")
    endforeach()
    file(GLOB present LIST_DIRECTORIES true RELATIVE ${root}/VelmoCore/${split} ${root}/VelmoCore/${split}/*)
    foreach(folder IN LISTS present)
      if(IS_DIRECTORY ${root}/VelmoCore/${split}/${folder})
        if(NOT DEFINED row_of_${split}/${folder})
          list(APPEND problems "VelmoCore/${split}/${folder}: the folder has no row in cmake/VelmoLayers.cmake")
        endif()
      else()
        list(APPEND problems "VelmoCore/${split}/${folder}: the file lies in none of the folder's rows")
      endif()
    endforeach()
  endforeach()

  set(rank 0)
  foreach(layer IN LISTS VELMO_APP_LAYERS)
    string(REPLACE " " ";" folders "${layer}")
    foreach(folder IN LISTS folders)
      set(app_rank_of_${folder} ${rank})
    endforeach()
    math(EXPR rank "${rank} + 1")
  endforeach()

  file(GLOB present LIST_DIRECTORIES true RELATIVE ${root} ${root}/Velmo/* ${root}/VelmoLogic/*)
  foreach(folder IN LISTS present)
    if(IS_DIRECTORY ${root}/${folder} AND NOT folder STREQUAL "Velmo/Resources"
       AND NOT DEFINED app_rank_of_${folder})
      list(APPEND problems "${folder}: the folder has no layer in cmake/VelmoLayers.cmake")
    endif()
  endforeach()

  list(JOIN VELMO_APP_COMPOSITION_FOLDERS ", " composition_text)
  set(known_roots ${core_folders} ${VELMO_INCLUDE_ROOTS})
  file(GLOB_RECURSE sources RELATIVE ${root}
       ${root}/VelmoCore/*.h ${root}/VelmoCore/*.cpp ${root}/VelmoCore/*.h.in
       ${root}/Platform/*.h ${root}/Platform/*.cpp ${root}/Velmo/*.h ${root}/Velmo/*.cpp
       ${root}/VelmoLogic/*.h ${root}/VelmoLogic/*.cpp
       ${root}/Tests/*.h ${root}/Tests/*.cpp ${root}/Bench/*.h ${root}/Bench/*.cpp
       ${root}/Fuzz/*.cpp ${root}/Tools/*.cpp)
  foreach(source IN LISTS sources)
    if(source MATCHES "^Tests/Data/")
      continue()
    endif()
    set(own_rank "")
    if(source MATCHES "^VelmoCore/([^/]+)/")
      set(own_folder ${CMAKE_MATCH_1})
      set(own_rank ${rank_of_${own_folder}})
    endif()
    set(own_row "")
    if(source MATCHES "^VelmoCore/([^/]+/[^/]+)/")
      set(own_subfolder ${CMAKE_MATCH_1})
      if(DEFINED row_of_${own_subfolder})
        set(own_row ${row_of_${own_subfolder}})
      endif()
    endif()
    set(platform_port FALSE)
    if(source MATCHES "^Platform/([^/]+\\.h|Sim/)")
      set(platform_port TRUE)
    endif()
    set(app_folder "")
    if(source MATCHES "^((Velmo|VelmoLogic)/[^/]+)/")
      set(app_folder ${CMAKE_MATCH_1})
    endif()
    # What the program is made of, as against its tests, benchmarks and fuzzers.
    set(product FALSE)
    if(source MATCHES "^(VelmoCore|Platform|Velmo|VelmoLogic|Tools)/")
      set(product TRUE)
    endif()

    file(READ ${root}/${source} content)
    string(REGEX MATCHALL "(^|\n)[ \t]*#[ \t]*include[^\n]*" lines "${content}")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^\n" "" line "${line}")
      string(FIND "${content}" "${line}" position)
      string(SUBSTRING "${content}" 0 ${position} before)
      string(REPLACE "\n" "" joined "${before}")
      string(LENGTH "${before}" length)
      string(LENGTH "${joined}" joined_length)
      math(EXPR number "${length} - ${joined_length} + 1")
      set(where "${source}:${number}")
      if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        set(path ${CMAKE_MATCH_1})
        if(NOT path MATCHES "^([^/]+)/")
          list(APPEND problems "${where}: \"${path}\" names no include root (write it as \"<Folder>/${path}\")")
          continue()
        endif()
        set(folder ${CMAKE_MATCH_1})
        if(NOT folder IN_LIST known_roots)
          list(APPEND problems "${where}: \"${path}\" starts with no include root (${folder}/)")
          continue()
        endif()
        if(product AND folder STREQUAL "Support")
          # Test helpers serve the tests, benchmarks and fuzzers; the program never holds one.
          get_filename_component(own_place ${source} DIRECTORY)
          list(APPEND problems "${where}: ${own_place} includes the test helper ${path}")
          continue()
        endif()
        if(NOT own_rank STREQUAL "" AND NOT folder STREQUAL own_folder)
          if(folder STREQUAL "Platform")
            # The core uses the platform's interfaces, never a backend.
            if(path MATCHES "^Platform/.+/")
              list(APPEND problems "${where}: the core includes the platform backend ${path}")
            endif()
          elseif(NOT DEFINED rank_of_${folder})
            list(APPEND problems "${where}: the core folder ${own_folder} includes ${folder}, which is outside the core")
          elseif(NOT rank_of_${folder} LESS own_rank)
            list(APPEND problems "${where}: ${own_folder} includes ${folder}, which is not in a lower layer")
          endif()
        endif()
        if(NOT own_row STREQUAL "" AND path MATCHES "^([^/]+/[^/]+)/")
          set(subfolder ${CMAKE_MATCH_1})
          if(subfolder MATCHES "^${own_folder}/" AND DEFINED row_of_${subfolder}
             AND row_of_${subfolder} GREATER own_row)
            list(APPEND problems "${where}: ${own_subfolder} includes ${subfolder}, which is not in a lower row")
          endif()
        endif()
        if(NOT app_folder STREQUAL "" AND path MATCHES "^((Velmo|VelmoLogic)/[^/]+)/")
          set(included ${CMAKE_MATCH_1})
          if(NOT included STREQUAL app_folder AND DEFINED app_rank_of_${app_folder}
             AND (NOT DEFINED app_rank_of_${included} OR NOT app_rank_of_${included} LESS app_rank_of_${app_folder}))
            list(APPEND problems "${where}: ${app_folder} includes ${included}, which is not in a lower layer")
          endif()
        endif()
        if(NOT app_folder STREQUAL "" AND NOT app_folder IN_LIST VELMO_APP_COMPOSITION_FOLDERS
           AND path MATCHES "^Platform/Linux/")
          list(APPEND problems "${where}: ${app_folder} includes the Linux backend ${path}, which only ${composition_text} may name")
        endif()
        if(source MATCHES "^Platform/Linux/" AND (folder STREQUAL "Velmo" OR folder STREQUAL "VelmoLogic"))
          list(APPEND problems "${where}: Platform/Linux includes ${path}, from the application above it")
        endif()
        if(platform_port AND NOT folder STREQUAL "Platform" AND NOT folder IN_LIST VELMO_PLATFORM_CORE_FOLDERS)
          list(APPEND problems "${where}: a platform interface or simulation includes ${folder}/")
        endif()
        if(platform_port AND path MATCHES "^Platform/Linux/")
          list(APPEND problems "${where}: a platform interface or simulation includes a Linux backend")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
        set(header ${CMAKE_MATCH_1})
        # Qt's class and module headers (<QString>, <QtCore>, <QtCore/qglobal.h>).
        set(qt_header FALSE)
        if(header MATCHES "^Q[A-Za-z]+($|/)")
          set(qt_header TRUE)
        endif()
        if(platform_port)
          # Standard library headers have neither an extension nor a folder.
          if(header MATCHES "[./]" OR qt_header)
            list(APPEND problems "${where}: a platform interface or simulation includes <${header}>")
          endif()
        elseif(NOT own_rank STREQUAL "" AND qt_header)
          list(APPEND problems "${where}: the core includes Qt's <${header}>")
        elseif(source MATCHES "^${VELMO_APP_QT_FREE_ROOT}/" AND qt_header)
          list(APPEND problems "${where}: the Qt-free application folder ${app_folder} includes Qt's <${header}>")
        elseif(header MATCHES "^X11/" AND NOT source MATCHES "^(Platform/Linux/.*\\.cpp|(Tests|Bench)/.*)$")
          # X11's macros (None, Bool, Status, KeyPress...) must not reach anything that includes us.
          list(APPEND problems "${where}: <${header}> is included outside a source file of Platform/Linux/, the tests or the benchmarks")
        endif()
      endif()
    endforeach()
  endforeach()
  set(${result} "${problems}" PARENT_SCOPE)
endfunction()

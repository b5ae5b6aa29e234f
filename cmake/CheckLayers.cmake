# cmake -DROOT=<repository root> [-DSTAMP=<file>] -P CheckLayers.cmake
# Fails with every include that breaks the floor plan of cmake/VelmoLayers.cmake; touches STAMP on
# success, so the build runs the check again only when a source changes.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/VelmoLayers.cmake)
velmo_check_layers("${ROOT}" problems)
if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "Includes that break the layer order:\n${text}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()

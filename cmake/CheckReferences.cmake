# cmake -DROOT=<repository root> [-DSTAMP=<file>] -P CheckReferences.cmake
# Fails with every text or file name that points at a document outside the repository (see
# cmake/VelmoReferences.cmake); touches STAMP on success.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/VelmoReferences.cmake)
velmo_check_references("${ROOT}" problems)
if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "Texts that point at an outside document:\n${text}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()

# cmake -DWORK=<empty folder> -P ReferenceCheckTests.cmake
# Plants one file in a small tree per case and checks what the reference check says of it.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/VelmoReferences.cmake)

# Each case, fields split by "%": a name, the file to write, its text (lines joined by "|"), and
# a text the one report must contain (empty when the tree must pass).
set(cases
    "plain comments%VelmoCore/Bar/Look.cpp%// The row keeps 4 points apart (part of the grid).|int x = 2%"
    "a section number in a comment%VelmoCore/Bar/Look.cpp%int x|// as Part 9.101 says%VelmoCore/Bar/Look.cpp:2: names an outside document (\"Part 9.101\")"
    "a draft's file in a test%Tests/Core/Bar/LookTests.cpp%// see piece-05 for the table%Tests/Core/Bar/LookTests.cpp:1: names an outside document (\"piece-0\")"
    "a tracker number in a script%scripts/run%#!/bin/sh|# works around issue 31%scripts/run:2: names an outside document (\"issue 3\")"
    "the word in a note%README.md%Built from the specification.%README.md:1: names an outside document (\"specification\")"
    "a file named after a draft%Tests/Core/Bar/Piece-05Tests.cpp%int y%Tests/Core/Bar/Piece-05Tests.cpp: the file name names an outside document"
    "test data is the user's text%Tests/Data/Sense/corpus.json%[\"see Part 3.1 of the contract\"]%")

set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" "\n" case "${case}")
  string(REPLACE "%" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 file)
  list(GET case 2 text)
  list(GET case 3 expected)
  set(root ${WORK}/tree)
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/VelmoCore/Base/Text.h "#pragma once\n// Text helpers.\n")
  file(WRITE ${root}/${file} "${text}\n")
  velmo_check_references(${root} problems)
  list(JOIN problems "\n" report)
  if(expected STREQUAL "")
    if(NOT report STREQUAL "")
      list(APPEND failures "${name}: expected no report, got:\n${report}")
    endif()
  else()
    string(FIND "${report}" "${expected}" found)
    list(LENGTH problems count)
    if(found EQUAL -1 OR NOT count EQUAL 1)
      list(APPEND failures "${name}: expected exactly one report containing \"${expected}\", got:\n${report}")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK}/tree)

if(failures)
  list(JOIN failures "\n\n" text)
  message(FATAL_ERROR "${text}")
endif()

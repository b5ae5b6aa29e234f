# cmake -DWORK=<empty folder> -P ReferenceCheckTests.cmake
# Plants one file in a small tree per case and checks what the reference check says of it.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/VelmoReferences.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/PlantedCases.cmake)

function(plant_plain_tree root)
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/VelmoCore/Base/Text.h "#pragma once\n// Text helpers.\n")
endfunction()

# Each case as velmo_check_planted_cases reads it ("^" splits the words the check refuses).
set(cases
    "plain comments%VelmoCore/Bar/Look.cpp%// The row keeps 4 points apart (part of the grid).|int x = 2%"
    "a section number in a comment%VelmoCore/Bar/Look.cpp%int x|// as Pa^rt 9.101 says%VelmoCore/Bar/Look.cpp:2: names an outside document (\"Pa^rt 9.101\")"
    "a draft's file in a test%Tests/Core/Bar/LookTests.cpp%// see pie^ce-05 for the table%Tests/Core/Bar/LookTests.cpp:1: names an outside document (\"pie^ce-0\")"
    "a tracker number in a script%scripts/run%#!/bin/sh|# works around iss^ue 31%scripts/run:2: names an outside document (\"iss^ue 3\")"
    "the word in a note%README.md%Built from the speci^fication.%README.md:1: names an outside document (\"speci^fication\")"
    "a file named after a draft%Tests/Core/Bar/Pie^ce-05Tests.cpp%int y%Tests/Core/Bar/Pie^ce-05Tests.cpp: the file name names an outside document"
    "test data is the user's text%Tests/Data/Sense/corpus.json%[\"see Pa^rt 3.1 of the contract\"]%")

velmo_check_planted_cases(${WORK} plant_plain_tree velmo_check_references ${cases})

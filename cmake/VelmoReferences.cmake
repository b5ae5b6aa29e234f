# The code base speaks for itself: no source, script, note or file name points the reader at a
# document outside the repository (a design draft's sections, its files, a tracker's issue
# numbers). Comments say why in the program's own terms instead.

# Texts that point outside, as CMake regular expressions.
set(VELMO_OUTSIDE_REFERENCES
    "[Pp]iece-[0-9]"
    "[Pp]arts? [0-9]+\\.[0-9]+"
    "[Ss]pecification"
    "issue-[m]ap"
    "[Ii]ssues? #?[0-9]")

# velmo_check_references(<repository root> <result variable>)
# Sets <result variable> to one line per finding ("<file>:<line>: names an outside document
# (\"<text>\")", or "<file>: the file name names an outside document"), empty when none.
function(velmo_check_references root result)
  set(problems "")
  file(GLOB_RECURSE files RELATIVE ${root}
       ${root}/VelmoCore/*.h ${root}/VelmoCore/*.cpp ${root}/VelmoCore/*.in ${root}/VelmoCore/*.strings
       ${root}/Platform/* ${root}/Velmo/* ${root}/VelmoLogic/* ${root}/Tests/*.h ${root}/Tests/*.cpp ${root}/Tests/*.cmake
       ${root}/Tests/*.txt ${root}/Bench/* ${root}/Fuzz/* ${root}/Tools/* ${root}/scripts/*
       ${root}/cmake/* ${root}/.ci/* ${root}/*.md ${root}/CMakeLists.txt)
  list(JOIN VELMO_OUTSIDE_REFERENCES "|" any)
  foreach(file IN LISTS files)
    get_filename_component(name ${file} NAME)
    if(name MATCHES "${any}")
      list(APPEND problems "${file}: the file name names an outside document")
    endif()
    file(STRINGS ${root}/${file} hits REGEX "${any}")
    if(NOT hits)
      continue()
    endif()
    # Only a file with a finding is read line by line, for the line numbers.
    file(STRINGS ${root}/${file} lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(line MATCHES "${any}")
        list(APPEND problems "${file}:${number}: names an outside document (\"${CMAKE_MATCH_0}\")")
      endif()
    endforeach()
  endforeach()
  set(${result} "${problems}" PARENT_SCOPE)
endfunction()

# Fails for a program that holds a copy relocation of a symbol of Qt's libraries: the program then
# has its own copy of that data (a class's meta-object, say), Qt's libraries keep theirs, and
# `qobject_cast` and `findChildren` over that class find nothing in the whole process. Code that uses
# Qt is compiled position-independent (-fPIC, not -fPIE) to keep it so.
#
#   cmake -DPROGRAMS=<program>,<program>... -P QtDataCopies.cmake
string(REPLACE "," ";" programs "${PROGRAMS}")
foreach(program IN LISTS programs)
  # Only the copy relocations, out of the millions of a sanitizer build's.
  execute_process(COMMAND readelf -rW ${program} COMMAND grep -F _COPY OUTPUT_VARIABLE relocations
                  RESULTS_VARIABLE results)
  list(GET results 0 failed)
  if(failed)
    message(FATAL_ERROR "readelf could not read ${program}")
  endif()
  string(REGEX MATCHALL "[^\n]*_COPY[^\n]*@Qt_6" copies "${relocations}")
  if(copies)
    string(REPLACE ";" "\n" copies "${copies}")
    message(FATAL_ERROR "${program} copies data of Qt's libraries; compile its Qt code with -fPIC:\n${copies}")
  endif()
endforeach()

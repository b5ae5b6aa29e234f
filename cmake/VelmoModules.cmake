# A module of ours: one source built into a shared object that a program loads with the first use
# of what it holds, so the libraries the module links stay out of every program that never needs
# them. `source` leaves the list named `sources` (the sources of the library that loads it); the
# module lands beside the programs, where the loader looks, and names its headers from `headers`.
function(velmo_module name source sources headers)
  set(remaining ${${sources}})
  list(REMOVE_ITEM remaining ${source})
  set(${sources} ${remaining} PARENT_SCOPE)
  add_library(${name} MODULE ${source})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
                                           CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PRIVATE ${headers})
endfunction()

# Layer include roots.
#
# Every layer of the tree includes its headers by folder ("device/vorn_fp.h"). A layer target
# does not see src/ as a whole: it gets an include root of its own, a folder in the build tree
# holding one link per layer it may use, so that an include of a higher layer names a file
# that does not exist there and fails to compile.
#
#   fptr_layer_includes(<target> <layer>...)   e.g. fptr_layer_includes(fptr_device platform device)
function(fptr_layer_includes target)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  file(MAKE_DIRECTORY ${root})
  foreach(layer ${ARGN})
    if(NOT EXISTS ${root}/${layer})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${layer} ${root}/${layer} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# The public headers of the OPOS numbers (include/fptr/opos_constants.h, opos_pidx.h) serve the
# service object too. A target that uses them gets an include root holding those two alone, so
# that it still cannot include the rest of the public API built on top of it.
#   fptr_opos_numbers(<target>)
function(fptr_opos_numbers target)
  set(root ${CMAKE_BINARY_DIR}/layers/opos-numbers)
  file(MAKE_DIRECTORY ${root}/fptr)
  foreach(header opos_constants.h opos_pidx.h)
    if(NOT EXISTS ${root}/fptr/${header})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/include/fptr/${header} ${root}/fptr/${header} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# Layer include roots.
#
# Every layer of the tree includes its headers by folder ("device/vorn_fp.h"). A layer target
# does not see src/ as a whole: it gets an include root of its own, a folder in the build tree
# holding one link per layer it may use, so that an include of a higher layer names a file
# that does not exist there and fails to compile.
#
#   fptr_layer_includes(<target> <entry>...)
#
# An entry is either a layer folder of src/ ("device": the whole folder) or one file of a
# folder ("core/text_encoding.h": that file alone). A component that stands alone inside a
# folder of the service object names its headers one by one, so that its root holds what it
# may use and nothing else of the folder, e.g.
#   fptr_layer_includes(fptr_device platform device)
#   fptr_layer_includes(fptr_text_encoding platform core/text_encoding.h)
# A target sees, besides its own root, the roots of the targets it links (they are PUBLIC).
# Each single header of the list is compiled on its own with what the target sees (the object
# library <target>_headers, part of the build), so that a header no source of the target
# includes, as a header-only component's, still cannot include what its root leaves out.
# A header-only component is an INTERFACE library: its root is given to what links it.
#
#   fptr_layer_includes(<target> PRIVATE <entry>...)
#   fptr_public_includes(<target> <entry>...)
#
# A target whose users may see less than it does itself (the service object, whose hosts see
# its host interface only) keeps its root PRIVATE and gives them a second root,
# build/layers/<target>-public/, with what they may include of it.
function(fptr_layer_includes target)
  set(entries ${ARGN})
  set(scope PUBLIC)
  list(GET entries 0 first)
  if(first STREQUAL "PRIVATE")
    list(REMOVE_AT entries 0)
    set(scope PRIVATE)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  endif()
  fptr_target_root(${target} ${target} ${scope} ${entries})
endfunction()

function(fptr_public_includes target)
  fptr_target_root(${target} ${target}-public PUBLIC ${ARGN})
endfunction()

# The root build/layers/<name>/ with the entries, given to the target in the scope, and the
# object library <name>_headers that compiles each single header of it on its own.
function(fptr_target_root target name scope)
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  fptr_include_root(${root} ${CMAKE_SOURCE_DIR}/src ${ARGN})
  target_include_directories(${target} ${scope} ${root})
  set(checks "")
  foreach(entry ${ARGN})
    if(entry MATCHES "\\.h$")
      string(MAKE_C_IDENTIFIER ${entry} check_name)
      set(check ${root}.headers/${check_name}.cpp)
      file(CONFIGURE OUTPUT ${check} CONTENT "// Compiles ${entry} on its own with the include roots of ${target}.\n#include \"${entry}\"\n")
      list(APPEND checks ${check})
    endif()
  endforeach()
  if(checks)
    add_library(${name}_headers OBJECT ${checks})
    target_link_libraries(${name}_headers PRIVATE ${target})
    if(scope STREQUAL "PRIVATE")
      target_include_directories(${name}_headers PRIVATE ${root})
    endif()
  endif()
endfunction()

# Makes the folder <root> hold exactly one link per entry, each to <base>/<entry>: a folder
# entry links the folder, a file entry links that file inside real folders of the root. The
# root is made afresh when its entries change (a stamp next to it records them), so that an
# entry taken out of a list is gone from the root as well. Removing the root removes its
# links, never what they point to.
#   fptr_include_root(<root> <base> <entry>...)
function(fptr_include_root root base)
  set(stamp ${root}.entries)
  set(wanted "${base};${ARGN}")
  if(EXISTS ${root} AND EXISTS ${stamp})
    file(READ ${stamp} have)
    if(have STREQUAL wanted)
      return()
    endif()
  endif()
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(entry ${ARGN})
    if(NOT EXISTS ${base}/${entry})
      message(FATAL_ERROR "include root ${root}: ${base}/${entry} does not exist")
    endif()
    # A file entry's folders must be real folders of the root, not a folder entry's link
    # (a link made through it would land in the source tree).
    get_filename_component(folder ${entry} DIRECTORY)
    set(path ${root})
    string(REPLACE "/" ";" parts "${folder}")
    foreach(part ${parts})
      string(APPEND path /${part})
      if(IS_SYMLINK ${path})
        message(FATAL_ERROR "include root ${root}: ${entry} lies in the folder entry ${part}")
      endif()
    endforeach()
    if(EXISTS ${root}/${entry} OR IS_SYMLINK ${root}/${entry})
      message(FATAL_ERROR "include root ${root}: ${entry} is named twice")
    endif()
    if(folder)
      file(MAKE_DIRECTORY ${root}/${folder})
    endif()
    file(CREATE_LINK ${base}/${entry} ${root}/${entry} SYMBOLIC)
  endforeach()
  file(WRITE ${stamp} "${wanted}")
endfunction()

# The public headers of the OPOS numbers (include/fptr/opos_constants.h, opos_pidx.h) serve the
# service object too. A target that uses them gets an include root holding those two alone, so
# that it still cannot include the rest of the public API built on top of it.
#   fptr_opos_numbers(<target>)
function(fptr_opos_numbers target)
  set(root ${CMAKE_BINARY_DIR}/layers/opos-numbers)
  fptr_include_root(${root} ${CMAKE_SOURCE_DIR}/include fptr/opos_constants.h fptr/opos_pidx.h)
  target_include_directories(${target} PUBLIC ${root})
endfunction()

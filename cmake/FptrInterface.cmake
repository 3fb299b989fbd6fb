# The interface's one method list (src/core/interface_methods.list) and the build step that
# generates code from it (cmake/GenerateInterface.cmake, run in script mode, so that the Linux
# and the Windows build make it alike).
#
#   fptr_generate_interface(<kind> <output> [<template>])
# adds the custom command that writes <output> of <kind> (see GenerateInterface.cmake) from the
# list, and from <template> for the idl.
set(FPTR_INTERFACE_LIST ${CMAKE_SOURCE_DIR}/src/core/interface_methods.list)
set(FPTR_INTERFACE_GENERATOR ${CMAKE_SOURCE_DIR}/cmake/GenerateInterface.cmake)
# Generated headers, by layer folder as the sources (core/interface_methods.h).
set(FPTR_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

function(fptr_generate_interface kind output)
  set(template_args "")
  set(depends ${FPTR_INTERFACE_LIST} ${FPTR_INTERFACE_GENERATOR})
  if(ARGC GREATER 2)
    set(template_args -DTEMPLATE=${ARGV2})
    list(APPEND depends ${ARGV2})
  endif()
  get_filename_component(name ${output} NAME)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DTABLE=${FPTR_INTERFACE_LIST} -DKIND=${kind} -DOUTPUT=${output} ${template_args}
            -P ${FPTR_INTERFACE_GENERATOR}
    DEPENDS ${depends}
    COMMENT "Generating ${name} from the interface's method list")
endfunction()

# The hosts of the service object reach it only through its host interface
# (core/host_interface.h lists it): no file of a host folder includes a header of src/core,
# src/fiscal or src/dataservices other than those its host may use.
#   cmake -DSOURCE_DIR=<tree> -DHOST=<tools|api|com> -P host_includes.cmake
#
#   tools  tools/: the host interface
#   api    src/api (the public API and its library) and src/serve (the print service on top
#          of it): the host interface, and for the face that forwards the 81 methods the
#          method list and the guard each method runs in
#   com    src/com, the COM server: the class, the interface table (IDispatch by name and
#          DISPID) and the guard its generated methods run in
cmake_minimum_required(VERSION 3.25)
set(host_interface core/fiscal_printer.h core/host_interface.h core/interface_table.h core/pidx.h core/opos_constants.h)
set(forwarding core/interface_methods.h core/method_guard.h)
if(HOST STREQUAL "tools")
  set(folders tools)
  set(allowed ${host_interface})
elseif(HOST STREQUAL "api")
  set(folders src/api src/serve)
  set(allowed ${host_interface} ${forwarding})
elseif(HOST STREQUAL "com")
  set(folders src/com)
  set(allowed core/fiscal_printer.h core/interface_table.h core/method_guard.h)
else()
  message(FATAL_ERROR "HOST must be tools, api or com, not \"${HOST}\"")
endif()
set(sources "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE found ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.inc)
  if(NOT found)
    message(FATAL_ERROR "${folder}: no sources (is SOURCE_DIR right?)")
  endif()
  list(APPEND sources ${found})
endforeach()
set(found "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"(core|fiscal|dataservices)/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*$" "\\1" header "${line}")
    if(NOT header IN_LIST allowed)
      file(RELATIVE_PATH where ${SOURCE_DIR} ${source})
      list(APPEND found "${where}: ${header}")
    endif()
  endforeach()
endforeach()
list(JOIN folders ", " names)
if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "${names} include headers of the service object beyond what they may use:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files of ${names} include only what they may use of the service object")

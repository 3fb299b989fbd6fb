# What `cmake --install` installs and CPack packs, by component:
#   tools    fptr, fptr-sim, their man pages, the print service's systemd unit, examples
#   library  libfptr.so.1 (the public API and the C API)
#   dev      the public headers, the libfptr.so link, fptr.pc and the CMake package fptr::fptr
#   python   the Python package fptr
# Libraries go to Debian's multiarch folder (lib/x86_64-linux-gnu) whatever the prefix, so that a
# package made from this tree and an install under /usr/local look alike; -DCMAKE_INSTALL_LIBDIR
# chooses another.
if(NOT DEFINED CMAKE_INSTALL_LIBDIR AND CMAKE_LIBRARY_ARCHITECTURE)
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries (lib)")
endif()
include(GNUInstallDirs)

install(TARGETS fptr fptr-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)

# The library, its headers, and the files that find it: fptr.pc and the CMake package.
set_target_properties(fptr_shared PROPERTIES EXPORT_NAME fptr)
install(TARGETS fptr_shared EXPORT fptrTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT dev
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/fptr DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
file(RELATIVE_PATH FPTR_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${CMAKE_SOURCE_DIR}/packaging/fptr.pc.in ${CMAKE_BINARY_DIR}/packaging/fptr.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/fptr.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
set(cmake_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/fptr)
install(EXPORT fptrTargets NAMESPACE fptr:: DESTINATION ${cmake_package_dir} COMPONENT dev)
include(CMakePackageConfigHelpers)
configure_file(${CMAKE_SOURCE_DIR}/packaging/fptrConfig.cmake.in ${CMAKE_BINARY_DIR}/packaging/fptrConfig.cmake COPYONLY)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/packaging/fptrConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/packaging/fptrConfig.cmake ${CMAKE_BINARY_DIR}/packaging/fptrConfigVersion.cmake
        DESTINATION ${cmake_package_dir} COMPONENT dev)

# The Python package, where Debian's python3 looks for packages of the system.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/python/fptr DESTINATION lib/python3/dist-packages COMPONENT python
        PATTERN __pycache__ EXCLUDE)

# Man pages made from the tools' own --help with help2man (when it is there).
find_program(FPTR_HELP2MAN help2man)
if(FPTR_HELP2MAN)
  set(man_dir ${CMAKE_BINARY_DIR}/man)
  foreach(tool fptr fptr-sim)
    add_custom_command(
      OUTPUT ${man_dir}/${tool}.1 ${man_dir}/${tool}.1.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
      COMMAND ${FPTR_HELP2MAN} --no-info --no-discard-stderr --version-string=${PROJECT_VERSION}
              --include=${CMAKE_SOURCE_DIR}/packaging/man/${tool}.h2m --output=${man_dir}/${tool}.1
              $<TARGET_FILE:${tool}>
      COMMAND gzip -9nkf ${man_dir}/${tool}.1
      DEPENDS ${tool} ${CMAKE_SOURCE_DIR}/packaging/man/${tool}.h2m
      COMMENT "help2man: ${tool}(1)")
    list(APPEND man_pages ${man_dir}/${tool}.1.gz)
  endforeach()
  add_custom_target(fptr_man_pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
else()
  message(STATUS "help2man not found: no man pages (apt-get install help2man)")
endif()

install(FILES ${CMAKE_SOURCE_DIR}/packaging/examples/dev.reg
              ${CMAKE_SOURCE_DIR}/examples/print_receipt.c
              ${CMAKE_SOURCE_DIR}/examples/print_receipt.cpp
              ${CMAKE_SOURCE_DIR}/examples/print_receipt.py
              ${CMAKE_SOURCE_DIR}/tools/fptr/examples/sales_receipt.fps
              ${CMAKE_SOURCE_DIR}/tools/fptr/examples/recover_open_receipt.fps
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/fptr/examples COMPONENT tools)
if(EXISTS ${CMAKE_SOURCE_DIR}/packaging/fptr-serve.service)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/fptr-serve.service
          DESTINATION lib/systemd/system COMPONENT tools)
endif()

# Each Debian package carries its copyright file and a changelog in its documentation folder.
set(FPTR_PACKAGE_OF_tools fptr)
set(FPTR_PACKAGE_OF_library libfptr1)
set(FPTR_PACKAGE_OF_dev libfptr-dev)
set(FPTR_PACKAGE_OF_python python3-fptr)
foreach(component tools library dev python)
  set(PKG ${FPTR_PACKAGE_OF_${component}})
  set(dir ${CMAKE_BINARY_DIR}/debian/${PKG})
  configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/changelog.in ${dir}/changelog @ONLY)
  # gzip -n: no name or time stamp in the header, so the package builds the same every time.
  execute_process(COMMAND gzip -9nf ${dir}/changelog)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright ${dir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PKG} COMPONENT ${component})
endforeach()

# The installed files are enough to build on: a test installs into a temporary root and builds
# and runs the examples against it (not in sanitizer builds, whose library needs their runtime).
if(NOT FPTR_SANITIZE AND TARGET fptr_shared)
  add_test(NAME packaging.install
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/packaging/install_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(packaging.install PROPERTIES LABELS packaging)
endif()

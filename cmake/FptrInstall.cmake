# What `cmake --install` installs and CPack packs, by component:
#   tools    fptr, fptr-sim, their man pages, the print service's systemd unit, examples
#   library  libfptr.so.1
#   dev      the public headers, the libfptr.so link, fptr.pc and the CMake package fptr::fptr
#   python   the Python package fptr
include(GNUInstallDirs)

install(TARGETS fptr fptr-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)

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

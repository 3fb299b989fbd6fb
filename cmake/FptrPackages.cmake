# Debian packages made by CPack from the install components (cmake/FptrInstall.cmake):
#   fptr          the tools and the print service      (component tools)
#   libfptr1      libfptr.so.1                          (component library)
#   libfptr-dev   headers, libfptr.so, pkg-config, CMake (component dev)
#   python3-fptr  the Python package                    (component python)
# `cpack -G DEB` in the build folder writes them there; scripts/packages.sh also runs lintian.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fptr)
set(CPACK_PACKAGE_VENDOR "fptr developers")
set(CPACK_PACKAGE_CONTACT "fptr developers <maintainers@users.noreply.c-seed-65feb050.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME fptr)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "fiscal printer host tool, print service and virtual printer
fptr drives the OPOS FiscalPrinter service object on Linux: it runs
scripts of calls, an interactive shell, the HTTP/JSON print service for
web and back-office systems (fptr serve, whose journal never prints a
retried receipt twice), a configuration check, the search for printers
and a demonstration. fptr-sim is a virtual fiscal printer on a
pseudo-terminal or on TCP.")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libfptr1)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
# ldconfig runs through its trigger when the library comes or goes.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/debian/libfptr1/triggers)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION "fiscal printer library: the receipt as one transaction
libfptr drives fiscal printers and fiscal cash registers over a serial
line or TCP: a receipt with its items, adjustments, comments and
payments is one call that either prints or is cancelled on the printer.
It has a C++ API and a C API that takes and gives JSON documents.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libfptr-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DESCRIPTION "fiscal printer library: development files
The public headers of libfptr (C++ and C), the libfptr.so link, a
pkg-config file and a CMake package (find_package(fptr) gives
fptr::fptr).")
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-fptr)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_COMPONENT_PYTHON_DESCRIPTION "fiscal printer library: Python 3 binding
The Python package fptr prints receipts and reports on fiscal printers
through libfptr (ctypes; no compiled extension).")

set(CPACK_COMPONENT_DEV_DEPENDS library)
set(CPACK_COMPONENT_PYTHON_DEPENDS library)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3")
set(CPACK_COMPONENTS_ALL tools library dev python)
include(CPack)

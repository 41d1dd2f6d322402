# Defines the imported target mariadb::client.
#   Linux: Debian's libmariadb through pkg-config.
#   Windows, -DMARIADB_CONNECTOR_ROOT=DIR: a static Connector/C installed in DIR, such as the
#     mingw-w64 build of scripts/build-connector-windows (DIR/include/mariadb/mysql.h,
#     DIR/lib/mariadb/libmariadbclient.a) or vcpkg's installed/x64-windows-static folder
#     (include/mysql/mysql.h, lib/mariadbclient.lib, and zlib.lib beside it).
#   Windows without MARIADB_CONNECTOR_ROOT: vcpkg's libmariadb port through its CMake package
#     unofficial-libmariadb (found by the vcpkg toolchain file).
if(WIN32)
  set(MARIADB_CONNECTOR_ROOT "" CACHE PATH "Install folder of a static Connector/C for Windows")
  if(MARIADB_CONNECTOR_ROOT)
    # The root is a host path given explicitly: not to be re-rooted under the toolchain's sysroot.
    find_path(MARIADB_INCLUDE_DIR mysql.h
              PATHS ${MARIADB_CONNECTOR_ROOT}/include/mariadb ${MARIADB_CONNECTOR_ROOT}/include/mysql
              NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    find_library(MARIADB_LIBRARY NAMES mariadbclient libmariadbclient libmariadb
                 PATHS ${MARIADB_CONNECTOR_ROOT}/lib/mariadb ${MARIADB_CONNECTOR_ROOT}/lib
                 NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT MARIADB_INCLUDE_DIR OR NOT MARIADB_LIBRARY)
      message(FATAL_ERROR "Connector/C not found in MARIADB_CONNECTOR_ROOT=${MARIADB_CONNECTOR_ROOT} "
                          "(mysql.h: ${MARIADB_INCLUDE_DIR}, library: ${MARIADB_LIBRARY}); "
                          "for the mingw-w64 build run scripts/build-connector-windows")
    endif()
    # What the static library itself imports: Winsock, Schannel (secur32) and CryptoAPI
    # (certificate chains and stores, RSA key parsing), BCrypt (hashing, RSA), shlwapi
    # (PathRemoveFileSpecA), advapi32; kernel32 is always linked. Those that are not KnownDLLs
    # are delay-loaded (windows_delay_load.cmake).
    inventario_windows_system_libraries(_mariadb_system_libs
      ws2_32 secur32 crypt32 bcrypt shlwapi advapi32)
    # A Connector/C built against an external zlib (as vcpkg's is) needs that zlib too; the
    # mingw-w64 build has zlib compiled in, and its root holds no zlib library.
    find_library(MARIADB_ZLIB_LIBRARY NAMES zlib zlibstatic z
                 PATHS ${MARIADB_CONNECTOR_ROOT}/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(MARIADB_ZLIB_LIBRARY)
      list(PREPEND _mariadb_system_libs ${MARIADB_ZLIB_LIBRARY})
    endif()
    add_library(mariadb::client STATIC IMPORTED)
    set_target_properties(mariadb::client PROPERTIES
      IMPORTED_LOCATION ${MARIADB_LIBRARY}
      INTERFACE_INCLUDE_DIRECTORIES ${MARIADB_INCLUDE_DIR}
      INTERFACE_LINK_LIBRARIES "${_mariadb_system_libs}")
    unset(_mariadb_system_libs)
  else()
    find_package(unofficial-libmariadb CONFIG QUIET)
    if(NOT TARGET unofficial::libmariadb)
      message(FATAL_ERROR "Connector/C for Windows not found: pass -DMARIADB_CONNECTOR_ROOT=... "
                          "(scripts/build-connector-windows builds it for mingw-w64), or use vcpkg's "
                          "libmariadb port with the vcpkg toolchain file")
    endif()
    add_library(mariadb::client INTERFACE IMPORTED)
    # The port links the system libraries itself; these add the delay-loading of those that are
    # not KnownDLLs.
    inventario_windows_system_libraries(_mariadb_system_libs secur32 crypt32 bcrypt)
    target_link_libraries(mariadb::client INTERFACE unofficial::libmariadb ${_mariadb_system_libs})
    unset(_mariadb_system_libs)
  endif()
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(MARIADB REQUIRED IMPORTED_TARGET GLOBAL libmariadb)
  add_library(mariadb::client ALIAS PkgConfig::MARIADB)
endif()

# Defines the imported target mariadb::client: Debian's libmariadb on Linux, and on Windows the
# static Connector/C that scripts/build-connector-windows builds (MARIADB_CONNECTOR_ROOT).
if(WIN32)
  set(MARIADB_CONNECTOR_ROOT "" CACHE PATH "Install folder of the mingw-w64 build of Connector/C")
  find_path(MARIADB_INCLUDE_DIR mysql.h PATHS ${MARIADB_CONNECTOR_ROOT}/include/mariadb NO_DEFAULT_PATH)
  find_library(MARIADB_LIBRARY NAMES mariadbclient libmariadbclient.a
               PATHS ${MARIADB_CONNECTOR_ROOT}/lib/mariadb ${MARIADB_CONNECTOR_ROOT}/lib NO_DEFAULT_PATH)
  if(NOT MARIADB_INCLUDE_DIR OR NOT MARIADB_LIBRARY)
    # Interim: lets the Windows tree build while the Connector/C cross build is being written.
    message(WARNING "Connector/C for Windows not found; run scripts/build-connector-windows and pass -DMARIADB_CONNECTOR_ROOT=...")
    add_library(mariadb::client INTERFACE IMPORTED)
    return()
  endif()
  add_library(mariadb::client STATIC IMPORTED)
  set_target_properties(mariadb::client PROPERTIES
    IMPORTED_LOCATION ${MARIADB_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${MARIADB_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES "ws2_32;secur32;crypt32;shlwapi;bcrypt;advapi32")
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(MARIADB REQUIRED IMPORTED_TARGET GLOBAL libmariadb)
  add_library(mariadb::client ALIAS PkgConfig::MARIADB)
endif()

# Version information and the application manifest of our Windows executables.
set(INVENTARIO_COMPANY_NAME "" CACHE STRING
    "CompanyName in the version information of the Windows executables")

# Text as the inside of a resource-script string: backslash and double quote escaped.
function(_inventario_rc_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\"\"" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Links a VERSIONINFO resource and the manifest packaging/app.manifest into an executable target
# (after its OUTPUT_NAME is set); does nothing outside Windows.
#   inventario_windows_resources(target DESCRIPTION text [COMPANY text])
# COMPANY defaults to the cache variable INVENTARIO_COMPANY_NAME.
function(inventario_windows_resources target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(R "" "DESCRIPTION;COMPANY" "" ${ARGN})
  if(NOT R_DESCRIPTION)
    message(FATAL_ERROR "inventario_windows_resources(${target}): DESCRIPTION is required")
  endif()
  if(NOT DEFINED R_COMPANY)
    set(R_COMPANY "${INVENTARIO_COMPANY_NAME}")
  endif()

  get_target_property(RC_INTERNAL_NAME ${target} OUTPUT_NAME)
  if(NOT RC_INTERNAL_NAME)
    set(RC_INTERNAL_NAME ${target})
  endif()
  set(RC_FILE_NAME "${RC_INTERNAL_NAME}${CMAKE_EXECUTABLE_SUFFIX}")
  _inventario_rc_string(RC_DESCRIPTION "${R_DESCRIPTION}")
  _inventario_rc_string(RC_COMPANY "${R_COMPANY}")
  set(manifest ${PROJECT_SOURCE_DIR}/packaging/app.manifest)
  _inventario_rc_string(RC_MANIFEST "${manifest}")
  # FILEVERSION has four numbers; project(VERSION) may give fewer.
  set(RC_VERSION_COMMAS)
  foreach(part MAJOR MINOR PATCH TWEAK)
    set(number "${PROJECT_VERSION_${part}}")
    if(number STREQUAL "")
      set(number 0)
    endif()
    list(APPEND RC_VERSION_COMMAS ${number})
  endforeach()
  list(JOIN RC_VERSION_COMMAS "," RC_VERSION_COMMAS)

  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # windres reports no dependencies: a changed manifest must still rebuild the resource.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${manifest})
endfunction()

# The system DLLs that our Windows executables use and that are not among Windows' KnownDLLs.
# The loader looks for such a DLL in the executable's own folder before the system folder, and it
# resolves imports before main() runs, too early for restrict_library_search(): a file of that
# name dropped beside the executable would run inside it. So these are linked for delay-loading:
# each is loaded at the first call of one of its functions, after main() has limited the search
# to the system folder. tests/release checks that every other import is a KnownDLL.
set(INVENTARIO_DELAY_LOADED_DLLS bcrypt crypt32 secur32)

# Sets out to the libraries to link for these system DLL names: a delay-import library for those
# of INVENTARIO_DELAY_LOADED_DLLS, the name itself for the others.
#   inventario_windows_system_libraries(out ws2_32 secur32 ...)
function(inventario_windows_system_libraries out)
  set(libraries)
  foreach(name IN LISTS ARGN)
    if(name IN_LIST INVENTARIO_DELAY_LOADED_DLLS)
      list(APPEND libraries delay_import::${name})
    else()
      list(APPEND libraries ${name})
    endif()
  endforeach()
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()

if(NOT WIN32)
  return()
endif()

# Visual Studio's linker delay-loads by name (docs/wmic.md, Building natively on Windows; not
# tested here).
if(MSVC)
  foreach(name IN LISTS INVENTARIO_DELAY_LOADED_DLLS)
    add_library(delay_import::${name} INTERFACE IMPORTED GLOBAL)
    set_target_properties(delay_import::${name} PROPERTIES
      INTERFACE_LINK_LIBRARIES "${name}.lib;delayimp.lib"
      INTERFACE_LINK_OPTIONS "/DELAYLOAD:${name}.dll")
  endforeach()
  return()
endif()

# The functions that the DLL exports, as mingw-w64's import library lists them.
function(_inventario_dll_functions out name)
  find_library(INVENTARIO_IMPORT_LIBRARY_${name} NAMES lib${name}.a REQUIRED)
  set(library ${INVENTARIO_IMPORT_LIBRARY_${name}})
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${library})
  execute_process(COMMAND ${CMAKE_NM} --defined-only ${library}
                  OUTPUT_VARIABLE symbols ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
  # Each function has its thunk, "T Name", beside its "__imp_Name"; these DLLs export no data.
  string(REGEX MATCHALL "[0-9a-f]+ T [A-Za-z_][A-Za-z0-9_@]*" thunks "${symbols}")
  list(TRANSFORM thunks REPLACE "^[0-9a-f]+ T " "")
  list(REMOVE_DUPLICATES thunks)
  list(SORT thunks)
  if(NOT thunks)
    message(FATAL_ERROR "no functions found in ${library}")
  endif()
  set(${out} ${thunks} PARENT_SCOPE)
endfunction()

set(INVENTARIO_DELAY_IMPORT_DIR ${CMAKE_BINARY_DIR}/delay-import)
foreach(name IN LISTS INVENTARIO_DELAY_LOADED_DLLS)
  _inventario_dll_functions(functions ${name})
  list(JOIN functions "\n" exports)
  set(def ${INVENTARIO_DELAY_IMPORT_DIR}/${name}.def)
  file(CONFIGURE OUTPUT ${def} CONTENT "LIBRARY ${name}.dll\nEXPORTS\n${exports}\n")
  set(library ${INVENTARIO_DELAY_IMPORT_DIR}/lib${name}_delay.a)
  add_custom_command(OUTPUT ${library}
    COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --dllname ${name}.dll --output-delaylib ${library}
    DEPENDS ${def} VERBATIM)
  add_custom_target(delay_import_${name} DEPENDS ${library})
  add_library(delay_import::${name} STATIC IMPORTED GLOBAL)
  set_target_properties(delay_import::${name} PROPERTIES IMPORTED_LOCATION ${library})
  add_dependencies(delay_import::${name} delay_import_${name})
  # For the tests' stand-in of the DLL (tests/support): every function, to one body of its own.
  list(TRANSFORM functions APPEND "=stand_in_called")
  list(JOIN functions "\n" exports)
  file(CONFIGURE OUTPUT ${INVENTARIO_DELAY_IMPORT_DIR}/${name}-stand-in.def
       CONTENT "LIBRARY ${name}.dll\nEXPORTS\n${exports}\n")
endforeach()

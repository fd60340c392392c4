# Checks the Windows module's export and import tables with objdump:
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DMODULE=BRINDLECOT.vst3 -P CheckModule.cmake
# It must export exactly the VST 3 entry points and import only DLLs that every
# Windows installation has (no compiler runtime, no zlib or libpng DLL).

cmake_minimum_required(VERSION 3.22)

foreach(var OBJDUMP MODULE)
  if(NOT ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

execute_process(COMMAND "${OBJDUMP}" -p "${MODULE}"
  OUTPUT_VARIABLE dump
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${MODULE} failed: ${result}")
endif()

if(NOT dump MATCHES "pei-x86-64")
  message(FATAL_ERROR "${MODULE} is not a PE32+ x86-64 image")
endif()
if(NOT dump MATCHES "Characteristics [^\n]*\n(\t[^\n]*\n)*\tDLL\n")
  message(FATAL_ERROR "${MODULE} is not a DLL")
endif()

# Export names: the rows of the "[Ordinal/Name Pointer] Table" section.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(\t\\[[ 0-9]+\\] [^\n]+\n)+" table "${dump}")
string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [^\n]+" rows "${table}")
set(exports "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^\t\\[ *[0-9]+\\] " "" name "${row}")
  list(APPEND exports "${name}")
endforeach()
list(SORT exports)
set(expected ExitDll GetPluginFactory InitDll)
if(NOT exports STREQUAL expected)
  message(FATAL_ERROR "Exports are '${exports}', expected exactly '${expected}'")
endif()

# Imported DLLs: Windows' own system libraries only.
string(REGEX MATCHALL "DLL Name: [^\n]+" rows "${dump}")
set(imports "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^DLL Name: " "" name "${row}")
  string(TOLOWER "${name}" name)
  list(APPEND imports "${name}")
endforeach()
list(REMOVE_DUPLICATES imports)
set(system_dlls
  advapi32.dll comctl32.dll comdlg32.dll crypt32.dll d2d1.dll dwrite.dll dxgi.dll gdi32.dll
  imm32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll opengl32.dll rpcrt4.dll
  shell32.dll shlwapi.dll user32.dll uuid.dll version.dll wininet.dll winmm.dll ws2_32.dll
  wsock32.dll)
foreach(dll IN LISTS imports)
  if(NOT dll IN_LIST system_dlls)
    message(FATAL_ERROR "${MODULE} imports ${dll}, which is not a Windows system DLL (imports: ${imports})")
  endif()
endforeach()
if(NOT "kernel32.dll" IN_LIST imports)
  message(FATAL_ERROR "No imports found in ${MODULE}")
endif()

list(JOIN exports ", " export_text)
list(JOIN imports ", " import_text)
message(STATUS "Exports: ${export_text}")
message(STATUS "Imports: ${import_text}")

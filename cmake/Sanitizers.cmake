# Sanitizer builds: BRINDLECOT_SANITIZE=address,undefined or thread instruments
# every target configured after this file, JUCE's module code and the plug-in
# bundle included, so that a fault is caught on whichever side of the host
# boundary it happens. scripts/sanitize.sh drives these builds in their own
# build directories.
set(BRINDLECOT_SANITIZE "" CACHE STRING
    "Sanitizers to build every target with: address,undefined or thread (empty: none)")

if(BRINDLECOT_SANITIZE)
  string(REPLACE "," ";" brindlecot_sanitizers "${BRINDLECOT_SANITIZE}")
  foreach(s IN LISTS brindlecot_sanitizers)
    if(NOT s MATCHES "^(address|undefined|thread)$")
      message(FATAL_ERROR "BRINDLECOT_SANITIZE: unknown sanitizer '${s}'")
    endif()
  endforeach()
  if("thread" IN_LIST brindlecot_sanitizers AND NOT BRINDLECOT_SANITIZE STREQUAL "thread")
    message(FATAL_ERROR "BRINDLECOT_SANITIZE: thread cannot be combined with other sanitizers")
  endif()

  set(brindlecot_sanitize_flags -fsanitize=${BRINDLECOT_SANITIZE} -fno-omit-frame-pointer -g)
  if("undefined" IN_LIST brindlecot_sanitizers)
    # Float-to-int conversions out of range are undefined too, and the plain
    # 'undefined' group leaves them out. Every report stops the run.
    list(APPEND brindlecot_sanitize_flags -fsanitize=float-cast-overflow -fno-sanitize-recover=all)
  endif()

  # Directory-wide on purpose: JUCE's modules are compiled into each target
  # that uses them, so only flags on every target reach all of JUCE's code.
  add_compile_options(${brindlecot_sanitize_flags})
  add_link_options(-fsanitize=${BRINDLECOT_SANITIZE})
  if("undefined" IN_LIST brindlecot_sanitizers)
    add_link_options(-fsanitize=float-cast-overflow)
  endif()
  # clang links its sanitizer runtimes into executables only. The plug-in
  # module takes them from the (sanitized) host that loads it, so it must be
  # allowed to leave them undefined, against JUCE's --no-undefined.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}"
                   CALL target_link_options Brindlecot_VST3 PRIVATE "-Wl,-z,undefs")
  endif()
  message(STATUS "Building every target with -fsanitize=${BRINDLECOT_SANITIZE}")
endif()

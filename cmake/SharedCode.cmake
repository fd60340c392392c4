# brindlecot_use_shared_code(<target> [COMPILE_ONLY])
#
# Builds a program that runs the plug-in's code outside the plug-in (unit tests,
# benchmark, fuzz target, tools) against the shared-code target Brindlecot: with
# the include folders and compile definitions Brindlecot itself is compiled
# with, so that the program sees the same JUCE configuration as the code it
# calls, and linked to it. COMPILE_ONLY leaves out the link, for a library whose
# users bring their own copy of JUCE's code.
function(brindlecot_use_shared_code target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "COMPILE_ONLY" "" "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "brindlecot_use_shared_code: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()

  target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Brindlecot,INCLUDE_DIRECTORIES>)
  target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Brindlecot,COMPILE_DEFINITIONS>)
  if(NOT arg_COMPILE_ONLY)
    target_link_libraries(${target} PRIVATE Brindlecot)
  endif()
endfunction()

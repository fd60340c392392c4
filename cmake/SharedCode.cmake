# brindlecot_use_shared_code(<target>)
#
# Builds a program that runs the plug-in's code outside the plug-in (unit tests,
# benchmark, fuzz target, tools) against the shared-code target Brindlecot: with
# the include folders and compile definitions Brindlecot itself is compiled
# with, so that the program sees the same JUCE configuration as the code it
# calls, and linked to it.
function(brindlecot_use_shared_code target)
  target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Brindlecot,INCLUDE_DIRECTORIES>)
  target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Brindlecot,COMPILE_DEFINITIONS>)
  target_link_libraries(${target} PRIVATE Brindlecot)
endfunction()

# The proxy auto-configuration evaluator (platform/net/pacevaluator) is
# looked for beside the running program, so every program that may run
# proxy scripts gets a copy there; programs of one folder share it.
function(quorlin_place_pac_evaluator target)
  file(RELATIVE_PATH folder ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  string(MAKE_C_IDENTIFIER "pac_evaluator_in_${folder}" placing)
  if(NOT TARGET ${placing})
    set(placed ${CMAKE_CURRENT_BINARY_DIR}/quorlin-pac-evaluator)
    add_custom_command(OUTPUT ${placed}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:quorlin-pac-evaluator> ${placed}
      DEPENDS quorlin-pac-evaluator
      COMMENT "Placing the proxy script evaluator in ${folder}")
    add_custom_target(${placing} DEPENDS ${placed})
  endif()
  add_dependencies(${target} ${placing})
endfunction()

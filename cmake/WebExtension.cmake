# The web process extension (platform/web/extension) is looked for in a
# "web-extensions" folder beside the running program, so every program that
# can show web pages gets a copy there; programs of one folder share it.
set(QUORLIN_WEB_EXTENSION_FILE libquorlin-web-extension.so)

function(quorlin_place_web_extension target)
  file(RELATIVE_PATH folder ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  string(MAKE_C_IDENTIFIER "web_extension_in_${folder}" placing)
  if(NOT TARGET ${placing})
    set(placed ${CMAKE_CURRENT_BINARY_DIR}/web-extensions/${QUORLIN_WEB_EXTENSION_FILE})
    add_custom_command(OUTPUT ${placed}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:web_process_extension> ${placed}
      DEPENDS web_process_extension
      COMMENT "Placing the web process extension in ${folder}/web-extensions")
    add_custom_target(${placing} DEPENDS ${placed})
  endif()
  add_dependencies(${target} ${placing})
endfunction()

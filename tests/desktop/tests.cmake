# The desktop program driven through a real X server (Xvfb), compared with the replay tool.
if(TARGET souradnice AND TARGET souradnice-replay)
    add_test(NAME desktop_session
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/session.sh
                     $<TARGET_FILE:souradnice> $<TARGET_FILE:souradnice-replay>)
    set_tests_properties(desktop_session PROPERTIES TIMEOUT 120)
endif()

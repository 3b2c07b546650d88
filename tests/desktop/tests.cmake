# The desktop program driven through a real X server (Xvfb), compared with the replay tool;
# the second time under a window manager (full screen, resizes, minimise, close).
if(TARGET souradnice AND TARGET souradnice-replay)
    add_test(NAME desktop_session
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/session.sh
                     $<TARGET_FILE:souradnice> $<TARGET_FILE:souradnice-replay>)
    set_tests_properties(desktop_session PROPERTIES TIMEOUT 120)
    add_test(NAME desktop_window_manager
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/window_manager.sh
                     $<TARGET_FILE:souradnice> $<TARGET_FILE:souradnice-replay>)
    set_tests_properties(desktop_window_manager PROPERTIES TIMEOUT 120)
    # Class codes and the languages of --help.
    add_test(NAME desktop_command_line
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/command_line.sh
                     $<TARGET_FILE:souradnice> $<TARGET_FILE:souradnice-replay>)
    set_tests_properties(desktop_command_line PROPERTIES TIMEOUT 120)
endif()

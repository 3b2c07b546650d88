# Under SOURADNICE_SANITIZE every test runs, but the desktop tests run
# without leak checking: SDL's system libraries (D-Bus, X11) keep memory at
# exit that LeakSanitizer reports and cannot name for a suppression. Memory
# errors still stop it. Deferred to the end of this directory, because the
# desktop list may be included after this one.
if(SOURADNICE_SANITIZE)
    set(souradnice_lsan_suppressions ${CMAKE_CURRENT_LIST_DIR}/lsan.supp)
    function(souradnice_sanitizer_settings)
        foreach(desktop_test desktop_session desktop_window_manager desktop_command_line)
            if(TEST ${desktop_test})
                set_property(TEST ${desktop_test} APPEND PROPERTY ENVIRONMENT ASAN_OPTIONS=detect_leaks=0)
            endif()
        endforeach()
        # The package tests run the classroom server in Czech, where a system
        # library's leak shows (the file says which).
        foreach(package_test debian_package package_install)
            if(TEST ${package_test})
                set_property(TEST ${package_test} APPEND PROPERTY ENVIRONMENT
                    LSAN_OPTIONS=suppressions=${souradnice_lsan_suppressions}:print_suppressions=0)
            endif()
        endforeach()
    endfunction()
    cmake_language(DEFER CALL souradnice_sanitizer_settings)
endif()

# The Windows program: windows_build cross-builds it with MinGW-w64
# (scripts/windows) in SOURADNICE_WINDOWS_BUILD_DIR, by default inside this
# build; windows_package checks the zip and the .exe's imports;
# windows_session runs it under Wine in Xvfb against the replay tool. Each
# is skipped where no MinGW-w64 compiler is installed. Not in sanitizer
# builds: the .exe is the same, only built again.
if(TARGET souradnice-replay AND TARGET souradnice AND NOT SOURADNICE_SANITIZE)
    set(SOURADNICE_WINDOWS_BUILD_DIR ${CMAKE_BINARY_DIR}/windows CACHE PATH
        "Where the Windows tests build the Windows program")
    add_test(NAME windows_build COMMAND ${CMAKE_CURRENT_LIST_DIR}/build.sh ${PROJECT_SOURCE_DIR}/scripts/windows)
    # The zip takes the one-file page from the browser tests' build, once it is made.
    set_tests_properties(windows_build PROPERTIES
        ENVIRONMENT "WINDOWS_BUILD_DIR=${SOURADNICE_WINDOWS_BUILD_DIR};WEB_BUILD_DIR=${SOURADNICE_WEB_BUILD_DIR}"
        FIXTURES_SETUP windows_exe
        FIXTURES_REQUIRED web_site
        SKIP_RETURN_CODE 77
        TIMEOUT 600)
    add_test(NAME windows_package
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_package.sh
                     ${SOURADNICE_WINDOWS_BUILD_DIR}/souradnice-windows.zip ${PROJECT_SOURCE_DIR})
    set_tests_properties(windows_package PROPERTIES
        FIXTURES_REQUIRED windows_exe
        SKIP_RETURN_CODE 77
        TIMEOUT 60)
    add_test(NAME windows_session
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/session.sh
                     ${SOURADNICE_WINDOWS_BUILD_DIR}/souradnice.exe $<TARGET_FILE:souradnice-replay>
                     $<TARGET_FILE:souradnice>)
    # A fresh Wine takes a while to set itself up.
    set_tests_properties(windows_session PROPERTIES
        FIXTURES_REQUIRED windows_exe
        SKIP_RETURN_CODE 77
        TIMEOUT 300)
endif()

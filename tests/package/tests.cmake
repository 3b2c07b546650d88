# The Debian package that `cpack -G DEB` makes from this build.
if(TARGET souradnice)
    add_test(NAME debian_package
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_deb.sh ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
    set_tests_properties(debian_package PROPERTIES TIMEOUT 120)
endif()

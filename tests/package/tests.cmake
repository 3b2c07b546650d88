# The Debian package that `cpack -G DEB` makes from this build, and an install
# of this build under a prefix of its own.
if(TARGET souradnice AND TARGET souradnice-worksheet)
    add_test(NAME debian_package
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_deb.sh ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
    # The install ships the one-file page of the browser tests' build; the
    # package builds a page of its own.
    set_tests_properties(debian_package PROPERTIES TIMEOUT 600 FIXTURES_REQUIRED web_site)
    add_test(NAME package_install
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_install.sh ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
    set_tests_properties(package_install PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED web_site)
endif()

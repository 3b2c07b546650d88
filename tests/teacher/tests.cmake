# The class's results on the server: the pupils' API and the teacher's page,
# against a real server on a loopback port and a real database file.
if(TARGET souradnice_teacher)
    file(GLOB teacher_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
    add_executable(test_teacher ${teacher_test_sources})
    target_include_directories(test_teacher PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(test_teacher PRIVATE souradnice_teacher GTest::gtest_main)
    gtest_discover_tests(test_teacher DISCOVERY_TIMEOUT 60)
endif()
# End to end in headless Chromium: the real server and database file, the
# page the browser tests build (the web_site fixture), tests/web's drivers.
if(TARGET souradnice-server AND TARGET souradnice-replay)
    add_test(NAME web_class_results
        COMMAND ${NODE_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/class_test.mjs
            --server $<TARGET_FILE:souradnice-server>
            --web ${SOURADNICE_WEB_BUILD_DIR}/web
            --replay $<TARGET_FILE:souradnice-replay>)
    set_tests_properties(web_class_results PROPERTIES
        FIXTURES_REQUIRED web_site
        TIMEOUT 300)
endif()
# The teacher's logins, names and a year's table, from outside.
if(TARGET souradnice-server)
    add_test(NAME web_teacher_login
        COMMAND ${NODE_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/teacher_login_test.mjs
            --server $<TARGET_FILE:souradnice-server>
            --web ${SOURADNICE_WEB_BUILD_DIR}/web)
    set_tests_properties(web_teacher_login PROPERTIES
        FIXTURES_REQUIRED web_site
        TIMEOUT 300)
endif()

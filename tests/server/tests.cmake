# The classroom server: its library in-process (files, routes, refusals,
# timeouts and the per-client limit over real loopback sockets), and the
# program's command line.
if(TARGET souradnice_server)
    file(GLOB server_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
    add_executable(test_server ${server_test_sources})
    target_include_directories(test_server PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(test_server PRIVATE souradnice_server ZLIB::ZLIB GTest::gtest_main)
    target_compile_definitions(test_server PRIVATE SOURADNICE_SERVER_PROGRAM="$<TARGET_FILE:souradnice-server>")
    add_dependencies(test_server souradnice-server)
    # The program keeps a class's results in the data folder: the build's, not the user's.
    gtest_discover_tests(test_server DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/data")
endif()
# The program in headless Chromium on the page the browser tests build (the
# web_site fixture, tests/web/tests.cmake), with tests/web's drivers.
if(TARGET souradnice-server AND TARGET souradnice-replay)
    add_test(NAME web_server_browser
        COMMAND ${NODE_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/browser_test.mjs
            --server $<TARGET_FILE:souradnice-server>
            --site ${SOURADNICE_WEB_BUILD_DIR}/web/site
            --replay $<TARGET_FILE:souradnice-replay>
            --cmake ${CMAKE_COMMAND} --source ${PROJECT_SOURCE_DIR}/web)
    # The server keeps a class's results in the data folder: the build's, not the user's.
    set_tests_properties(web_server_browser PROPERTIES
        FIXTURES_REQUIRED web_site
        ENVIRONMENT "XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/data"
        TIMEOUT 300)
endif()

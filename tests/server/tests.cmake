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
    gtest_discover_tests(test_server DISCOVERY_TIMEOUT 60)
endif()

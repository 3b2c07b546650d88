# The class's results: checks of reports, the CSV, and the SQLite storage on
# real files.
if(TARGET souradnice_results)
    file(GLOB results_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
    add_executable(test_results ${results_test_sources})
    target_link_libraries(test_results PRIVATE souradnice_results GTest::gtest_main)
    gtest_discover_tests(test_results DISCOVERY_TIMEOUT 60)
endif()

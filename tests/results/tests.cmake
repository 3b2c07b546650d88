# The class's results: checks of reports, the CSV, and the SQLite storage on
# real files.
if(TARGET souradnice_results)
    file(GLOB results_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
    add_executable(test_results ${results_test_sources})
    target_link_libraries(test_results PRIVATE souradnice_results GTest::gtest_main)
    # The workbook read back by openpyxl, in the Python that Debian's
    # python3-openpyxl is installed for.
    target_compile_definitions(test_results PRIVATE
        SOURADNICE_READ_XLSX="/usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/read_xlsx.py")
    gtest_discover_tests(test_results DISCOVERY_TIMEOUT 60)
endif()
# The server program over its results file on a sick disk, from outside.
if(TARGET souradnice-server)
    file(GLOB results_program_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/program/*.cpp)
    add_executable(test_results_program ${results_program_sources})
    target_include_directories(test_results_program PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(test_results_program PRIVATE SQLite::SQLite3 nlohmann_json::nlohmann_json GTest::gtest_main)
    target_compile_definitions(test_results_program PRIVATE
        SOURADNICE_SERVER_PROGRAM="$<TARGET_FILE:souradnice-server>")
    add_dependencies(test_results_program souradnice-server)
    gtest_discover_tests(test_results_program DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endif()

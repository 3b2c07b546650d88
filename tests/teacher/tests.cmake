# The class's results on the server: the pupils' API and the teacher's page,
# against a real server on a loopback port and a real database file.
if(TARGET souradnice_teacher)
    file(GLOB teacher_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
    add_executable(test_teacher ${teacher_test_sources})
    target_include_directories(test_teacher PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(test_teacher PRIVATE souradnice_teacher GTest::gtest_main)
    gtest_discover_tests(test_teacher DISCOVERY_TIMEOUT 60)
endif()

# The layer table (cmake/layers.txt): the check passes on the tree and fails on
# planted includes, a planted circle and a folder without a row.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME layers COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/check-layers)
add_test(NAME layers_planted COMMAND ${CMAKE_CURRENT_LIST_DIR}/planted.sh)

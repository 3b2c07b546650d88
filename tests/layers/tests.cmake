# The layering of src/: the check passes on the tree and fails on planted includes.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME layers COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/check-layers)
add_test(NAME layers_planted COMMAND ${CMAKE_CURRENT_LIST_DIR}/planted.sh)

# The replay tool's tests run the built binary and read its PNG back.
if(TARGET test_tools AND TARGET souradnice-replay)
    find_package(PNG REQUIRED)
    target_link_libraries(test_tools PRIVATE PNG::PNG)
    target_compile_definitions(test_tools PRIVATE
        SOURADNICE_REPLAY="$<TARGET_FILE:souradnice-replay>")
    add_dependencies(test_tools souradnice-replay)
endif()

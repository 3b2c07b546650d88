# The replay tool's tests run the built binary and read its PNG back.
if(TARGET test_tools AND TARGET souradnice-replay)
    find_package(PNG REQUIRED)
    target_link_libraries(test_tools PRIVATE PNG::PNG)
    target_compile_definitions(test_tools PRIVATE
        SOURADNICE_REPLAY="$<TARGET_FILE:souradnice-replay>")
    add_dependencies(test_tools souradnice-replay)
endif()
# The worksheet tool: its PDF read back with poppler (pdftoppm, pdftotext)
# against the replay's screens in the worksheet's inks.
if(TARGET test_tools AND TARGET souradnice-worksheet)
    target_compile_definitions(test_tools PRIVATE
        SOURADNICE_WORKSHEET="$<TARGET_FILE:souradnice-worksheet>")
    add_dependencies(test_tools souradnice-worksheet)
endif()
# Sessions whose screens the drill's mends must leave byte for byte as they
# were, and those they must change.
if(TARGET souradnice-replay)
    add_test(NAME replay_screens_kept
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/screens_kept.sh $<TARGET_FILE:souradnice-replay>)
endif()
# The classroom server's command line in the table of every program's.
if(TARGET test_tools AND TARGET souradnice-server)
    target_compile_definitions(test_tools PRIVATE
        SOURADNICE_SERVER_PROGRAM="$<TARGET_FILE:souradnice-server>")
    add_dependencies(test_tools souradnice-server)
endif()

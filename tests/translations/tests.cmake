# The command line's Czech catalogue against the messages in the source.
find_program(XGETTEXT xgettext)
if(XGETTEXT)
    add_test(NAME translations_complete
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_po.sh ${PROJECT_SOURCE_DIR})
endif()

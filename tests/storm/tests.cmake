# A storm of 100000 random keys through the whole drill (souradnice-storm).
if(TARGET souradnice-storm)
    add_test(NAME storm COMMAND souradnice-storm --keys 100000)
    set_tests_properties(storm PROPERTIES TIMEOUT 300)
endif()

# Faults planted on purpose in a scratch copy of the tree, one at a time, must
# each fail the storm within a million keys (a build and up to 30 storms,
# about half a minute). Once is enough: the sanitizer pass leaves it out.
if(TARGET souradnice-storm AND NOT SOURADNICE_SANITIZE)
    add_test(NAME storm_planted_faults COMMAND ${CMAKE_CURRENT_LIST_DIR}/planted_faults.sh)
    set_tests_properties(storm_planted_faults PROPERTIES TIMEOUT 900)
endif()

# What is not a count is refused with status 2 before any key is typed.
if(TARGET souradnice-storm)
    set(case 0)
    foreach(bad "-1" "" "12x" "+5" " 7" "18446744073709551616")
        math(EXPR case "${case} + 1")
        add_test(NAME storm_refuses_count_${case}
                 COMMAND sh -c "\"$0\" --keys \"$1\" >/dev/null 2>&1; test $? -eq 2"
                         $<TARGET_FILE:souradnice-storm> "${bad}")
    endforeach()
    add_test(NAME storm_refuses_bad_seed
             COMMAND sh -c "\"$0\" --seed -3 >/dev/null 2>&1; test $? -eq 2"
                     $<TARGET_FILE:souradnice-storm>)
endif()

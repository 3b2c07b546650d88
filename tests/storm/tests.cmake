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

# A storm of 100000 random keys through the whole drill (souradnice-storm).
if(TARGET souradnice-storm)
    add_test(NAME storm COMMAND souradnice-storm --keys 100000)
    set_tests_properties(storm PROPERTIES TIMEOUT 300)
endif()

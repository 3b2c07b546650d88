# The browser build in Chromium, Firefox and WebKit, against the replay
# tool's screens. web_build makes the Emscripten build (scripts/web
# --build-only) in SOURADNICE_WEB_BUILD_DIR, by default inside this build so
# that two builds never share one; the drivers (playwright-core,
# puppeteer-core, selenium-webdriver) come from tests/web (npm ci --prefix
# tests/web, which scripts/test runs).
if(TARGET souradnice-replay)
    add_test(NAME web_build COMMAND ${PROJECT_SOURCE_DIR}/scripts/web --build-only)
    set_tests_properties(web_build PROPERTIES
        ENVIRONMENT "WEB_BUILD_DIR=${SOURADNICE_WEB_BUILD_DIR}"
        FIXTURES_SETUP web_site
        TIMEOUT 600)
    add_test(NAME web_browser
        COMMAND ${NODE_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/browser_test.mjs
            --web ${SOURADNICE_WEB_BUILD_DIR}/web
            --replay $<TARGET_FILE:souradnice-replay>
            --cmake ${CMAKE_COMMAND} --source ${PROJECT_SOURCE_DIR}/web)
    set_tests_properties(web_browser PROPERTIES
        FIXTURES_REQUIRED web_site
        TIMEOUT 300)
    # The page around the drill: touch keys, layout, help, the one-file page
    # and installability.
    add_test(NAME web_page
        COMMAND ${NODE_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/page_test.mjs
            --web ${SOURADNICE_WEB_BUILD_DIR}/web
            --replay $<TARGET_FILE:souradnice-replay>)
    set_tests_properties(web_page PROPERTIES
        FIXTURES_REQUIRED web_site
        TIMEOUT 300)
    # The same checks in each engine, one test each so that they run side by side.
    foreach(engine chromium firefox webkit)
        add_test(NAME web_engine_${engine}
            COMMAND ${NODE_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/engine_test.mjs
                --engine ${engine} --web ${SOURADNICE_WEB_BUILD_DIR}/web
                --replay $<TARGET_FILE:souradnice-replay>
                --cmake ${CMAKE_COMMAND} --source ${PROJECT_SOURCE_DIR}/web)
        set_tests_properties(web_engine_${engine} PROPERTIES
            FIXTURES_REQUIRED web_site
            TIMEOUT 600)
    endforeach()
    # The pupil's answer sheet in each engine too.
    foreach(engine chromium firefox webkit)
        add_test(NAME web_sheet_${engine}
            COMMAND ${NODE_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/sheet_engine_test.mjs
                --engine ${engine} --web ${SOURADNICE_WEB_BUILD_DIR}/web
                --replay $<TARGET_FILE:souradnice-replay>)
        set_tests_properties(web_sheet_${engine} PROPERTIES
            FIXTURES_REQUIRED web_site
            TIMEOUT 300)
    endforeach()
    # The page on phones, tablets and monitors, in every state: room for the
    # drill, every control in reach, the picture the replay's.
    foreach(engine chromium firefox webkit)
        add_test(NAME web_devices_${engine}
            COMMAND ${NODE_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/devices_test.mjs
                --engine ${engine} --web ${SOURADNICE_WEB_BUILD_DIR}/web
                --replay $<TARGET_FILE:souradnice-replay>)
        set_tests_properties(web_devices_${engine} PROPERTIES
            FIXTURES_REQUIRED web_site
            TIMEOUT 600)
    endforeach()
    # What the page keeps on the device through a bad network: the worker's
    # files, and the passes a class server refuses for now.
    add_test(NAME web_kept
        COMMAND ${NODE_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/kept_test.mjs
            --web ${SOURADNICE_WEB_BUILD_DIR}/web)
    set_tests_properties(web_kept PROPERTIES
        FIXTURES_REQUIRED web_site
        TIMEOUT 300)
    # The pupil's answer sheet beside the reading exercise.
    add_test(NAME web_sheet
        COMMAND ${NODE_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/sheet_test.mjs
            --web ${SOURADNICE_WEB_BUILD_DIR}/web
            --replay $<TARGET_FILE:souradnice-replay>)
    set_tests_properties(web_sheet PROPERTIES
        FIXTURES_REQUIRED web_site
        TIMEOUT 300)
    # scripts/web: quiet while it builds, the server's options passed on.
    add_test(NAME web_script COMMAND ${CMAKE_CURRENT_LIST_DIR}/web_script.sh ${PROJECT_SOURCE_DIR})
    set_tests_properties(web_script PROPERTIES
        ENVIRONMENT "WEB_BUILD_DIR=${SOURADNICE_WEB_BUILD_DIR}"
        FIXTURES_REQUIRED web_site
        TIMEOUT 600)
    # The check that picks what ASYNCIFY instruments, on a small module of its own.
    find_program(EMXX_EXECUTABLE em++)
    if(EMXX_EXECUTABLE)
        add_test(NAME web_check_waits
            COMMAND ${NODE_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check_waits_test.mjs
                --check ${PROJECT_SOURCE_DIR}/web/build/check-waits.mjs --emxx ${EMXX_EXECUTABLE})
        set_tests_properties(web_check_waits PROPERTIES TIMEOUT 300)
    else()
        message(WARNING "em++ is not installed: no test of web/build/check-waits.mjs")
    endif()
    # What packs the page's scripts and writes the one-file page, on a small
    # page of its own; it takes terser from where the web build finds it.
    find_path(SOURADNICE_TERSER_DIR terser/package.json
        HINTS ENV NODE_PATH PATHS /usr/share/nodejs /usr/lib/nodejs)
    if(SOURADNICE_TERSER_DIR)
        add_test(NAME web_pack_page
            COMMAND ${NODE_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/pack_page_test.mjs
                --pack ${PROJECT_SOURCE_DIR}/web/build/pack-page.mjs --loader ${PROJECT_SOURCE_DIR}/web/page/page-loader.js)
        set_tests_properties(web_pack_page PROPERTIES
            ENVIRONMENT "NODE_PATH=${SOURADNICE_TERSER_DIR}"
            TIMEOUT 120)
    else()
        message(WARNING "terser (node-terser) is not installed: no test of web/build/pack-page.mjs")
    endif()
    # The printable worksheets and the class-code block, against the PDF tool.
    if(TARGET souradnice-worksheet)
        add_test(NAME web_print
            COMMAND ${NODE_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/print_test.mjs
                --web ${SOURADNICE_WEB_BUILD_DIR}/web
                --replay $<TARGET_FILE:souradnice-replay>
                --worksheet $<TARGET_FILE:souradnice-worksheet>)
        set_tests_properties(web_print PROPERTIES
            FIXTURES_REQUIRED web_site
            TIMEOUT 300)
    endif()
else()
    message(WARNING "souradnice-replay is not built: no browser tests")
endif()

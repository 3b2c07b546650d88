# Writes a gzip twin (name.gz) beside each of a site's text and WebAssembly
# files, for a server that hands it to a browser that takes gzip
# (souradnice-server, nginx's gzip_static). gzip -9n: no name or time inside,
# so the same file gives the same bytes. Run after every file is in place:
#
#   cmake -DSITE=<site folder> [-DFILES=<names>] -P compress-site.cmake
if(NOT DEFINED SITE)
    message(FATAL_ERROR "compress-site.cmake needs -DSITE=...")
endif()
find_program(GZIP gzip REQUIRED)
# -DFILES=a;b: only those of the site (the module, whose twin the service
# worker's list names, before the worker is stamped).
if(DEFINED FILES)
    list(TRANSFORM FILES PREPEND ${SITE}/ OUTPUT_VARIABLE files)
else()
    file(GLOB files LIST_DIRECTORIES false ${SITE}/*.html ${SITE}/*.js ${SITE}/*.css ${SITE}/*.wasm
        ${SITE}/*.webmanifest ${SITE}/*.json ${SITE}/*.svg)
endif()
foreach(file ${files})
    execute_process(COMMAND ${GZIP} -9nc ${file} OUTPUT_FILE ${file}.gz RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip ${file}: ${failed}")
    endif()
endforeach()

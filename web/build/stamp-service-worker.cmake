# Writes a site's service worker with the site's files and the SHA-256 of
# each, and a version made of those, so that a change to any of them makes a
# new worker (and with it a new cache) that keeps only exactly these files.
# Run after the files are in place:
#
#   cmake -DSITE=<site folder> -DWORKER=<service-worker.js> -P stamp-service-worker.cmake
foreach(required SITE WORKER)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "stamp-service-worker.cmake needs -D${required}=...")
    endif()
endforeach()

# Every file of the site but the worker itself and the gzip twins that
# compress-site.cmake writes for the server (name.gz beside name), which the
# server hands over in their files' place; the module's twin stays, as the
# page's loader asks for it by name.
file(GLOB site_files LIST_DIRECTORIES false RELATIVE ${SITE} ${SITE}/*)
list(SORT site_files)
foreach(file ${site_files})
    string(REGEX REPLACE "\\.gz$" "" plain "${file}")
    if(file STREQUAL "service-worker.js" OR
       (NOT plain STREQUAL file AND EXISTS ${SITE}/${plain} AND NOT file STREQUAL "souradnice.wasm.gz"))
        list(REMOVE_ITEM site_files ${file})
    endif()
endforeach()
set(hashes "")
set(SITE_HASHES "")
foreach(file ${site_files})
    file(SHA256 ${SITE}/${file} hash)
    string(APPEND hashes "${hash} ${file}\n")
    string(APPEND SITE_HASHES "\n  '${file}': '${hash}',")
endforeach()
string(SHA256 SITE_VERSION "${hashes}")
string(SUBSTRING ${SITE_VERSION} 0 16 SITE_VERSION)
configure_file(${WORKER} ${SITE}/service-worker.js @ONLY)

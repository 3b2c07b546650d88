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

set(site_files index.html page-texts.js souradnice-module.js souradnice-page.js souradnice.js souradnice.wasm souradnice.wasm.gz
    manifest.webmanifest
    souradnice-print.js souradnice-print.wasm
    icon-192.png icon-512.png icon-maskable-192.png icon-maskable-512.png
    class-code.js answer-sheet.js class-results.js page-parts.js souradnice-scripts.gz print.html print.js print.css)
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

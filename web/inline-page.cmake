# Makes the one-file page: index.html with each of its scripts written into
# it, and without what only a served site has (the app manifest, the icons,
# the early fetch of the module).
#
#   cmake -DPAGE=index.html -DSCRIPTS="a.js|b.js" -DOUT=souradnice.html -P inline-page.cmake
#
# A script is matched to its <script src> by its file name.
foreach(required PAGE SCRIPTS OUT)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "inline-page.cmake needs -D${required}=...")
    endif()
endforeach()

file(READ "${PAGE}" html)
string(REPLACE "|" ";" scripts "${SCRIPTS}")
foreach(script IN LISTS scripts)
    get_filename_component(name "${script}" NAME)
    set(tag "<script src=\"${name}\"></script>")
    string(FIND "${html}" "${tag}" at)
    if(at LESS 0)
        message(FATAL_ERROR "${PAGE} has no ${tag}")
    endif()
    file(READ "${script}" code)
    # Inside a script element only "</script" would end it early.
    string(REPLACE "</script" "<\\/script" code "${code}")
    string(REPLACE "${tag}" "<script>\n${code}\n</script>" html "${html}")
endforeach()
string(REGEX REPLACE "<link rel=\"(manifest|apple-touch-icon|preload)\"[^>]*>\n" "" html "${html}")
string(REPLACE "<!-- Fetched at once, not only once the module's script has run. -->\n" "" html "${html}")
# Tells the page's script that it has no files of its own to keep offline.
string(REPLACE "<html lang=\"cs\">" "<html lang=\"cs\" data-single-file>" html "${html}")
file(WRITE "${OUT}" "${html}")

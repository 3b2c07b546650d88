# Makes the one-file page: index.html with each of its scripts written into
# it, and without what only a served site has (the app manifest, the icons,
# the early fetch of the module). With PRINT_PAGE, PRINT_STYLE and
# PRINT_SCRIPT it also carries the print view: its script, and its page with
# the styles inside as text (a script element of type text/html, which never
# runs), for the window the teacher's block opens. pack-page.mjs then packs
# the result with its module into the file that is shipped.
#
#   cmake -DPAGE=index.html -DSCRIPT_DIRS="built|source" -DOUT=souradnice.html
#         [-DPRINT_PAGE=print.html -DPRINT_STYLE=print.css -DPRINT_SCRIPT=print.js]
#         -P inline-page.cmake
#
# Each <script src> of the page is the file of that name in the first of
# SCRIPT_DIRS that has it; one marked data-after-first-frame (and the print
# view's) keeps the mark, which pack-page.mjs reads.
foreach(required PAGE SCRIPT_DIRS OUT)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "inline-page.cmake needs -D${required}=...")
    endif()
endforeach()

file(READ "${PAGE}" html)
string(REPLACE "|" ";" script_dirs "${SCRIPT_DIRS}")
string(REGEX MATCHALL "<script src=\"[^\"]+\"( data-after-first-frame)?></script>" tags "${html}")
foreach(tag IN LISTS tags)
    string(REGEX REPLACE "^<script src=\"([^\"]+)\".*$" "\\1" name "${tag}")
    # One that waits for the drill's first frame keeps its mark.
    set(later "")
    if(tag MATCHES " data-after-first-frame>")
        set(later " data-after-first-frame")
    endif()
    set(script "")
    foreach(dir IN LISTS script_dirs)
        if(NOT script AND EXISTS "${dir}/${name}")
            set(script "${dir}/${name}")
        endif()
    endforeach()
    if(NOT script)
        message(FATAL_ERROR "${PAGE}: ${name} is in none of ${SCRIPT_DIRS}")
    endif()
    file(READ "${script}" code)
    # Inside a script element only "</script" would end it early.
    string(REPLACE "</script" "<\\/script" code "${code}")
    string(REPLACE "${tag}" "<script${later}>\n${code}\n</script>" html "${html}")
endforeach()
string(REGEX REPLACE "<link rel=\"(manifest|apple-touch-icon|preload)\"[^>]*>\n" "" html "${html}")
string(REPLACE "<!-- Fetched at once, not only once the module's script has run. -->\n" "" html "${html}")
# Tells the page's script that it has no files of its own to keep offline.
string(REPLACE "<html lang=\"cs\">" "<html lang=\"cs\" data-single-file>" html "${html}")
if(DEFINED PRINT_PAGE)
    file(READ "${PRINT_PAGE}" print_page)
    file(READ "${PRINT_STYLE}" print_style)
    get_filename_component(style_name "${PRINT_STYLE}" NAME)
    set(style_tag "<link rel=\"stylesheet\" href=\"${style_name}\">")
    string(FIND "${print_page}" "${style_tag}" at)
    if(at LESS 0)
        message(FATAL_ERROR "${PRINT_PAGE} has no ${style_tag}")
    endif()
    string(REPLACE "${style_tag}" "<style>\n${print_style}</style>" print_page "${print_page}")
    # Its scripts are this page's own.
    string(REGEX REPLACE "<script src=\"[^\"]*\"></script>\n" "" print_page "${print_page}")
    string(REPLACE "</script" "<\\/script" print_page "${print_page}")
    file(READ "${PRINT_SCRIPT}" print_code)
    string(REPLACE "</script" "<\\/script" print_code "${print_code}")
    string(REPLACE "</body>"
        "<script type=\"text/html\" id=\"print-page\">\n${print_page}</script>\n<script data-after-first-frame>\n${print_code}\n</script>\n</body>"
        html "${html}")
endif()
file(WRITE "${OUT}" "${html}")

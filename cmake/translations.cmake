# The command line's catalogues: each po/LANG.po is a language, compiled to
# locale/LANG/LC_MESSAGES/souradnice.mo in the build tree (where the programs
# built here find it) and installed under the prefix's locale folder; where
# the system has no gettext (Windows) they are compiled into the programs.
# A new language needs its .po file and nothing else.
include(GNUInstallDirs)
find_program(MSGFMT msgfmt REQUIRED)
file(GLOB souradnice_po_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/po/*.po)
set(souradnice_languages)
set(souradnice_mo_files)
foreach(po ${souradnice_po_files})
    get_filename_component(language ${po} NAME_WE)
    set(mo_dir ${CMAKE_BINARY_DIR}/locale/${language}/LC_MESSAGES)
    add_custom_command(OUTPUT ${mo_dir}/souradnice.mo
        COMMAND ${CMAKE_COMMAND} -E make_directory ${mo_dir}
        COMMAND ${MSGFMT} --check -o ${mo_dir}/souradnice.mo ${po}
        DEPENDS ${po} VERBATIM)
    list(APPEND souradnice_languages ${language})
    list(APPEND souradnice_mo_files ${mo_dir}/souradnice.mo)
    if(NOT WIN32)
        install(FILES ${mo_dir}/souradnice.mo DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES)
    endif()
endforeach()
add_custom_target(souradnice_translations ALL DEPENDS ${souradnice_mo_files})

# Where a program looks for them (src/platform/messages.cpp): first from its
# own folder, so that an install copied or unpacked elsewhere still finds them.
list(JOIN souradnice_languages "," languages_text)
file(RELATIVE_PATH localedir_from_bindir ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LOCALEDIR})
set_property(SOURCE ${PROJECT_SOURCE_DIR}/src/platform/messages.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    SOURADNICE_LANGUAGES="${languages_text}"
    SOURADNICE_LOCALEDIR="${CMAKE_INSTALL_FULL_LOCALEDIR}"
    SOURADNICE_LOCALEDIR_FROM_BINDIR="${localedir_from_bindir}")

# The catalogues built into the programs: all of them on Windows, none where
# gettext reads the installed ones.
set(catalogues_source ${CMAKE_BINARY_DIR}/generated/built_in_catalogues.cpp)
set(embedded)
set(embedded_files)
if(WIN32)
    foreach(language mo IN ZIP_LISTS souradnice_languages souradnice_mo_files)
        list(APPEND embedded "${language}=${mo}")
    endforeach()
    set(embedded_files ${souradnice_mo_files})
endif()
string(REPLACE ";" "|" embedded_text "${embedded}")
add_custom_command(OUTPUT ${catalogues_source}
    COMMAND ${CMAKE_COMMAND} "-DCATALOGUES=${embedded_text}" -DOUT=${catalogues_source}
        -P ${PROJECT_SOURCE_DIR}/cmake/embed-catalogues.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/embed-catalogues.cmake ${embedded_files}
    VERBATIM)
souradnice_library(catalogues SOURCES ${catalogues_source})
# A program built on its own (scripts/run builds only the drill) comes with
# the catalogues it will look for beside it.
add_dependencies(souradnice_catalogues souradnice_translations)

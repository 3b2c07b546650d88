# The layer table (cmake/layers.txt) as the build reads it: each library's
# folder and links, each program's links. scripts/check-layers reads the
# same table for the includes.
set(souradnice_layer_table ${PROJECT_SOURCE_DIR}/cmake/layers.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${souradnice_layer_table})
file(STRINGS ${souradnice_layer_table} souradnice_layer_rows)
foreach(row IN LISTS souradnice_layer_rows)
    string(REGEX REPLACE "#.*" "" row "${row}")
    string(STRIP "${row}" row)
    if(row STREQUAL "")
        continue()
    endif()
    string(REGEX REPLACE "[ \t]+" ";" fields "${row}")
    list(POP_FRONT fields name folder)
    set_property(GLOBAL PROPERTY souradnice_folder_${name} ${folder})
    set_property(GLOBAL PROPERTY souradnice_stands_on_${name} "${fields}")
    set_property(GLOBAL APPEND PROPERTY souradnice_rows_in_${folder} ${name})
endforeach()

# The include root of a folder holds only that folder, under the name its
# headers are included by ("core/screen.h" for src/core, "tools/files/..."
# for tools/files), so a file sees another layer's headers only through a
# library it links: an include that points up or sideways fails to compile.
function(souradnice_include_root target folder)
    string(REGEX REPLACE "^src/" "" prefix ${folder})
    string(REPLACE "/" "_" root_name ${prefix})
    set(root ${CMAKE_BINARY_DIR}/layers/${root_name})
    if(NOT EXISTS ${root}/${prefix})
        get_filename_component(parent ${root}/${prefix} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${prefix} SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC ${root})
endfunction()

# souradnice_library(NAME [SOURCES ...]): the library souradnice_NAME of the
# table's row NAME, linked to the rows it stands on. Without SOURCES it takes
# NAME.cpp where several libraries share the folder (the hosts), otherwise
# every .cpp of the folder, so a new file joins without a CMake edit.
function(souradnice_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" SOURCES)
    get_property(folder GLOBAL PROPERTY souradnice_folder_${name})
    if(NOT folder)
        message(FATAL_ERROR "${name}: no row in cmake/layers.txt")
    endif()
    get_property(stands_on GLOBAL PROPERTY souradnice_stands_on_${name})
    get_property(neighbours GLOBAL PROPERTY souradnice_rows_in_${folder})
    set(sources ${arg_SOURCES})
    list(LENGTH neighbours shared)
    if(NOT sources AND shared GREATER 1 AND EXISTS ${PROJECT_SOURCE_DIR}/${folder}/${name}.cpp)
        set(sources ${PROJECT_SOURCE_DIR}/${folder}/${name}.cpp)
    elseif(NOT sources)
        file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
        foreach(other IN LISTS neighbours)
            list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/${folder}/${other}.cpp)
        endforeach()
    endif()
    add_library(souradnice_${name} STATIC ${sources})
    souradnice_include_root(souradnice_${name} ${folder})
    foreach(below IN LISTS stands_on)
        target_link_libraries(souradnice_${name} PUBLIC souradnice_${below})
    endforeach()
endfunction()

# souradnice_program(TARGET ROW): links a program to the libraries its row
# stands on that this build has (the desktop's entry finds the SDL host on
# Linux, the Windows host on Windows, the browser's host in the module).
function(souradnice_program target row)
    get_property(folder GLOBAL PROPERTY souradnice_folder_${row})
    if(NOT folder)
        message(FATAL_ERROR "${row}: no row in cmake/layers.txt")
    endif()
    get_property(stands_on GLOBAL PROPERTY souradnice_stands_on_${row})
    foreach(below IN LISTS stands_on)
        if(TARGET souradnice_${below})
            target_link_libraries(${target} PRIVATE souradnice_${below})
        endif()
    endforeach()
endfunction()

# The teacher's pages (web/teacher/) built into the classroom server:
# embed-teacher.mjs writes them into a header for src/teacher/teacher_page.cpp,
# with the script through terser (Debian's node-terser), as the page's are.
find_program(NODE node REQUIRED)
find_path(SOURADNICE_TERSER_DIR terser/package.json
    HINTS ENV NODE_PATH PATHS /usr/share/nodejs /usr/lib/nodejs
    NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(teacher_dir ${PROJECT_SOURCE_DIR}/web/teacher)
set(teacher_embed ${PROJECT_SOURCE_DIR}/web/build/embed-teacher.mjs)
set(teacher_files_dir ${CMAKE_BINARY_DIR}/teacher-files)
set(teacher_files_header ${teacher_files_dir}/teacher_page_files.h)
add_custom_command(OUTPUT ${teacher_files_header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${teacher_files_dir}
    COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${SOURADNICE_TERSER_DIR}
        ${NODE} ${teacher_embed} ${teacher_dir} ${teacher_files_header}
    DEPENDS ${teacher_embed} ${teacher_dir}/login.html ${teacher_dir}/teacher.html
        ${teacher_dir}/teacher.css ${teacher_dir}/teacher.js
    VERBATIM)
target_sources(souradnice_teacher PRIVATE ${teacher_files_header})
target_include_directories(souradnice_teacher PRIVATE ${teacher_files_dir})

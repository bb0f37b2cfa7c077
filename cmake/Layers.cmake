# Each folder of MediaPlayer/ is a library that sees its own headers and those of the
# layers it links, and nothing else: every layer gets an include root of its own that
# holds a link to its folder only, so an include of a higher folder is "file not found".
function(corvilo_layer target folder)
    cmake_parse_arguments(arg "" "" "SOURCES;LINKS;PRIVATE_LINKS;PRECOMPILE" ${ARGN})
    set(root ${CMAKE_BINARY_DIR}/layers/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/MediaPlayer/${folder} ${root}/${folder} SYMBOLIC)
    add_library(${target} STATIC ${arg_SOURCES})
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PUBLIC ${arg_LINKS} PRIVATE ${arg_PRIVATE_LINKS})
    target_compile_options(${target} PRIVATE ${CORVILO_WARNINGS})
    # Headers most of a larger layer's files include, parsed once for the layer: the greater
    # part of compiling a file here is reading the Qt and standard headers.
    if(arg_PRECOMPILE)
        target_precompile_headers(${target} PRIVATE ${arg_PRECOMPILE})
    endif()
endfunction()

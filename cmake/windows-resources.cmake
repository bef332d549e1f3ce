# What every Windows program of the project carries: version information, with the maker and the
# copyright line, and its manifest, configured from MANIFEST (a template beside the caller).
#   tarnivo_windows_resources(TARGET MANIFEST DESCRIPTION)
function(tarnivo_windows_resources target manifest description)
    set(TARNIVO_PROGRAM ${target})
    set(TARNIVO_FILE_DESCRIPTION ${description})
    get_filename_component(name ${manifest} NAME_WLE)
    configure_file(${manifest} ${CMAKE_CURRENT_BINARY_DIR}/${name} @ONLY)
    set(TARNIVO_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${name})
    configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
    set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc APPEND PROPERTY OBJECT_DEPENDS
                 ${TARNIVO_MANIFEST})
endfunction()

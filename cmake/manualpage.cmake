# Installs a program's manual page, data/PAGE.in configured with the product's texts, compressed
# as Debian keeps manual pages. The page itself is left in the build folder for its tests.
function(tarnivo_add_manual_page page)
    configure_file(${PROJECT_SOURCE_DIR}/data/${page}.in ${page} @ONLY)
    if(WIN32)
        return()
    endif()
    execute_process(COMMAND gzip -9 --no-name --stdout ${CMAKE_CURRENT_BINARY_DIR}/${page}
                    OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCH "[0-9]$" section ${page})
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

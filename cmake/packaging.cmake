# The Debian package of the window program and the console tool: `scripts/package deb`.
if(NOT UNIX OR APPLE)
    return()
endif()

# What Debian asks of every package beside the program itself.
set(TARNIVO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tarnivo)
configure_file(${PROJECT_SOURCE_DIR}/data/copyright.in copyright @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${TARNIVO_DOC_DIR})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/changelog)
execute_process(COMMAND gzip -9 --no-name --stdout ${PROJECT_SOURCE_DIR}/data/changelog
                OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${TARNIVO_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnivo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${TARNIVO_MAKER})
set(CPACK_PACKAGE_CONTACT "${TARNIVO_MAKER} <${TARNIVO_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://${TARNIVO_WEB_ADDRESS})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Beneath the summary, which is its first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tarnivo converts edit decision lists of the Vegas video editor from the
version 4 text layout to the version 5 layout, which version 5 of the editor
needs before it can open them. Each file is rewritten in place; a file that
is not a version 4 EDL is left untouched.
.
The package holds the window program, tarnivo, and the console tool,
tarnivo-cli.")
include(CPack)

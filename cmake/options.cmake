# Every choice a build offers, in one place; CMakePresets.json names the usual combinations.
option(TARNIVO_DESKTOP "Build the window program (on Windows with Win32 itself, elsewhere with Qt 6 Widgets)" ON)
option(TARNIVO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TARNIVO_FUZZ "Build the fuzz target (needs clang)" OFF)
# One file that starts fast and runs anywhere, with nothing to install beside it; a system's
# package links it as the system's other programs are linked.
option(TARNIVO_STATIC_CLI "Link tarnivo-cli statically" ON)

# The file layer is written for Linux (O_PATH, /proc/self/fd, leases, syncfs) and for Windows; on
# any other system it would build and then fail its promises, so it does not build.
if(NOT WIN32 AND NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    message(FATAL_ERROR "Tarnivo builds for Linux and Windows only, not for ${CMAKE_SYSTEM_NAME}: its safe "
                        "replacement of files needs what those two systems give (on Linux O_PATH, /proc/self/fd, "
                        "leases and syncfs).")
endif()

# Warnings, and the sanitizers when asked for, on the project's own code only (not on GoogleTest
# built from source): every target of the project links this.
add_library(tarnivo_build_flags INTERFACE)
target_compile_options(tarnivo_build_flags INTERFACE -Wall -Wextra)
if(TARNIVO_SANITIZE)
    target_compile_options(tarnivo_build_flags INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all
                                                         -fno-omit-frame-pointer)
    target_link_options(tarnivo_build_flags INTERFACE -fsanitize=address,undefined)
endif()

# Links tarnivo_build_flags to every library and program defined under `directory`, so that no
# target of the project's is left out; GoogleTest's own source, built for Windows, is not the
# project's.
function(tarnivo_apply_build_flags directory)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
            target_link_libraries(${target} PRIVATE tarnivo_build_flags)
        endif()
    endforeach()
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        if(NOT subdirectory MATCHES "^/usr/src/")
            tarnivo_apply_build_flags(${subdirectory})
        endif()
    endforeach()
endfunction()

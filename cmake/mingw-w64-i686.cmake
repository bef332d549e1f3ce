# Cross-builds the 32-bit Windows program. This builds it only: running it needs a kernel that
# runs 32-bit programs.
set(MINGW_TARGET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

# The Windows platform layer (user32, gdi32, kernel32), cross-built with mingw-w64 or native.
# The service files share their names with their twins in ../x11/.
target_sources(brivatag_platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/console.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialogs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/focus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fonts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/instance_lock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/key_names.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard_hook.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard_state.cpp
    ${CMAKE_CURRENT_LIST_DIR}/memory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/no_focus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screens.cpp
    ${CMAKE_CURRENT_LIST_DIR}/session_lock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/synthesizer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/thread_priority.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tone.cpp
    # helpers of this system only
    ${CMAKE_CURRENT_LIST_DIR}/alt_keypad.cpp
    ${CMAKE_CURRENT_LIST_DIR}/utf16.cpp)
target_link_libraries(brivatag_platform PRIVATE user32 gdi32 kernel32)
# windows.h without min/max macros and without the rarely used parts, wherever it is included.
target_compile_definitions(brivatag_platform PUBLIC NOMINMAX WIN32_LEAN_AND_MEAN)

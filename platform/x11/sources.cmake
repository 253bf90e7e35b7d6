# X11: XInput2 raw events for the hook, XTest for the synthesiser, XKB for what keys type, RandR
# for the monitors that are on; the toolkit registers the private fonts. The imported target is global: the tests use Xlib too.
# The service files share their names with their twins in ../win32/.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BRIVATAG_X11 REQUIRED IMPORTED_TARGET GLOBAL x11 xi xtst xkbcommon xrandr)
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
    ${CMAKE_CURRENT_LIST_DIR}/connection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/key_repeat.cpp)
target_link_libraries(brivatag_platform PRIVATE PkgConfig::BRIVATAG_X11 Qt6::Gui)

# X11: XInput2 raw events for the hook, XTest for the synthesiser, XKB for the key names; the
# toolkit registers the private fonts. The imported target is global: the tests use Xlib too.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BRIVATAG_X11 REQUIRED IMPORTED_TARGET GLOBAL x11 xi xtst xkbcommon)
target_sources(brivatag_platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/conexao.cpp
    ${CMAKE_CURRENT_LIST_DIR}/nomes_teclas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hook.cpp
    ${CMAKE_CURRENT_LIST_DIR}/repeticao.cpp
    ${CMAKE_CURRENT_LIST_DIR}/janelas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sintetizador.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fontes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tom.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sem_foco.cpp)
target_link_libraries(brivatag_platform PRIVATE PkgConfig::BRIVATAG_X11 Qt6::Gui)

# The Windows platform layer (user32, gdi32, kernel32), cross-built with mingw-w64 or native.
target_sources(brivatag_platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/fontes_e_som.cpp
    ${CMAKE_CURRENT_LIST_DIR}/foco.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gancho_teclado.cpp
    ${CMAKE_CURRENT_LIST_DIR}/nomes_teclas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sintetizador.cpp
    ${CMAKE_CURRENT_LIST_DIR}/texto.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sem_foco.cpp)
target_link_libraries(brivatag_platform PRIVATE user32 gdi32 kernel32)
# windows.h without min/max macros and without the rarely used parts, wherever it is included.
target_compile_definitions(brivatag_platform PUBLIC NOMINMAX WIN32_LEAN_AND_MEAN)

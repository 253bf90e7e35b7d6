# brivatag.exe's resources: the build's version (cmake/version.cmake), the icon drawn from the
# panel's logo mark and palette, and the manifest. Everything is made in the build folder at build time.
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(_windows ${CMAKE_CURRENT_SOURCE_DIR}/windows)
set(_out ${CMAKE_CURRENT_BINARY_DIR}/windows)
# Windows versions have four numbers: the build's three and 0.
set(BRIVATAG_VERSION_DOTS "${BRIVATAG_VERSION_NUMBERS}.0")
string(REPLACE "." "," BRIVATAG_VERSION_COMMAS "${BRIVATAG_VERSION_DOTS}")

set(BRIVATAG_ICON ${_out}/brivatag.ico)
set(BRIVATAG_MANIFEST ${_out}/brivatag.exe.manifest)
configure_file(${_windows}/brivatag.exe.manifest.in ${BRIVATAG_MANIFEST} @ONLY)
configure_file(${_windows}/brivatag.rc.in ${_out}/brivatag.rc @ONLY)
add_custom_command(OUTPUT ${BRIVATAG_ICON}
    COMMAND Python3::Interpreter ${_windows}/make-icon.py ${PROJECT_SOURCE_DIR}/panel/palette.h
            ${BRIVATAG_ICON}
    DEPENDS ${_windows}/make-icon.py ${PROJECT_SOURCE_DIR}/panel/palette.h
    COMMENT "Drawing the program's icon")
add_custom_target(brivatag_icon DEPENDS ${BRIVATAG_ICON})
set_source_files_properties(${_out}/brivatag.rc PROPERTIES
    OBJECT_DEPENDS "${BRIVATAG_ICON};${BRIVATAG_MANIFEST}")
target_sources(brivatag PRIVATE ${_out}/brivatag.rc)
add_dependencies(brivatag brivatag_icon)

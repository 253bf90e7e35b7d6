# The document, its reader and writer, and the normalisation: plain C++, no toolkit.
target_sources(brivatag_catalogue PRIVATE
    catalogue.cpp
    json.cpp
    json_number.cpp
    json_reader.cpp
    json_writer.cpp
    local_file.cpp
    normalise.cpp
    seconds.cpp
    sources.cpp
    text_form.cpp
    utf8.cpp)
# The file buffer: our own huge-page mappings on Linux, a heap block elsewhere.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_sources(brivatag_catalogue PRIVATE file_buffer_linux.cpp)
else()
    target_sources(brivatag_catalogue PRIVATE file_buffer.cpp)
endif()
# Opening a data-folder file without waiting on it: twin files per system.
if(WIN32)
    target_sources(brivatag_catalogue PRIVATE regular_file_win32.cpp)
    target_compile_definitions(brivatag_catalogue PRIVATE NOMINMAX WIN32_LEAN_AND_MEAN)
else()
    target_sources(brivatag_catalogue PRIVATE regular_file.cpp)
endif()

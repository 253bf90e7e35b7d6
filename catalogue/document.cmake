target_sources(brivatag_catalogue PRIVATE
    json.cpp
    json_reader.cpp
    json_writer.cpp
    text_form.cpp
    catalogue.cpp
    document.cpp)

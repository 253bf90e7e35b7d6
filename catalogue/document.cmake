target_sources(brivatag_catalogue PRIVATE
    json.cpp
    json_reader.cpp
    json_writer.cpp
    text_form.cpp
    catalogo.cpp
    documento.cpp)

target_sources(brivatag_catalogue PRIVATE json.cpp)

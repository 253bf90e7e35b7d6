add_library(brivatag_cloud STATIC)
target_link_libraries(brivatag_cloud PUBLIC brivatag_catalogue Qt6::Core Qt6::Network)

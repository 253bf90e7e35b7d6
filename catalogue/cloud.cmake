# The configuration service client: endpoint, fetch, cache write, snapshot and the sync loop.
set(BRIVATAG_CONFIG_BASE "https://config.brivatag.com.br" CACHE STRING
    "Built-in base address of the configuration service (no trailing slash)")

add_library(brivatag_cloud STATIC)
target_sources(brivatag_cloud PRIVATE endpoint.cpp cloud_fetch.cpp snapshot.cpp sync_loop.cpp)
if(WIN32)
    target_sources(brivatag_cloud PRIVATE atomic_write_win32.cpp)
    # windows.h without min/max macros and without the rarely used parts, as in platform/.
    target_compile_definitions(brivatag_cloud PRIVATE NOMINMAX WIN32_LEAN_AND_MEAN)
else()
    target_sources(brivatag_cloud PRIVATE atomic_write.cpp)
endif()
# The one place the built-in base enters the code.
set_source_files_properties(endpoint.cpp PROPERTIES
    COMPILE_DEFINITIONS "BRIVATAG_CONFIG_BASE=\"${BRIVATAG_CONFIG_BASE}\"")
target_link_libraries(brivatag_cloud PUBLIC brivatag_catalogue Qt6::Core Qt6::Network Threads::Threads)

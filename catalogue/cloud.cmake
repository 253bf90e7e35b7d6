# The configuration service client: endpoint, fetch, cache write, snapshot and the sync loop.
# Empty by default: a checkout then fetches nothing until its IT names the service in
# config_url.txt. A built-in address would hand every unconfigured checkout to whoever holds it.
set(BRIVATAG_CONFIG_BASE "" CACHE STRING
    "Built-in base address of the configuration service (no trailing slash); empty: none")
# The former default, still in the cache of older build folders, is dropped rather than kept.
if(BRIVATAG_CONFIG_BASE STREQUAL "https://config.brivatag.com.br")
    set_property(CACHE BRIVATAG_CONFIG_BASE PROPERTY VALUE "")
endif()
if(BRIVATAG_CONFIG_BASE STREQUAL "")
    # Under the reserved .invalid name, which no resolver ever answers.
    set(_config_base "https://service-not-configured.invalid")
else()
    set(_config_base "${BRIVATAG_CONFIG_BASE}")
endif()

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
    COMPILE_DEFINITIONS "BRIVATAG_CONFIG_BASE=\"${_config_base}\"")
target_link_libraries(brivatag_cloud PUBLIC brivatag_catalogue Qt6::Core Qt6::Network Threads::Threads)

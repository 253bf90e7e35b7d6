# The one version of a build, <major>.<minor>.<count>: the project's two numbers and the number of
# commits that lead to the source's HEAD, so that every later commit gives a higher version and a
# package built from it upgrades one built before. Windows Installer compares only three numbers
# (the third up to 65535), Debian and the executable's resources take the same three.
#   BRIVATAG_BUILD_NUMBER  set it to give the third number yourself (a source tree without git,
#                          a pipeline that numbers its builds)
# A shallow clone does not know how many commits lie behind it: its third number is 0 and the
# version text says "+shallow.<commit>", lower than any counted build of the same two numbers, so
# that such a package never passes itself off as newer than it is.
# Sets BRIVATAG_VERSION (the text), BRIVATAG_VERSION_NUMBERS (three numbers, dots) and
# BRIVATAG_BUILD_NUMBER. The configure step runs again whenever HEAD moves (a commit, a checkout),
# so the version never goes stale in a build folder.
set(BRIVATAG_BUILD_NUMBER "" CACHE STRING "Third number of the version (default: commit count)")

set(_count "${BRIVATAG_BUILD_NUMBER}")
set(_suffix "")
find_package(Git QUIET)
if(_count STREQUAL "" AND GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE _git_dir
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _git_failed)
    if(NOT _git_failed)
        # HEAD names the branch (a checkout rewrites it); its log grows with every commit.
        foreach(_moves ${_git_dir}/HEAD ${_git_dir}/logs/HEAD)
            if(EXISTS ${_moves})
                set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_moves})
            endif()
        endforeach()
        execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --is-shallow-repository
                        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE _shallow
                        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(_shallow STREQUAL "true")
            execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=10 HEAD
                            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE _head
                            OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
            set(_count 0)
            set(_suffix "+shallow.${_head}")
            message(WARNING "A shallow clone: the version is ${PROJECT_VERSION}.0${_suffix}, "
                            "below every counted build; fetch the history (git fetch --unshallow) "
                            "or set BRIVATAG_BUILD_NUMBER for packages that upgrade")
        else()
            execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD
                            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE _count
                            OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        endif()
    endif()
endif()
if(NOT _count MATCHES "^[0-9]+$")
    set(_count 0)
    set(_suffix "+unknown")
endif()
if(_count GREATER 65535)
    message(FATAL_ERROR "Build number ${_count} is beyond the 65535 that Windows Installer keeps: "
                        "raise the project's minor version and set BRIVATAG_BUILD_NUMBER")
endif()

set(BRIVATAG_VERSION_NUMBERS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${_count}")
set(BRIVATAG_VERSION "${BRIVATAG_VERSION_NUMBERS}${_suffix}")

# For the code (generated/version.h, target brivatag_version) and for the scripts that package a
# build folder (version.txt: the text on its first line, the three numbers on its second).
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${PROJECT_BINARY_DIR}/generated/version.h
               @ONLY)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/version.txt
     CONTENT "${BRIVATAG_VERSION}\n${BRIVATAG_VERSION_NUMBERS}\n")
add_library(brivatag_version INTERFACE)
target_include_directories(brivatag_version INTERFACE ${PROJECT_BINARY_DIR})

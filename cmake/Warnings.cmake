# One set of warning flags for every target of the project.
function(kestrix_target_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wformat=2 -Wcast-qual
    -Wnon-virtual-dtor -Wold-style-cast -Wundef -Wconversion)
  if(KESTRIX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# kestrix_subsystem_library(<name> [DEPS <targets>...] [SOURCES <files>...]
#                           [EXTRA_SOURCES <files>...] [EXCLUDE <files>...])
# One static library from the .cpp files of the calling folder (not of its
# subfolders) but those of EXCLUDE, or from SOURCES alone when a folder holds
# two libraries.  Headers are included as "<folder>/<file>.h" from src/.
# A folder without sources yet gives an interface library of the same name.
function(kestrix_subsystem_library name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "DEPS;SOURCES;EXTRA_SOURCES;EXCLUDE")
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  list(APPEND sources ${ARG_EXTRA_SOURCES})
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    kestrix_target_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One set of warning flags for every target of the project; errors only where
# KESTRIX_WARNINGS_AS_ERRORS asks for them (the presets and CI).
function(kestrix_target_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wformat=2 -Wcast-qual
    -Wnon-virtual-dtor -Wold-style-cast -Wundef -Wconversion)
  if(KESTRIX_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# kestrix_subsystem_library(<name> [DEPS <targets>...] [SOURCES <files>...]
#                           [EXTRA_SOURCES <files>...] [EXCLUDE <files>...])
# One static library from the .cpp files of the calling folder (not of its
# subfolders) but those of EXCLUDE, or from SOURCES alone when a folder holds
# two libraries.  Headers are included as "<folder>/<file>.h" from src/.
# A folder without sources yet gives an interface library of the same name.
#
# The library's headers form its HEADERS file set, which installs them under
# the same folders: with SOURCES the header beside each source, else every
# header of the folder and of its subfolders but those of a subfolder that is
# a library of its own (holds a CMakeLists.txt).  The library is also known
# as Kestrix::<name without "kestrix_">, its name in the installed package.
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

  set(headers "")
  if(ARG_SOURCES)
    foreach(source ${ARG_SOURCES})
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
      cmake_path(REPLACE_EXTENSION source LAST_ONLY .h OUTPUT_VARIABLE header)
      if(EXISTS ${header})
        list(APPEND headers ${header})
      endif()
    endforeach()
  else()
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    foreach(header ${found})
      set(own TRUE)
      foreach(list_file ${own_lists})
        cmake_path(GET list_file PARENT_PATH folder)
        cmake_path(IS_PREFIX folder ${header} NORMALIZE in_folder)
        if(in_folder)
          set(own FALSE)
        endif()
      endforeach()
      if(own)
        list(APPEND headers ${header})
      endif()
    endforeach()
  endif()

  string(REGEX REPLACE "^kestrix_" "" export_name ${name})
  if(sources)
    set(scope PUBLIC)
    add_library(${name} STATIC ${sources})
    kestrix_target_warnings(${name})
  else()
    set(scope INTERFACE)
    add_library(${name} INTERFACE)
  endif()
  add_library(Kestrix::${export_name} ALIAS ${name})
  set_target_properties(${name} PROPERTIES EXPORT_NAME ${export_name})
  target_sources(${name} ${scope} FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR}/src FILES ${headers})
  target_include_directories(${name} ${scope} $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>
                                              $<INSTALL_INTERFACE:${KESTRIX_INSTALL_INCLUDEDIR}>)
  target_compile_features(${name} ${scope} cxx_std_20)
  target_link_libraries(${name} ${scope} ${ARG_DEPS})
endfunction()

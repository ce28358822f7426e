# What `cmake --install` puts under the prefix:
#   bin/kestrix                          the tool
#   lib/libkestrix_<module>.a            one static library per module
#   include/kestrix/<folder>/*.h         their headers, included as "<folder>/<file>.h"
#   share/kestrix/                       a data directory: the planetary series
#                                        files and the example shower list
#   lib/cmake/Kestrix/                   the package of find_package(Kestrix)
#   lib/pkgconfig/kestrix.pc             the same libraries for pkg-config
# (lib/ and share/ as GNUInstallDirs chooses them for the prefix.)
include(CMakePackageConfigHelpers)

set(KESTRIX_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kestrix)

install(TARGETS kestrix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Two export sets, so that the modules without devices are usable without
# SDL2 and X11: the platform layer links them, and the station's modules
# stand on the platform layer.  The tool's own libraries are not installed.
install(TARGETS kestrix_common kestrix_messages kestrix_calibration kestrix_ephemeris
        EXPORT KestrixTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        FILE_SET HEADERS DESTINATION ${KESTRIX_INSTALL_INCLUDEDIR})
install(TARGETS kestrix_platform kestrix_station
        EXPORT KestrixDeviceTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        FILE_SET HEADERS DESTINATION ${KESTRIX_INSTALL_INCLUDEDIR})
install(EXPORT KestrixTargets NAMESPACE Kestrix:: DESTINATION ${KESTRIX_INSTALL_CMAKEDIR})
install(EXPORT KestrixDeviceTargets NAMESPACE Kestrix:: DESTINATION ${KESTRIX_INSTALL_CMAKEDIR})

# The planetary series files are installed beside their generation (src/ephemeris).
install(FILES ${PROJECT_SOURCE_DIR}/examples/zelvar.shw DESTINATION ${KESTRIX_INSTALL_DATADIR})

configure_package_config_file(cmake/KestrixConfig.cmake.in ${PROJECT_BINARY_DIR}/KestrixConfig.cmake
                              INSTALL_DESTINATION ${KESTRIX_INSTALL_CMAKEDIR}
                              PATH_VARS KESTRIX_INSTALL_INCLUDEDIR KESTRIX_INSTALL_DATADIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KestrixConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KestrixConfig.cmake ${PROJECT_BINARY_DIR}/KestrixConfigVersion.cmake
        DESTINATION ${KESTRIX_INSTALL_CMAKEDIR})

# kestrix.pc finds the prefix from its own place (pcfiledir), so that it holds
# for the prefix given to `cmake --install --prefix` too.  Folders given as
# absolute paths stay as they are.
file(RELATIVE_PATH up ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" up "${up}")
set(KESTRIX_PC_PREFIX "\${pcfiledir}/${up}")
foreach(dir CMAKE_INSTALL_LIBDIR KESTRIX_INSTALL_INCLUDEDIR KESTRIX_INSTALL_DATADIR)
  if(IS_ABSOLUTE ${${dir}})
    set(KESTRIX_PC_${dir} ${${dir}})
  else()
    set(KESTRIX_PC_${dir} "\${prefix}/${${dir}}")
  endif()
endforeach()
configure_file(cmake/kestrix.pc.in ${PROJECT_BINARY_DIR}/kestrix.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kestrix.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

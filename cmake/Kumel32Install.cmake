# What `cmake --install` puts into a prefix, for C++ programmers who use
# KUMEL32 in programs of their own:
#
#   include/kumel32/*.h, include/platform/*.h    the library's and the
#                              platform layer's headers (no backend's)
#   LIBDIR/libkumel32.a, LIBDIR/libkumel32_platform.a
#                              the host library and the platform layer under
#                              it; the program links a backend of its own (the
#                              functions of platform/interrupt.h)
#   LIBDIR/kumel32/dos/        the DOS archive (libkumel32.a: library, platform
#                              layer and DOS backend, i386, freestanding), the
#                              extender stub, the start-up code, the link
#                              script and the image checks
#   LIBDIR/cmake/kumel32/      the CMake package: find_package(kumel32)
#
# The DOS part exists in the full flavour only (the i386 flavour builds no
# DOS archive); its package then offers the host library alone.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KUMEL32_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kumel32)
set(KUMEL32_DOS_DIR ${CMAKE_INSTALL_LIBDIR}/kumel32/dos)

install(DIRECTORY ${CMAKE_SOURCE_DIR}/kumel32/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kumel32
        FILES_MATCHING PATTERN "*.h")
file(GLOB KUMEL32_PLATFORM_HEADERS ${CMAKE_SOURCE_DIR}/platform/*.h)
install(FILES ${KUMEL32_PLATFORM_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/platform)
# platform's own archive is libplatform.a in the build tree, a name too
# general for a shared lib folder.
install(FILES $<TARGET_FILE:kumel32> DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES $<TARGET_FILE:platform> DESTINATION ${CMAKE_INSTALL_LIBDIR} RENAME libkumel32_platform.a)

if(TARGET kumel32_dos)
  set(dos ${CMAKE_SOURCE_DIR}/platform/dos)
  install(FILES $<TARGET_FILE:kumel32_dos> ${dos}/stub.asm ${dos}/start.asm ${dos}/link.ld
                ${dos}/check_image.cmake ${dos}/image_inc.cmake
          DESTINATION ${KUMEL32_DOS_DIR})
  install(FILES ${CMAKE_SOURCE_DIR}/cmake/Kumel32Dos.cmake DESTINATION ${KUMEL32_PACKAGE_DIR})
endif()

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/kumel32Config.cmake.in
  ${CMAKE_BINARY_DIR}/package/kumel32Config.cmake
  INSTALL_DESTINATION ${KUMEL32_PACKAGE_DIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_LIBDIR KUMEL32_DOS_DIR)
# One major version keeps the routines' contracts.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/kumel32ConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/kumel32Config.cmake ${CMAKE_BINARY_DIR}/package/kumel32ConfigVersion.cmake
        DESTINATION ${KUMEL32_PACKAGE_DIR})

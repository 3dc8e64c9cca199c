# What installs: the two libraries with their headers (folders kept: #include
# "component/kyProgressBar.h" works installed too), a CMake package with a version file,
# pkg-config files, and a Debian package.
#
#   kyProgress::kyProgress  libkyprogress: the model, the component and the toolkit below Qt
#   kyProgress::Widgets     libkyprogress-widgets: KyProgressWidget, KyProgressItemDelegate
include(CMakePackageConfigHelpers)

# Folders the install makes are rwxr-xr-x whatever the umask of the build (Debian wants so).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(ky_installed_targets kyprogress)
if(TARGET kyprogress-widgets)
  list(APPEND ky_installed_targets kyprogress-widgets)
endif()
install(TARGETS ${ky_installed_targets} EXPORT kyProgressTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        FILE_SET HEADERS DESTINATION ${KY_INSTALL_INCLUDEDIR}
        FILE_SET generated DESTINATION ${KY_INSTALL_INCLUDEDIR})

set(ky_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/kyProgress)
install(EXPORT kyProgressTargets NAMESPACE kyProgress:: DESTINATION ${ky_cmake_dir})
if(TARGET kyprogress-widgets)
  set(KY_PACKAGE_WITH_WIDGETS TRUE)
else()
  set(KY_PACKAGE_WITH_WIDGETS FALSE)
endif()
get_target_property(ky_library_type kyprogress TYPE)
if(ky_library_type STREQUAL "STATIC_LIBRARY")
  set(KY_PACKAGE_STATIC TRUE)
else()
  set(KY_PACKAGE_STATIC FALSE)
endif()
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/kyProgressConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/kyProgressConfig.cmake
                              INSTALL_DESTINATION ${ky_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/kyProgressConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/kyProgressConfig.cmake
              ${PROJECT_BINARY_DIR}/kyProgressConfigVersion.cmake
        DESTINATION ${ky_cmake_dir})

# pkg-config files that find the prefix from where they lie, so that one set serves any
# prefix (cmake --install --prefix, the Debian package's /usr). libpng is the libraries' own
# business: a static link asks for it with `pkg-config --static`.
file(RELATIVE_PATH KY_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/cmake/kyProgress.pc.in ${PROJECT_BINARY_DIR}/kyProgress.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kyProgress.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(TARGET kyprogress-widgets)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/kyProgressWidgets.pc.in
                 ${PROJECT_BINARY_DIR}/kyProgressWidgets.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/kyProgressWidgets.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()

if(PROJECT_IS_TOP_LEVEL)
  # cpack -G DEB in a static build configured with -DCMAKE_INSTALL_PREFIX=/usr: the
  # development package, libraries, CMake package and pkg-config files in the multiarch
  # library folder (GNUInstallDirs gives it for /usr on Debian).
  set(CPACK_PACKAGE_NAME kyprogress-dev)
  set(CPACK_PACKAGE_VENDOR kyProgress)
  set(CPACK_PACKAGE_CONTACT "kyProgress developers <dev@kyprogress.example.org>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "multi-part progress bar for C++20 programs (development files)")
  # Lines of the extended description stay under 80 characters, as Debian wants.
  string(CONCAT CPACK_PACKAGE_DESCRIPTION
         "kyProgress shows the progress of an operation made of many parts (a download\n"
         "in ranges, a copy of many files) in one bar: each part in the colour of its\n"
         "status, and the total.\n"
         "\n")
  if(TARGET kyprogress-widgets)
    string(APPEND CPACK_PACKAGE_DESCRIPTION
           "This package holds the static libraries kyprogress (the model, the bar and\n"
           "its toolkit, without Qt) and kyprogress-widgets (a Qt 6 widget and item\n"
           "delegate), their headers, a CMake package and pkg-config files, and the\n"
           "kyprogress program, which shows the progress other programs write as lines\n"
           "of text in a window or a terminal.")
  else()
    string(APPEND CPACK_PACKAGE_DESCRIPTION
           "This package holds the static library kyprogress (the model, the bar and\n"
           "its toolkit), its headers, a CMake package and pkg-config files, and the\n"
           "kyprogress program, which shows the progress other programs write as lines\n"
           "of text in a terminal.")
  endif()
  set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # What the CMake package and the pkg-config files ask for; what the kyprogress program
  # needs to run is read from it (dpkg-shlibdeps), which is installed stripped.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libpng-dev")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_STRIP_FILES ON)
  if(TARGET kyprogress-widgets)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", qt6-base-dev")
  endif()
  # Control files as Debian wants them, whatever the umask of the build.
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # The package's copyright and changelog, which only the package has (cpack runs this after
  # the install into its staging folder), and the checks that stop a package that would be
  # wrong (cmake/KyCPackChecks.cmake).
  set(KY_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/cmake/debian)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/KyDebianDocs.cmake.in
                 ${PROJECT_BINARY_DIR}/KyDebianDocs.cmake @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/KyCPackChecks.cmake.in
                 ${PROJECT_BINARY_DIR}/KyCPackChecks.cmake @ONLY)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/KyCPackChecks.cmake)
  include(CPack)
endif()

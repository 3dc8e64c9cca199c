# The package a program uses: two namespaced targets, a version header, install rules with a
# CMake package (version file included) and pkg-config files, and a Debian package.
#
#   kyProgress::kyProgress  the model, the component and the toolkit below its Qt side
#   kyProgress::Widgets     KyProgressWidget and KyProgressItemDelegate (with Qt 6 Widgets)
include(CMakePackageConfigHelpers)

# The version as numbers and text, for programs that check what they were built against.
configure_file(${PROJECT_SOURCE_DIR}/cmake/kyProgressVersion.h.in
               ${PROJECT_BINARY_DIR}/include/kyProgressVersion.h @ONLY)

add_library(ky_progress INTERFACE)
target_link_libraries(ky_progress INTERFACE ky_component ky_model ky_toolkit)
target_include_directories(ky_progress INTERFACE $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>
                                                 $<INSTALL_INTERFACE:${KY_INSTALL_INCLUDEDIR}>)
set_target_properties(ky_progress PROPERTIES EXPORT_NAME kyProgress)
add_library(kyProgress::kyProgress ALIAS ky_progress)

set(ky_installed_targets ky_core ky_graphics ky_themes ky_controls ky_toolkit ky_model
                         ky_component ky_progress)
if(TARGET ky_widgets)
  target_link_libraries(ky_widgets PUBLIC ky_progress)
  set_target_properties(ky_widgets PROPERTIES EXPORT_NAME Widgets)
  add_library(kyProgress::Widgets ALIAS ky_widgets)
  list(APPEND ky_installed_targets ky_widgets)
endif()

install(TARGETS ${ky_installed_targets} EXPORT kyProgressTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${KY_INSTALL_INCLUDEDIR})

# Headers keep their folders: #include "component/kyProgressBar.h" works installed too.
foreach(folder model component toolkit/core toolkit/graphics toolkit/themes toolkit/controls)
  get_filename_component(parent ${folder} DIRECTORY)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${folder} DESTINATION ${KY_INSTALL_INCLUDEDIR}/${parent}
          FILES_MATCHING PATTERN "*.h")
endforeach()
if(TARGET ky_widgets)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/widgets DESTINATION ${KY_INSTALL_INCLUDEDIR}
          FILES_MATCHING PATTERN "*.h")
endif()
install(FILES ${PROJECT_BINARY_DIR}/include/kyProgressVersion.h DESTINATION ${KY_INSTALL_INCLUDEDIR})

set(ky_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/kyProgress)
install(EXPORT kyProgressTargets NAMESPACE kyProgress:: DESTINATION ${ky_cmake_dir})
set(KY_PACKAGE_WITH_WIDGETS ${KY_WITH_QT})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/kyProgressConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/kyProgressConfig.cmake
                              INSTALL_DESTINATION ${ky_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/kyProgressConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/kyProgressConfig.cmake
              ${PROJECT_BINARY_DIR}/kyProgressConfigVersion.cmake
        DESTINATION ${ky_cmake_dir})

# pkg-config files that find the prefix from where they lie, so that one set serves any
# prefix (cmake --install --prefix, the Debian package's /usr).
file(RELATIVE_PATH KY_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/cmake/kyProgress.pc.in ${PROJECT_BINARY_DIR}/kyProgress.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kyProgress.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(TARGET ky_widgets)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/kyProgressWidgets.pc.in
                 ${PROJECT_BINARY_DIR}/kyProgressWidgets.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/kyProgressWidgets.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()

if(PROJECT_IS_TOP_LEVEL)
  # cpack -G DEB: a development package that installs into /usr.
  set(CPACK_PACKAGE_NAME kyprogress-dev)
  set(CPACK_PACKAGE_VENDOR kyProgress)
  set(CPACK_PACKAGE_CONTACT "kyProgress developers <dev@kyprogress.example.org>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
      "Multi-part progress bar for C++20 programs, with a Qt 6 widget and item delegate")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libpng-dev")
  if(TARGET ky_widgets)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", qt6-base-dev")
  endif()
  include(CPack)
endif()

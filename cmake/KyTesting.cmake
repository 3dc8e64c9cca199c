include(GoogleTest)

# One GoogleTest executable; its tests are discovered when CTest runs, not at build time,
# so a test binary that needs a display or a sanitizer runtime never runs during the build.
# LABELS tag its tests for `ctest -L` ("threads": run again under ThreadSanitizer).
# A layer among DEPS (ky_core, ky_graphics, ...) comes with all of its objects, not only those
# the tests call, so that any call of the layer into a layer above it fails to link here.
function(ky_test name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;DEPS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  foreach(dep IN LISTS ARG_DEPS)
    if(TARGET ${dep}_objects)
      target_link_libraries(${name} PRIVATE ${dep}_objects)
    endif()
  endforeach()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
  if(NOT ARG_QT)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${name} PRIVATE KY_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  ky_warnings(${name})
  set(env ${ARG_ENV})
  if(ARG_QT)
    list(APPEND env QT_QPA_PLATFORM=offscreen)
  endif()
  set(properties ENVIRONMENT "${env}")
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${properties})
endfunction()

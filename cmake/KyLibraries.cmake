# The libraries of the project.
#
# A program links two: kyprogress (the toolkit below Qt, the model and the component) and
# kyprogress-widgets (the Qt widgets), static by default, shared with -DBUILD_SHARED_LIBS=ON.
# Each layer (toolkit/core, toolkit/graphics, ..., widgets) is compiled once, as the object
# library ky_<layer>_objects. Its objects go into one of the two libraries and into an archive
# of the layer alone, ky_<layer>, which stands on the archives of the layers below it. The
# project's own tests, tools, benchmarks and sample link those archives, so each of them sees
# its layers and nothing above; a layer's test executable also links the layer's objects
# whole (ky_test), so that a call from a layer into one above it fails to link even where no
# test reaches the calling code.
include(GenerateExportHeader)

# One of the two libraries, without its objects yet (ky_layer adds them). export_name is its
# name as kyProgress::<export_name>; export_base the prefix of the macros of its export
# header (<export_base>_EXPORT). A shared build exports from it only what its installed
# headers mark with that macro, and links it with every symbol it uses resolved.
function(ky_package_library target)
  cmake_parse_arguments(ARG "" "EXPORT_NAME;EXPORT_BASE;EXPORT_HEADER" "" ${ARGN})
  add_library(${target})
  add_library(kyProgress::${ARG_EXPORT_NAME} ALIAS ${target})
  set_target_properties(${target} PROPERTIES
    EXPORT_NAME ${ARG_EXPORT_NAME}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    # The objects are compiled with this defined (ky_layer): the export header then knows
    # it is building the library rather than using it.
    DEFINE_SYMBOL ${ARG_EXPORT_BASE}_COMPILING_LIBRARY
    LINKER_LANGUAGE CXX
    # The layer's object library runs moc; the headers listed here must not be run again.
    AUTOMOC OFF)
  # Programs get C++20 from the target, whatever standard they ask for themselves.
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_include_directories(${target} PUBLIC $<INSTALL_INTERFACE:${KY_INSTALL_INCLUDEDIR}>)
  generate_export_header(${target} BASE_NAME ${ARG_EXPORT_BASE}
                         EXPORT_FILE_NAME ${PROJECT_BINARY_DIR}/include/${ARG_EXPORT_HEADER})
  # Headers made by the build are a set of their own: a build folder may lie in the source tree.
  target_sources(${target} PUBLIC FILE_SET generated TYPE HEADERS BASE_DIRS ${PROJECT_BINARY_DIR}/include
                 FILES ${PROJECT_BINARY_DIR}/include/${ARG_EXPORT_HEADER})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY" AND NOT KY_SANITIZE AND NOT KY_TSAN)
    # Sanitizer runtimes are resolved in the program, not in the library.
    target_link_options(${target} PRIVATE LINKER:--no-undefined)
  endif()
endfunction()

# A layer: its sources go into LIBRARY (one made by ky_package_library). DEPS are what its
# headers need (layers below it, Qt); PRIVATE_DEPS what only its sources need. Every header
# of the layer's folder is installed, except INTERNAL_HEADERS, which serve the layer's own
# sources and its tests and declare nothing the library exports.
function(ky_layer name)
  cmake_parse_arguments(ARG "" "LIBRARY" "SOURCES;DEPS;PRIVATE_DEPS;INTERNAL_HEADERS" ${ARGN})
  set(objects ${name}_objects)
  add_library(${objects} OBJECT ${ARG_SOURCES})
  target_include_directories(${objects} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
                                               $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>)
  target_compile_features(${objects} PUBLIC cxx_std_20)
  get_target_property(compiling ${ARG_LIBRARY} DEFINE_SYMBOL)
  target_compile_definitions(${objects} PRIVATE ${compiling})
  get_target_property(type ${ARG_LIBRARY} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set_target_properties(${objects} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                                VISIBILITY_INLINES_HIDDEN ON)
  endif()
  ky_warnings(${objects})
  # Position-independent code would otherwise reach the library's own functions through the
  # PLT and never inline them, in case another object interposed them; the library allows no
  # interposing, so its code stays as fast as in a program.
  target_compile_options(${objects} PRIVATE -fno-semantic-interposition)

  # The objects see the headers of the layers below; the archive links their archives; the
  # library links the other library a layer below went into.
  set(object_deps "")
  foreach(dep IN LISTS ARG_DEPS)
    if(TARGET ${dep}_objects)
      list(APPEND object_deps ${dep}_objects)
      get_target_property(dep_library ${dep} KY_LIBRARY)
      if(NOT dep_library STREQUAL ARG_LIBRARY)
        target_link_libraries(${ARG_LIBRARY} PUBLIC ${dep_library})
      endif()
    else()
      list(APPEND object_deps ${dep})
      target_link_libraries(${ARG_LIBRARY} PUBLIC ${dep})
    endif()
  endforeach()
  target_link_libraries(${objects} PUBLIC ${object_deps} PRIVATE ${ARG_PRIVATE_DEPS})
  target_link_libraries(${ARG_LIBRARY} PRIVATE ${ARG_PRIVATE_DEPS})

  # Made when something of the project links it, not by every build.
  add_library(${name} STATIC EXCLUDE_FROM_ALL $<TARGET_OBJECTS:${objects}>)
  target_link_libraries(${name} INTERFACE ${objects} ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
  set_target_properties(${name} PROPERTIES KY_LIBRARY ${ARG_LIBRARY})

  target_sources(${ARG_LIBRARY} PRIVATE $<TARGET_OBJECTS:${objects}>)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(internal IN LISTS ARG_INTERNAL_HEADERS)
    list(REMOVE_ITEM headers ${CMAKE_CURRENT_SOURCE_DIR}/${internal})
  endforeach()
  target_sources(${ARG_LIBRARY} PUBLIC FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR} FILES ${headers})
endfunction()

# A static library of the project that is not installed (the sample's parts, tools' and
# tests' helpers); its include root is the repository root, so headers are included by their
# path ("toolkit/graphics/Graphics.h").
function(ky_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  list(FILTER ARG_SOURCES INCLUDE REGEX "\\.cpp$")
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  ky_warnings(${name})
endfunction()

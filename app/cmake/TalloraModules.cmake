# Helpers that keep each folder's build file to a few lines.
#
# tallora_add_library(<target> LIBS <libs...>)
#   A static library of every .cpp/.h in the calling folder and its subfolders.
#
# tallora_add_qml_library(<target> URI <uri> LIBS <libs...> [RESOURCES <files...>])
#   The same, plus a QML module of every .qml file below the calling folder.
#   C++ classes with QML_ELEMENT / QML_SINGLETON in the folder are registered with it.
#
# tallora_add_test(<name> SOURCES <files...> LIBS <libs...> [ENV <VAR=value...>])
#   A Qt Test executable registered with CTest, run offscreen.

function(_tallora_sources out)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(${out} ${_srcs} PARENT_SCOPE)
endfunction()

function(tallora_add_library target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  _tallora_sources(srcs)
  if(NOT srcs)
    # A folder that has no code yet still links as a dependency.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/app/src)
    target_link_libraries(${target} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/app/src)
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
endfunction()

function(tallora_add_qml_library target)
  cmake_parse_arguments(ARG "" "URI" "LIBS;RESOURCES;EXTRA_DIRS" ${ARGN})
  _tallora_sources(srcs)
  file(GLOB_RECURSE qml_abs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.qml)
  foreach(d ${ARG_EXTRA_DIRS})
    file(GLOB_RECURSE extra_cpp CONFIGURE_DEPENDS ${d}/*.cpp ${d}/*.h)
    file(GLOB_RECURSE extra_qml CONFIGURE_DEPENDS ${d}/*.qml)
    list(APPEND srcs ${extra_cpp})
    list(APPEND qml_abs ${extra_qml})
  endforeach()
  set(qml_files "")
  foreach(f ${qml_abs})
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${f})
    get_filename_component(name ${f} NAME)
    # Files are flattened into the module so that QML refers to them by type name.
    set_source_files_properties(${rel} PROPERTIES QT_RESOURCE_ALIAS ${name})
    if(name MATCHES "^[A-Z].*Singleton\\.qml$" OR name STREQUAL "AppTheme.qml" OR name STREQUAL "AppTextStyles.qml")
      set_source_files_properties(${rel} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
    endif()
    list(APPEND qml_files ${rel})
  endforeach()
  add_library(${target} STATIC)
  qt_add_qml_module(${target}
    URI ${ARG_URI}
    VERSION 1.0
    SOURCES ${srcs}
    QML_FILES ${qml_files}
    RESOURCES ${ARG_RESOURCES}
  )
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/app/src)
  # The generated QML type registration includes headers by bare file name.
  set(header_dirs "")
  foreach(f ${srcs})
    if(f MATCHES "\\.h$")
      get_filename_component(d ${f} DIRECTORY)
      list(APPEND header_dirs ${d})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES header_dirs)
  target_include_directories(${target} PRIVATE ${header_dirs})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
endfunction()

function(tallora_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
  qt_add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/app/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QML_IMPORT_PATH=${CMAKE_BINARY_DIR}/qml;${ARG_ENV}"
    TIMEOUT 300)
endfunction()

# The layer rule (cmake/check_layers.cmake) is part of every build: an include that climbs a
# layer fails it before anything links.

# The folder Qt installs a module's own headers in (<prefix>/QtGui holds QColor, qcolor.h, ...),
# taken from the module's imported target so the check sees the headers the compiler would.
function(velmora_qt_header_folder target module out)
  get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  foreach(dir IN LISTS dirs)
    get_filename_component(name "${dir}" NAME)
    if(name STREQUAL module AND IS_DIRECTORY "${dir}")
      set(${out} "${dir}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "No ${module} header folder among the include directories of ${target}: ${dirs}")
endfunction()
velmora_qt_header_folder(Qt6::Gui QtGui VELMORA_QT_GUI_HEADERS_DIR)
velmora_qt_header_folder(Qt6::Widgets QtWidgets VELMORA_QT_WIDGETS_HEADERS_DIR)

file(GLOB_RECURSE VELMORA_LAYERED_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/*.h ${PROJECT_SOURCE_DIR}/src/*.cpp
  ${PROJECT_SOURCE_DIR}/host/*.h ${PROJECT_SOURCE_DIR}/host/*.cpp)
set(VELMORA_LAYER_STAMP ${CMAKE_BINARY_DIR}/layers.checked)
add_custom_command(OUTPUT ${VELMORA_LAYER_STAMP}
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DSTAMP=${VELMORA_LAYER_STAMP}
          -DQT_GUI_HEADERS_DIR=${VELMORA_QT_GUI_HEADERS_DIR}
          -DQT_WIDGETS_HEADERS_DIR=${VELMORA_QT_WIDGETS_HEADERS_DIR}
          -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
  DEPENDS ${VELMORA_LAYERED_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
  COMMENT "Checking that no include climbs a layer"
  VERBATIM)
add_custom_target(layer_check ALL DEPENDS ${VELMORA_LAYER_STAMP})

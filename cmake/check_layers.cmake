# Fails when a source file includes a header of a higher layer. Run in script mode:
#   cmake -DROOT=<source dir> -DSTAMP=<file to touch on success>
#         -DQT_GUI_HEADERS_DIR=<Qt 6's QtGui header folder>
#         -DQT_WIDGETS_HEADERS_DIR=<Qt 6's QtWidgets header folder> -P check_layers.cmake
#
# The layers, lowest first. A folder may include its own headers and those of any folder
# below it; nothing reaches up, so each layer can be understood, built and tested without
# the ones above. A layer whose folder does not exist yet simply has nothing to check.
set(VELMORA_LAYERS audio models platform services session remote desktop widgets screens app host)

# The folders built into velmora_session, which links Qt Core, Network and Concurrent only, and
# velmora_remote, which adds Qt's HTTP server and WebSockets.
set(VELMORA_SESSION_FOLDERS models platform services session remote)

# The Gui rule below knows a toolkit header by finding it among Qt's own; a folder that is
# missing or wrong would let every header through unseen.
set(qt_header_folders QT_GUI_HEADERS_DIR QT_WIDGETS_HEADERS_DIR)
set(qt_sentinels QGuiApplication QWidget)
foreach(variable sentinel IN ZIP_LISTS qt_header_folders qt_sentinels)
  if(NOT EXISTS "${${variable}}/${sentinel}")
    message(FATAL_ERROR "check_layers.cmake needs -D${variable}=<the folder holding Qt 6's "
                        "${sentinel} header>; got '${${variable}}'")
  endif()
endforeach()
# Absolute, so that a relative include can be compared with the layer folders.
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(violations "")
list(LENGTH VELMORA_LAYERS layer_count)
math(EXPR last "${layer_count} - 1")
foreach(index RANGE ${last})
  list(GET VELMORA_LAYERS ${index} layer)
  if(layer STREQUAL "host")
    set(folder "${ROOT}/host")
  else()
    set(folder "${ROOT}/src/${layer}")
  endif()
  file(GLOB_RECURSE sources "${folder}/*.h" "${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z_]+)/.*" "\\1" target "${line}")
      list(FIND VELMORA_LAYERS "${target}" target_index)
      # Subfolders of a layer (widgets/kit/...) name themselves relative to the layer.
      if(target_index GREATER index)
        file(RELATIVE_PATH shown "${ROOT}" "${source}")
        string(STRIP "${line}" line)
        string(APPEND violations "  ${shown}: ${line} (${layer} may not include ${target})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

# Inside the widgets layer the kit is the floor: the panels and dialogs build on it, and it
# knows none of them.
file(GLOB_RECURSE kit_sources "${ROOT}/src/widgets/kit/*.h" "${ROOT}/src/widgets/kit/*.cpp")
foreach(source IN LISTS kit_sources)
  file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"widgets/")
  foreach(line IN LISTS includes)
    if(NOT line MATCHES "\"widgets/kit/")
      file(RELATIVE_PATH shown "${ROOT}" "${source}")
      string(STRIP "${line}" line)
      string(APPEND violations "  ${shown}: ${line} (the kit may not include a panel or dialog)\n")
    endif()
  endforeach()
endforeach()

# The audio core is the one layer without the toolkit: it builds, runs and is tested on its own,
# and nothing in it can reach an event loop from the audio thread.
file(GLOB_RECURSE core_sources "${ROOT}/src/audio/*.h" "${ROOT}/src/audio/*.cpp")
foreach(source IN LISTS core_sources)
  file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*<Q")
  foreach(line IN LISTS includes)
    file(RELATIVE_PATH shown "${ROOT}" "${source}")
    string(STRIP "${line}" line)
    string(APPEND violations "  ${shown}: ${line} (the audio core uses no Qt)\n")
  endforeach()
endforeach()

# Widgets report what the musician does by signals; the session decides what a service does
# with it. A widget that reaches a service directly bypasses that and ties the panel to it.
file(GLOB_RECURSE widget_sources "${ROOT}/src/widgets/*.h" "${ROOT}/src/widgets/*.cpp")
foreach(source IN LISTS widget_sources)
  file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*" "\\1" header "${line}")
    # A relative path ("../../services/x.h") reaches the folder as surely as "services/x.h".
    get_filename_component(source_dir "${source}" DIRECTORY)
    get_filename_component(resolved "${header}" ABSOLUTE BASE_DIR "${source_dir}")
    string(FIND "${resolved}" "${ROOT}/src/services/" resolved_at)
    if(header MATCHES "^services/" OR resolved_at EQUAL 0)
      file(RELATIVE_PATH shown "${ROOT}" "${source}")
      string(STRIP "${line}" line)
      string(APPEND violations "  ${shown}: ${line} (a widget may not include a service)\n")
    endif()
  endforeach()
endforeach()

# The session layer builds, runs and is tested without a screen, so nothing in it may need Qt
# Gui or Qt Widgets. A header belongs to them when it is named through their module
# folder (<QtGui/QColor>, <QtWidgets>) or when Qt ships a header of that name in their folders:
# bare class headers (<QKeyEvent>, <QWidget>) and the lower-case ones (<qcolor.h>) alike.
foreach(folder IN LISTS VELMORA_SESSION_FOLDERS)
  file(GLOB_RECURSE session_sources "${ROOT}/src/${folder}/*.h" "${ROOT}/src/${folder}/*.cpp")
  foreach(source IN LISTS session_sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    get_filename_component(source_dir "${source}" DIRECTORY)
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]*)[\">].*" "\\1" delimiter "${line}")
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*" "\\1" header "${line}")
      # A quoted name that is one of ours is found before Qt's, whatever it is called.
      if(delimiter STREQUAL "\"" AND (EXISTS "${source_dir}/${header}" OR EXISTS "${ROOT}/src/${header}"))
        continue()
      endif()
      set(toolkit FALSE)
      if(header MATCHES "^(QtGui|QtWidgets)(/|$)")
        set(toolkit TRUE)
      elseif(NOT header STREQUAL "")
        foreach(qt_dir IN ITEMS "${QT_GUI_HEADERS_DIR}" "${QT_WIDGETS_HEADERS_DIR}")
          if(EXISTS "${qt_dir}/${header}" AND NOT IS_DIRECTORY "${qt_dir}/${header}")
            set(toolkit TRUE)
          endif()
        endforeach()
      endif()
      if(toolkit)
        file(RELATIVE_PATH shown "${ROOT}" "${source}")
        string(STRIP "${line}" line)
        string(APPEND violations
               "  ${shown}: ${line} (the session layer uses no Qt Gui or Qt Widgets)\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Includes that climb a layer (order, lowest first: ${VELMORA_LAYERS}):\n${violations}")
endif()
file(TOUCH "${STAMP}")

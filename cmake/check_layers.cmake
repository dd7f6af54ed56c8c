# Fails when a source file includes a header of a higher layer. Run in script mode:
#   cmake -DROOT=<source dir> -DSTAMP=<file to touch on success>
#         -DQT_GUI_HEADERS_DIR=<Qt 6's QtGui header folder>
#         -DQT_WIDGETS_HEADERS_DIR=<Qt 6's QtWidgets header folder> -P check_layers.cmake
#
# The layers, lowest first. A folder may include its own headers and those of any folder
# below it; nothing reaches up, so each layer can be understood, built and tested without
# the ones above. A layer whose folder does not exist yet simply has nothing to check.
set(VELMORA_LAYERS audio models platform services session remote stage desktop widgets screens app host)

# The folders built into velmora_session, which links Qt Core, Network and Concurrent only, and
# velmora_remote, which adds WebSockets.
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

# Where a quoted include leads: the path under the source root it names, found as the compiler
# would (beside the including file first, then under src/), or empty for a header not ours. Every
# rule below judges includes by this one answer, so "../services/x.h" is "services/x.h" to all.
function(velmora_resolve_include source header out)
  get_filename_component(source_dir "${source}" DIRECTORY)
  set(found "")
  if(EXISTS "${source_dir}/${header}")
    get_filename_component(found "${header}" ABSOLUTE BASE_DIR "${source_dir}")
  elseif(EXISTS "${ROOT}/src/${header}")
    get_filename_component(found "${ROOT}/src/${header}" ABSOLUTE)
  endif()
  if(found STREQUAL "")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  file(RELATIVE_PATH relative "${ROOT}" "${found}")
  # src/<layer>/... names the layer; host/... is the program.
  string(REGEX REPLACE "^src/" "" relative "${relative}")
  set(${out} "${relative}" PARENT_SCOPE)
endfunction()

# The layer a path under the source root belongs to: its first folder.
function(velmora_layer_of relative out)
  string(REGEX REPLACE "/.*" "" layer "${relative}")
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

set(violations "")
macro(velmora_violation source line why)
  file(RELATIVE_PATH shown "${ROOT}" "${source}")
  string(STRIP "${line}" stripped)
  string(APPEND violations "  ${shown}: ${stripped} (${why})\n")
endmacro()

# Whether `header`, named in <> or "" by a file of ours, is one of Qt's Gui or Widgets headers:
# named through their module folder (<QtGui/QColor>, <QtWidgets>) or shipped by Qt in their
# folders, bare class headers (<QKeyEvent>, <QWidget>) and the lower-case ones (<qcolor.h>)
# alike. `modules` lists the folder variables to look in.
function(velmora_is_toolkit_header header modules out)
  set(${out} FALSE PARENT_SCOPE)
  set(names "")
  foreach(variable IN LISTS modules)
    get_filename_component(module "${${variable}}" NAME)
    list(APPEND names "${module}")
    if(EXISTS "${${variable}}/${header}" AND NOT IS_DIRECTORY "${${variable}}/${header}")
      set(${out} TRUE PARENT_SCOPE)
    endif()
  endforeach()
  string(REPLACE ";" "|" alternatives "${names}")
  if(header MATCHES "^(${alternatives})(/|$)")
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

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
    file(RELATIVE_PATH own "${ROOT}" "${source}")
    string(REGEX REPLACE "^src/" "" own "${own}")
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([\"<]).*" "\\1" delimiter "${line}")
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*" "\\1" header "${line}")
      set(resolved "")
      if(delimiter STREQUAL "\"")
        velmora_resolve_include("${source}" "${header}" resolved)
      endif()

      if(NOT resolved STREQUAL "")
        # Nothing reaches up a layer.
        velmora_layer_of("${resolved}" target)
        list(FIND VELMORA_LAYERS "${target}" target_index)
        if(target_index GREATER index)
          velmora_violation("${source}" "${line}" "${layer} may not include ${target}")
        endif()
        # Inside the widgets layer the kit is the floor: the panels and dialogs build on it, and
        # it knows none of them.
        if(own MATCHES "^widgets/kit/" AND resolved MATCHES "^widgets/" AND
           NOT resolved MATCHES "^widgets/kit/")
          velmora_violation("${source}" "${line}" "the kit may not include a panel or dialog")
        endif()
        # Widgets report what the musician does by signals; the session decides what a service
        # does with it. A widget that reaches a service directly ties the panel to it.
        if(layer STREQUAL "widgets" AND target STREQUAL "services")
          velmora_violation("${source}" "${line}" "a widget may not include a service")
        endif()
        continue()
      endif()

      # A header not ours: the toolkit rules.
      if(layer STREQUAL "audio" AND header MATCHES "^Q")
        # The core builds, runs and is tested on its own, and nothing in it can reach an event
        # loop from the audio thread.
        velmora_violation("${source}" "${line}" "the audio core uses no Qt")
      endif()
      list(FIND VELMORA_SESSION_FOLDERS "${layer}" session_index)
      if(session_index GREATER -1)
        # The session layer builds, runs and is tested without a screen.
        velmora_is_toolkit_header("${header}" "QT_GUI_HEADERS_DIR;QT_WIDGETS_HEADERS_DIR" toolkit)
        if(toolkit)
          velmora_violation("${source}" "${line}" "the session layer uses no Qt Gui or Qt Widgets")
        endif()
      elseif(layer STREQUAL "stage")
        # The stage reads key events, and draws nothing.
        velmora_is_toolkit_header("${header}" "QT_WIDGETS_HEADERS_DIR" toolkit)
        if(toolkit)
          velmora_violation("${source}" "${line}" "the stage uses no Qt Widgets")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Includes that climb a layer (order, lowest first: ${VELMORA_LAYERS}):\n${violations}")
endif()
file(TOUCH "${STAMP}")

# Fails when a source file includes a header of a higher layer. Run in script mode:
#   cmake -DROOT=<source dir> -DSTAMP=<file to touch on success> -P check_layers.cmake
#
# The layers, lowest first. A folder may include its own headers and those of any folder
# below it; nothing reaches up, so each layer can be understood, built and tested without
# the ones above.
set(VELMORA_LAYERS audio models platform services desktop widgets screens app host)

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

if(violations)
  message(FATAL_ERROR "Includes that climb a layer (order, lowest first: ${VELMORA_LAYERS}):\n${violations}")
endif()
file(TOUCH "${STAMP}")

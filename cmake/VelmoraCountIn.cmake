# The spoken count-in ("um" to "doze"), said by espeak-ng and shaped by tools/make_count_in at
# build time. Sets VELMORA_COUNT_IN_DIR, VELMORA_COUNT_IN_FILES and VELMORA_COUNT_IN_TARGET for
# VelmoraResources.cmake.
find_program(VELMORA_ESPEAK_NG espeak-ng)
if(NOT VELMORA_ESPEAK_NG)
  message(FATAL_ERROR "espeak-ng not found: install the espeak-ng package, which says the "
                      "count-in words at build time")
endif()
set(VELMORA_COUNT_IN_DIR "${CMAKE_BINARY_DIR}/generated/count")
set(VELMORA_COUNT_IN_FILES "")
foreach(_name um dois tres quatro cinco seis sete oito nove dez onze doze)
  list(APPEND VELMORA_COUNT_IN_FILES "${VELMORA_COUNT_IN_DIR}/${_name}.wav")
endforeach()
add_custom_command(
  OUTPUT ${VELMORA_COUNT_IN_FILES}
  COMMAND make_count_in "${VELMORA_ESPEAK_NG}" "${VELMORA_COUNT_IN_DIR}"
  DEPENDS make_count_in
  COMMENT "Saying the count-in words"
  VERBATIM)
add_custom_target(velmora_count_in DEPENDS ${VELMORA_COUNT_IN_FILES})
set(VELMORA_COUNT_IN_TARGET velmora_count_in)

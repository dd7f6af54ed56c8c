# The spoken words, said by espeak-ng and shaped by tools/make_count_in at build time: the
# count-in ("um" to "doze") and the spoken guide's section names ("Intro", "Verso 1", ...).
# Sets VELMORA_COUNT_IN_DIR and VELMORA_COUNT_IN_FILES, VELMORA_GUIDE_WORDS_DIR and
# VELMORA_GUIDE_WORD_FILES, and VELMORA_COUNT_IN_TARGET (both sets) for VelmoraResources.cmake.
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

# The ids of src/models/guide_vocabulary.h, which the tool says: a word missing here is missing
# from the resources, and the models suite fails on it.
set(VELMORA_GUIDE_WORDS_DIR "${CMAKE_BINARY_DIR}/generated/guide")
set(VELMORA_GUIDE_WORD_FILES "")
foreach(_id intro verso_1 verso_2 verso_3 verso_4 verso_5 verso_6 pre_refrao_1 pre_refrao_2
            pre_refrao_3 refrao_1 refrao_2 refrao_3 refrao_4 ponte_1 ponte_2 ponte_3 interludio
            instrumental solo final tag)
  list(APPEND VELMORA_GUIDE_WORD_FILES "${VELMORA_GUIDE_WORDS_DIR}/${_id}.wav")
endforeach()
add_custom_command(
  OUTPUT ${VELMORA_GUIDE_WORD_FILES}
  COMMAND make_count_in --guide "${VELMORA_ESPEAK_NG}" "${VELMORA_GUIDE_WORDS_DIR}"
  DEPENDS make_count_in
  COMMENT "Saying the guide's section names"
  VERBATIM)

add_custom_target(velmora_count_in DEPENDS ${VELMORA_COUNT_IN_FILES} ${VELMORA_GUIDE_WORD_FILES})
set(VELMORA_COUNT_IN_TARGET velmora_count_in)

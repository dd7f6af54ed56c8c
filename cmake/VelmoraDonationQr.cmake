# The donation QR image shown by the blessing dialog. A deployer's PNG (VELMORA_DONATION_QR) wins;
# otherwise the image is rendered from VELMORA_DONATION_KEY at build time by tools/make_qr, so the
# program never ships without one. Sets VELMORA_GENERATED_QR_PNG for VelmoraResources.cmake.
set(_png_signature "89504e470d0a1a0a")
if(VELMORA_DONATION_QR)
  if(NOT EXISTS "${VELMORA_DONATION_QR}" OR IS_DIRECTORY "${VELMORA_DONATION_QR}")
    message(FATAL_ERROR "VELMORA_DONATION_QR: no such file: ${VELMORA_DONATION_QR}")
  endif()
  file(READ "${VELMORA_DONATION_QR}" _head LIMIT 8 HEX)
  if(NOT _head STREQUAL _png_signature)
    message(FATAL_ERROR "VELMORA_DONATION_QR is not a PNG image: ${VELMORA_DONATION_QR}")
  endif()
  set(VELMORA_GENERATED_QR_PNG "${VELMORA_DONATION_QR}")
  set(VELMORA_DONATION_QR_TARGET "")
elseif(QRENCODE_FOUND)
  set(VELMORA_GENERATED_QR_PNG "${CMAKE_BINARY_DIR}/generated/qrcode_pix.png")
  # The key is an argument, not a file: remember it in a stamp so a changed key re-renders.
  set(_key_stamp "${CMAKE_BINARY_DIR}/generated/donation_key.txt")
  file(CONFIGURE OUTPUT "${_key_stamp}" CONTENT "${VELMORA_DONATION_KEY}")
  add_custom_command(
    OUTPUT "${VELMORA_GENERATED_QR_PNG}"
    COMMAND make_qr "${VELMORA_DONATION_KEY}" "${VELMORA_GENERATED_QR_PNG}"
    DEPENDS make_qr "${_key_stamp}"
    COMMENT "Rendering the donation QR code"
    VERBATIM)
  add_custom_target(velmora_donation_qr DEPENDS "${VELMORA_GENERATED_QR_PNG}")
  set(VELMORA_DONATION_QR_TARGET velmora_donation_qr)
else()
  message(FATAL_ERROR "No donation QR image: set VELMORA_DONATION_QR to a PNG, or install "
                      "libqrencode-dev so the build renders one from VELMORA_DONATION_KEY")
endif()

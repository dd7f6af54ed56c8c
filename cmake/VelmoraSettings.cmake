# Deployment settings compiled into the program. The defaults are placeholders a deployer replaces.
# The archive the velmora-sounds package installs, unless a deployer hosts it over HTTPS.
set(VELMORA_PACKAGED_SOUND_LIBRARY "/usr/share/velmora/notes-data.zip")
set(VELMORA_SOUND_LIBRARY_URL "file://${VELMORA_PACKAGED_SOUND_LIBRARY}" CACHE STRING
    "Address of notes-data.zip: https://HOST/PATH, or file:///ABSOLUTE/PATH of an installed archive")
# The program refuses any other address when the download starts; a build that could only fail
# there is stopped here instead.
if(NOT VELMORA_SOUND_LIBRARY_URL MATCHES "^(https://[^/]+/.+|file:///.+)$")
  message(FATAL_ERROR "VELMORA_SOUND_LIBRARY_URL must be https://HOST/PATH or file:///PATH, "
    "not '${VELMORA_SOUND_LIBRARY_URL}' (plain http:// is refused: nothing would vouch for the archive)")
endif()
if(DEFINED CACHE{VELMORA_SOUND_LIBRARY_HOST})
  message(WARNING "VELMORA_SOUND_LIBRARY_HOST is no longer read; set "
    "VELMORA_SOUND_LIBRARY_URL=https://${VELMORA_SOUND_LIBRARY_HOST}/notes-data.zip to keep that "
    "server (now: ${VELMORA_SOUND_LIBRARY_URL})")
  unset(VELMORA_SOUND_LIBRARY_HOST CACHE)
endif()
set(VELMORA_EXTRA_CA_CERT "" CACHE FILEPATH "PEM certificate trusted besides the system's, for a development server")
set(VELMORA_DEVELOPER_NAME "VELMORA DEV" CACHE STRING "Developer name shown in the header, About and blessing dialogs")
set(VELMORA_DEVELOPER_EMAIL "dev@velmora.example" CACHE STRING "Developer e-mail address")
set(VELMORA_WEBSITE_HOST "velmora.example" CACHE STRING "Product website host name")
set(VELMORA_DONATION_KEY "00000000-0000-4000-8000-000000000000" CACHE STRING "Donation key (UUID form)")
set(VELMORA_DONATION_QR "" CACHE FILEPATH "Donation QR PNG; generated from the donation key when empty")

set(VELMORA_EXTRA_CA_CERT_PEM "")
if(VELMORA_EXTRA_CA_CERT AND EXISTS "${VELMORA_EXTRA_CA_CERT}")
  file(READ "${VELMORA_EXTRA_CA_CERT}" VELMORA_EXTRA_CA_CERT_PEM)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)

# Deployment settings compiled into the program. The defaults are placeholders a deployer replaces.
set(VELMORA_SOUND_LIBRARY_HOST "localhost:8443" CACHE STRING "Host (with optional :port) serving /notes-data.zip over HTTPS")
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

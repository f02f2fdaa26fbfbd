# The development certificate authority and the development server's certificate are made at build
# time, so no private key is ever committed. CORVANE_CA_FILE replaces the CA for an operator's build.
set(CORVANE_CERTS_DIR "${CMAKE_BINARY_DIR}/certs")
add_custom_command(
  OUTPUT "${CORVANE_CERTS_DIR}/ca.crt" "${CORVANE_CERTS_DIR}/server.crt" "${CORVANE_CERTS_DIR}/server.key"
  COMMAND sh "${CMAKE_SOURCE_DIR}/scripts/make-certificates.sh" "${CORVANE_CERTS_DIR}"
          "${CORVANE_CARE_SERVER_NAME}" "${CORVANE_IDENTITY_SERVER_NAME}"
  DEPENDS "${CMAKE_SOURCE_DIR}/scripts/make-certificates.sh"
  COMMENT "Making the development certificate authority"
  VERBATIM)
add_custom_target(dev_certificates DEPENDS "${CORVANE_CERTS_DIR}/ca.crt")

if(CORVANE_CA_FILE)
  set(CORVANE_CA_ASSET "${CORVANE_CA_FILE}")
else()
  set(CORVANE_CA_ASSET "${CORVANE_CERTS_DIR}/ca.crt")
endif()

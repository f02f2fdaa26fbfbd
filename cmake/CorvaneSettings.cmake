# Everything that differs between the development profile and an operator's build.
# The defaults are the development profile: the care service on this machine, in plaintext.

set(CORVANE_CARE_HOST "localhost" CACHE STRING "Host of the care service")
set(CORVANE_CARE_SERVER_NAME "localhost" CACHE STRING "Name on the care server's TLS certificate")
set(CORVANE_IDENTITY_HOST "localhost" CACHE STRING "Host of the identity service")
set(CORVANE_IDENTITY_SERVER_NAME "identity.corvane.test" CACHE STRING "Name on the identity server's TLS certificate")
set(CORVANE_CA_FILE "" CACHE FILEPATH
    "Operator's certificate authority (PEM) shipped as assets/corvane-ca.crt; empty: the CA generated for development")
set(CORVANE_UPDATE_STORE_URL "https://localhost:9700/corvane-network/manifest.json" CACHE STRING
    "Address of the signed update manifest")
# The manifest-signing key "apps-1" (standard base64 of 32 bytes). The placeholder refuses every manifest.
set(CORVANE_UPDATE_KEY_APPS_1 "REPLACE_WITH_APPS_1_ED25519_PUBLIC_KEY_BASE64" CACHE STRING
    "Ed25519 public key apps-1 that signs update manifests (base64)")

# The version and build number: cmake/CorvaneVersion.cmake.

set(CORVANE_CARE_PORT 9600)       # fixed by the services, not a setting
set(CORVANE_IDENTITY_PORT 9500)

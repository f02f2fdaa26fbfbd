# Sources of the updater beyond the identity, the signals and the channel (see CMakeLists.txt).
target_sources(corvane_update PRIVATE
    src/update_errors.h
    src/update_timing.cpp src/update_timing.h
    src/manifest.cpp src/manifest.h
    src/seq_store.cpp src/seq_store.h
    src/http_stream.cpp src/http_stream.h
    src/mac_tools.cpp src/mac_tools.h
    src/helper_script.cpp src/helper_script.h
    src/installer.cpp src/installer.h
    src/updater.cpp src/updater.h
    src/update_host.cpp src/update_host.h
)
target_link_libraries(corvane_update PUBLIC
    Qt6::Network Qt6::Widgets QCoro6::Core QCoro6::Network OpenSSL::Crypto nlohmann_json::nlohmann_json)
# Build settings: the trusted manifest key and the store's address reach only the files that use them.
set_property(SOURCE src/manifest.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    "CORVANE_UPDATE_KEY_APPS_1=\"${CORVANE_UPDATE_KEY_APPS_1}\"")
set_property(SOURCE src/updater.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    "CORVANE_UPDATE_STORE_URL=\"${CORVANE_UPDATE_STORE_URL}\"")

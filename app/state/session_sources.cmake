# Sign-in and the saved session: the session controller, the keychain store and the plug-in
# channel it reaches the host's keychain through.
target_sources(App PRIVATE
    state/keychain_channel.cpp state/keychain_channel.h
    state/session_controller.cpp state/session_controller.h
    state/session_store.cpp state/session_store.h
)
target_link_libraries(App PRIVATE nlohmann_json::nlohmann_json)

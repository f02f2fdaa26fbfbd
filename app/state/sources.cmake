# Controllers: session, saved session, portal, live watch, stills, navigation, bundles, insight.
target_sources(App PRIVATE
    state/activations_controller.cpp
    state/activations_controller.h
    state/analytics_controller.cpp
    state/analytics_controller.h
    state/bundles_controller.cpp
    state/bundles_controller.h
    state/keychain_channel.cpp
    state/keychain_channel.h
    state/navigation.cpp
    state/navigation.h
    state/one_shot.h
    state/portal.cpp
    state/portal.h
    state/session_controller.cpp
    state/session_controller.h
    state/session_store.cpp
    state/session_store.h
    state/still_cache.cpp
    state/still_cache.h
    state/ticket_detail_controller.cpp
    state/ticket_detail_controller.h
    state/timing.h
    state/watch_controller.cpp
    state/watch_controller.h
)

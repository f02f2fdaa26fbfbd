# Controllers: session, saved session, portal, live watch, stills, navigation.
target_sources(App PRIVATE
    state/ai_controller.cpp
    state/ai_controller.h
    state/keychain_channel.cpp
    state/keychain_channel.h
    state/navigation.cpp
    state/navigation.h
    state/news_controller.cpp
    state/news_controller.h
    state/one_shot.h
    state/portal.cpp
    state/portal.h
    state/session_controller.cpp
    state/session_controller.h
    state/session_store.cpp
    state/session_store.h
    state/still_cache.cpp
    state/still_cache.h
    state/timing.h
    state/watch_controller.cpp
    state/watch_controller.h
)

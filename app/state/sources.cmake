target_sources(App PRIVATE
    state/navigation.cpp state/navigation.h
    state/one_shot.h
    state/portal.cpp state/portal.h
    state/still_cache.cpp state/still_cache.h
    state/timing.h
    state/watch_controller.cpp state/watch_controller.h
)

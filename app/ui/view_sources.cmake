target_sources(App PRIVATE
    ui/still_view.cpp ui/still_view.h
)

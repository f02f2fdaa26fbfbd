# The page frame and the text functions, beside the app's screens.
target_sources(App PRIVATE ui/page_frame.cpp ui/page_frame.h)
target_sources(App PRIVATE ui/text_format.cpp ui/text_format.h)

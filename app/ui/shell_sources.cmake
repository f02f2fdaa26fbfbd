# The root, the sign-in screen, the shell with its menu bar, and the library's entry point.
target_sources(App PRIVATE
    app_main.cpp app_main.h
    ui/login_screen.cpp ui/login_screen.h
    ui/network_app.cpp ui/network_app.h
    ui/network_menu_bar.cpp ui/network_menu_bar.h
    ui/open_in_browser.cpp ui/open_in_browser.h
    ui/shell.cpp ui/shell.h
)

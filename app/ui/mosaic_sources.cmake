# The mosaic, its tiles, the channel sheet and the report form.
target_sources(App PRIVATE
    ui/health_text.cpp ui/health_text.h
    ui/channel_tile.cpp ui/channel_tile.h
    ui/mosaic_page.cpp ui/mosaic_page.h
    ui/channel_sheet.cpp ui/channel_sheet.h
    ui/report_form.cpp ui/report_form.h
)

# The care client, its errors, the endpoints and the channels.
target_sources(App PRIVATE
    api/api_error.cpp
    api/api_error.h
    api/care_api.h
    api/channels.cpp
    api/channels.h
    api/endpoint.cpp
    api/endpoint.h
    api/grpc_care_api.cpp
    api/grpc_care_api.h
    api/gui_thread.h
    api/records.h
    api/server_stream.h
)

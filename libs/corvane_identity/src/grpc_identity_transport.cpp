#include "grpc_identity_transport.h"

#include "bearer_token.h"
#include "corvane/identity/v1/identity.grpc.pb.h"
#include "update_channel.h"

#include <QMetaObject>
#include <QObject>

#include <grpcpp/client_context.h>

#include <coroutine>
#include <functional>

namespace corvane::identity {

namespace {

// Work posted to this object runs on the thread that created it. gRPC completes calls on its own
// threads; the awaiting coroutine must go on where it started (the GUI thread).
QObject *callerContext()
{
    static thread_local QObject *context = new QObject; // lives as long as the thread
    return context;
}

template<typename Request, typename Response>
struct Call {
    grpc::ClientContext context;
    std::unique_ptr<v1::AuthService::Stub> stub; // fresh for this one call
    Request request;
    Response response;
    grpc::Status status;
};

// Starts the call when the coroutine suspends and resumes it on the caller's thread.
template<typename CallT, typename Starter>
class CallAwaiter {
public:
    CallAwaiter(std::shared_ptr<CallT> call, Starter start)
        : _call(std::move(call))
        , _start(std::move(start))
    {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        QObject *home = callerContext();
        _start(*_call, [call = _call, waiter, home](grpc::Status status) {
            call->status = std::move(status);
            QMetaObject::invokeMethod(
                home, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        });
    }
    void await_resume() const noexcept {}

private:
    std::shared_ptr<CallT> _call;
    Starter _start;
};

template<typename CallT, typename Starter>
CallAwaiter<CallT, Starter> startCall(std::shared_ptr<CallT> call, Starter start)
{
    return CallAwaiter<CallT, Starter>(std::move(call), std::move(start));
}

// The call options: the deadline, and "authorization" only when there is a token.
void applyOptions(grpc::ClientContext &context, std::chrono::milliseconds deadline,
                  const std::optional<QString> &token)
{
    context.set_deadline(std::chrono::system_clock::now() + deadline);
    if (token)
        context.AddMetadata("authorization", "Bearer " + token->toStdString());
}

void throwIfFailed(const grpc::Status &status)
{
    if (const int code = update::statusNumber(status); code != 0)
        throw IdentityCallFailed(code, status.error_message());
}

} // namespace

GrpcIdentityTransport::GrpcIdentityTransport(std::shared_ptr<grpc::Channel> channel,
                                             std::chrono::milliseconds deadline)
    : _channel(std::move(channel))
    , _deadline(deadline)
{}

QCoro::Task<v1::LoginResponse> GrpcIdentityTransport::login(v1::LoginRequest request) const
{
    using LoginCall = Call<v1::LoginRequest, v1::LoginResponse>;
    auto call = std::make_shared<LoginCall>();
    call->stub = v1::AuthService::NewStub(_channel);
    call->request = std::move(request);
    applyOptions(call->context, _deadline, std::nullopt);

    // Nothing of `this` is touched after the suspension: the call carries all it needs.
    co_await startCall(call, [](LoginCall &c, std::function<void(grpc::Status)> done) {
        c.stub->async()->Login(&c.context, &c.request, &c.response, std::move(done));
    });
    throwIfFailed(call->status);
    co_return std::move(call->response);
}

QCoro::Task<> GrpcIdentityTransport::logout(QString token) const
{
    using LogoutCall = Call<v1::LogoutRequest, v1::LogoutResponse>;
    if (!isSendableToken(token))
        throw IdentityCallFailed(int(grpc::StatusCode::UNAUTHENTICATED),
                                 "the token cannot be sent"); // gRPC would abort on it
    auto call = std::make_shared<LogoutCall>();
    call->stub = v1::AuthService::NewStub(_channel);
    applyOptions(call->context, _deadline, std::move(token));

    co_await startCall(call, [](LogoutCall &c, std::function<void(grpc::Status)> done) {
        c.stub->async()->Logout(&c.context, &c.request, &c.response, std::move(done));
    });
    throwIfFailed(call->status);
}

} // namespace corvane::identity

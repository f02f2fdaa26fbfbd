/*
 * Declares the sign-in service, which shares its call hooks, token book and scheduler with its
 * owner. Login and Logout hand their work to a common wrapper as a handler, to be run at once or
 * later on the scheduler.
 */
#pragma once

#include "corvane/identity/v1/identity.grpc.pb.h"
#include "dev_server.h"
#include "faults.h"
#include "odd_data.h"
#include "scheduler.h"
#include "tokens.h"

#include <mutex>
#include <vector>

namespace corvane::devserver {

namespace identity = corvane::identity::v1;

// corvane.identity.v1.AuthService with the configured accounts. Its tokens open the care service
// until they are signed out.
class AuthService final : public identity::AuthService::CallbackService {
public:
    // The hooks, tokens and scheduler are kept as references and must outlive the service. A
    // delayed call holds a pointer to the service, so the service must also outlive the calls
    // still waiting in the scheduler.
    AuthService(std::vector<Account> accounts, CallHooks &hooks, TokenBook &tokens,
                Scheduler &scheduler, OddData *odd = nullptr);

    grpc::ServerUnaryReactor *Login(grpc::CallbackServerContext *, const identity::LoginRequest *,
                                    identity::LoginResponse *) override;
    grpc::ServerUnaryReactor *Logout(grpc::CallbackServerContext *, const identity::LogoutRequest *,
                                     identity::LogoutResponse *) override;

private:
    grpc::Status login(const identity::LoginRequest &request, identity::LoginResponse &out);
    grpc::ServerUnaryReactor *unary(grpc::CallbackServerContext *context, const char *method,
                                    const google::protobuf::Message &request,
                                    std::function<grpc::Status()> handler);

    // Not changed after construction, so calls running at the same time can read it without a
    // lock.
    std::vector<Account> _accounts;
    CallHooks &_hooks;
    TokenBook &_tokens;
    Scheduler &_scheduler;
    OddData *_odd; // every sign-in reply made odd when set
};

} // namespace corvane::devserver

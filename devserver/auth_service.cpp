/*
 * Answers sign-in and sign-out calls from a fixed list of accounts. Both calls go through one
 * wrapper, which records the request, may refuse or delay it, and then finishes the call with the
 * status its handler returns. Sign-in checks the password and then any second factor before it
 * issues a token from the shared token book; sign-out revokes that token there.
 */
#include "auth_service.h"

#include "sample_data.h"

#include <openssl/crypto.h>

#include <chrono>

namespace corvane::devserver {

namespace {

const char *const kWrongPassword = "The user name or password is not correct.";

// Compares in a time that does not depend on where the bytes differ. The sizes must be checked
// first, since CRYPTO_memcmp reads the same number of bytes from both sides and would run past the
// end of the shorter one.
bool sameSecret(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::int64_t secondsNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

std::vector<Account> defaultAccounts()
{
    // Development accounts only; every one has the same password.
    const std::string password = "corvane-dev";
    // The entries cover the different outcomes of a sign-in: "otto" must also send a second factor
    // code, "newbie" is told to change the password and "enrol" to enrol. The last two still get a
    // token, as login only copies those flags into the reply.
    return {
        {"nell", password, "Nell Ostrand", "network-owner", "demo-b", "", false, false},
        {"otto", password, "Otto Brandt", "network-owner", "demo-b", "123456", false, false},
        {"newbie", password, "Nina Neu", "network-editor", "demo-b", "", true, false},
        {"enrol", password, "Emil Rolf", "network-editor", "demo-b", "", false, true},
        {"viewer", password, "Vera Weiss", "network-viewer", "demo-b", "", false, false},
        {"outsider", password, "Oskar Ferne", "no-access", "demo-b", "", false, false},
    };
}

AuthService::AuthService(std::vector<Account> accounts, CallHooks &hooks, TokenBook &tokens,
                         Scheduler &scheduler, OddData *odd)
    : _accounts(std::move(accounts))
    , _hooks(hooks)
    , _tokens(tokens)
    , _scheduler(scheduler)
    , _odd(odd)
{}

grpc::ServerUnaryReactor *AuthService::unary(grpc::CallbackServerContext *context,
                                             const char *method,
                                             const google::protobuf::Message &request,
                                             std::function<grpc::Status()> handler)
{
    auto *reactor = context->DefaultReactor();
    // Recorded before any refusal or delay, so refused calls are recorded too. Reply metadata has
    // to be on the context before Finish sends the reply.
    _hooks.record(method, request, context->client_metadata());
    _hooks.addReplyMetadata(*context);
    // Each path calls Finish once, as a reactor requires. The refusal is looked up when this runs,
    // so after the delay, and a refused call never reaches its handler: a refused Login issues no
    // token. The method name is copied because the closure can outlive this function.
    auto run = [this, reactor, method = std::string(method), handler = std::move(handler)] {
        if (auto refusal = _hooks.refusal(method))
            reactor->Finish(*refusal);
        else
            reactor->Finish(handler());
    };
    // With no delay the call is finished here, before the reactor is returned, which gRPC allows.
    const int delay = _hooks.delayMs(method);
    if (delay > 0)
        _scheduler.after(std::chrono::milliseconds(delay), std::move(run));
    else
        run();
    return reactor;
}

grpc::ServerUnaryReactor *AuthService::Login(grpc::CallbackServerContext *context,
                                             const identity::LoginRequest *request,
                                             identity::LoginResponse *response)
{
    // The request and response may be captured as pointers, since gRPC keeps both until the call
    // is finished.
    return unary(context, "Login", *request, [this, request, response] {
        const grpc::Status status = login(*request, *response);
        if (status.ok() && _odd)
            _odd->reply("Login", *response);
        return status;
    });
}

grpc::Status AuthService::login(const identity::LoginRequest &request, identity::LoginResponse &out)
{
    const Account *account = nullptr;
    for (const auto &candidate : _accounts)
        if (candidate.username == request.username())
            account = &candidate;
    // An unknown user and a wrong password get the same answer, so the reply does not tell which
    // names exist.
    if (!account || !sameSecret(account->password, request.password()))
        return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, kWrongPassword);
    // An empty code means the account has no second factor, and whatever the request sends for it
    // is ignored. A missing and a wrong code differ only in their message; the status code is the
    // same.
    if (!account->secondFactorCode.empty()) {
        if (request.totp().empty())
            return grpc::Status(grpc::StatusCode::UNAUTHENTICATED,
                                "A second factor code is required.");
        if (!sameSecret(account->secondFactorCode, request.totp()))
            return grpc::Status(grpc::StatusCode::UNAUTHENTICATED,
                                "The second factor code is not correct.");
    }

    Caller caller;
    caller.displayName = account->displayName;
    caller.roles = splitRoles(account->roles);
    caller.tenant = account->tenant;
    // Read once so that the times in the reply agree: the expiry lies exactly 43,200 seconds (12
    // hours) after the last sign-in.
    const std::int64_t now = secondsNow();
    out.set_token(_tokens.issue(caller));
    out.set_idle_timeout_seconds(1800);
    *out.mutable_absolute_expires_at() = timestamp(now + 12 * 3600);
    out.set_must_change_password(account->mustChangePassword);
    out.set_needs_enrolment(account->needsEnrolment);
    auto *person = out.mutable_person();
    person->set_id("person-" + account->username);
    person->set_username(account->username);
    person->set_display_name(account->displayName);
    person->set_state(identity::PERSON_STATE_ACTIVE);
    person->set_must_change_password(account->mustChangePassword);
    person->set_second_factor_enrolled(!account->secondFactorCode.empty());
    person->set_created_by("Corvane operations");
    *person->mutable_created_at() = timestamp(now - 90 * 86400);
    *person->mutable_last_sign_in_at() = timestamp(now);
    person->set_version(1);
    person->set_operator_id("corvane");
    return grpc::Status::OK;
}

grpc::ServerUnaryReactor *AuthService::Logout(grpc::CallbackServerContext *context,
                                              const identity::LogoutRequest *request,
                                              identity::LogoutResponse *)
{
    const auto &metadata = context->client_metadata();
    const auto found = metadata.find("authorization");
    // The metadata value is a view that need not end in a null, so it is copied by pointer and
    // length. A missing header becomes an empty string.
    const std::string header = found == metadata.end()
                                   ? std::string()
                                   : std::string(found->second.data(), found->second.size());
    return unary(context, "Logout", *request, [this, header] {
        // Signing out a token the service no longer knows is not an error.
        if (const auto token = TokenBook::bearer(header))
            _tokens.revoke(*token);
        return grpc::Status::OK;
    });
}

} // namespace corvane::devserver

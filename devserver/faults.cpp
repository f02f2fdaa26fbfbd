/*
 * Holds the call log, the per-method faults, the build refusal and the update hints behind one
 * mutex, so they can be changed while calls arrive on other threads. Nothing is enforced here:
 * delayMs() and refusal() tell the caller how long to wait and what to answer, and acting on it is
 * the caller's part. The options supply the first values and the setters replace them. The parsers
 * at the end turn command-line text into the parts of a fault.
 */
#include "faults.h"

#include <array>
#include <charconv>

namespace corvane::devserver {

namespace {

std::string text(grpc::string_ref ref)
{
    return std::string(ref.data(), ref.size());
}

// The whole text must be one decimal int: "-5" passes, while "", "+5", "5x" and a number too large
// for int do not.
std::optional<int> parseInt(const std::string &digits)
{
    int value = 0;
    const auto *end = digits.data() + digits.size();
    const auto result = std::from_chars(digits.data(), end, value);
    if (digits.empty() || result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

// The position is the code, as parseStatusCode() returns the index: "NOT_FOUND" is 5. The order
// must not change.
const std::array<const char *, 17> kCodeNames = {
    "OK",        "CANCELLED",      "UNKNOWN",           "INVALID_ARGUMENT",   "DEADLINE_EXCEEDED",
    "NOT_FOUND", "ALREADY_EXISTS", "PERMISSION_DENIED", "RESOURCE_EXHAUSTED", "FAILED_PRECONDITION",
    "ABORTED",   "OUT_OF_RANGE",   "UNIMPLEMENTED",     "INTERNAL",           "UNAVAILABLE",
    "DATA_LOSS", "UNAUTHENTICATED"};

} // namespace

std::string ReceivedCall::header(const std::string &name) const
{
    const auto found = metadata.find(name);
    return found == metadata.end() ? std::string() : found->second;
}

CallHooks::CallHooks(const DevServerOptions &options)
    : _faults(options.faults)
    , _latest(options.updateLatest)
    , _minimum(options.updateMinimum)
    , _refuseBuild(options.refuseBuild)
    , _onCall(options.onCall)
{}

void CallHooks::record(const std::string &method, const google::protobuf::Message &request,
                       const std::multimap<grpc::string_ref, grpc::string_ref> &metadata)
{
    ReceivedCall call;
    call.method = method;
    // New() makes a message of the request's real type, which requestAs() needs for its cast; the
    // copy lets the log outlive the call.
    std::shared_ptr<google::protobuf::Message> copy(request.New());
    copy->CopyFrom(request);
    call.request = std::move(copy);
    for (const auto &[name, value] : metadata)
        call.metadata.emplace(text(name), text(value));
    // Called before the lock is taken, so the callback may use calls() without a deadlock; this
    // call is not in the log yet.
    if (_onCall)
        _onCall(method);
    std::lock_guard lock(_mutex);
    _calls.push_back(std::move(call));
}

std::vector<ReceivedCall> CallHooks::calls(const std::string *method) const
{
    std::lock_guard lock(_mutex);
    if (!method)
        return _calls;
    std::vector<ReceivedCall> out;
    for (const auto &call : _calls)
        if (call.method == *method)
            out.push_back(call);
    return out;
}

void CallHooks::clearCalls()
{
    std::lock_guard lock(_mutex);
    _calls.clear();
    // The cancel counts go together with the log.
    _cancelled.clear();
}

void CallHooks::noteCancelled(const std::string &method)
{
    std::lock_guard lock(_mutex);
    ++_cancelled[method];
}

int CallHooks::cancelledCount(const std::string &method) const
{
    std::lock_guard lock(_mutex);
    const auto found = _cancelled.find(method);
    return found == _cancelled.end() ? 0 : found->second;
}

void CallHooks::setFault(const std::string &method, Fault fault)
{
    std::lock_guard lock(_mutex);
    // Replaces the whole entry: a fault set without a delay drops an earlier delay.
    _faults[method] = std::move(fault);
}

void CallHooks::clearFault(const std::string &method)
{
    std::lock_guard lock(_mutex);
    _faults.erase(method);
}

void CallHooks::clearFaults()
{
    std::lock_guard lock(_mutex);
    _faults.clear();
}

int CallHooks::delayMs(const std::string &method) const
{
    std::lock_guard lock(_mutex);
    const auto found = _faults.find(method);
    return found == _faults.end() ? 0 : found->second.delayMs;
}

// A refused build outranks the faults and hits every method. A fault with code 0 gives no refusal,
// though delayMs() still reports its delay.
std::optional<grpc::Status> CallHooks::refusal(const std::string &method) const
{
    std::lock_guard lock(_mutex);
    if (!_refuseBuild.empty())
        return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION,
                            "app-update-required: " + _refuseBuild);
    const auto found = _faults.find(method);
    if (found == _faults.end() || found->second.code == 0)
        return std::nullopt;
    return grpc::Status(static_cast<grpc::StatusCode>(found->second.code), found->second.message);
}

void CallHooks::setUpdateHints(const std::string &latest, const std::string &minimum)
{
    std::lock_guard lock(_mutex);
    _latest = latest;
    _minimum = minimum;
}

void CallHooks::setRefuseBuild(const std::string &text)
{
    std::lock_guard lock(_mutex);
    _refuseBuild = text;
}

// Has to run before the reply starts, as initial metadata cannot be added once it has been sent.
void CallHooks::addReplyMetadata(grpc::ServerContextBase &context) const
{
    std::lock_guard lock(_mutex);
    if (!_latest.empty())
        context.AddInitialMetadata("x-corvane-app-latest", _latest);
    if (!_minimum.empty())
        context.AddInitialMetadata("x-corvane-app-minimum", _minimum);
}

// "14" and "UNAVAILABLE" both give 14. "17" is refused without a look at the names, which must be
// in capitals.
std::optional<int> parseStatusCode(const std::string &text)
{
    if (auto number = parseInt(text))
        return (*number >= 0 && *number <= 16) ? number : std::nullopt;
    for (std::size_t i = 0; i < kCodeNames.size(); ++i)
        if (text == kCodeNames[i])
            return static_cast<int>(i);
    return std::nullopt;
}

// "Watch=14:link: down" gives Watch, 14 and "link: down", as only the first colon splits. method
// may already be written when false comes back, so the outputs count only on true.
bool parseFault(const std::string &text, std::string &method, int &code, std::string &message)
{
    const auto equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        return false;
    method = text.substr(0, equals);
    const std::string rest = text.substr(equals + 1);
    const auto colon = rest.find(':');
    const auto parsed = parseStatusCode(rest.substr(0, colon));
    if (!parsed || *parsed == 0)
        return false;
    code = *parsed;
    message = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    return true;
}

// Unlike the code of a fault, a delay of 0 is accepted.
bool parseDelay(const std::string &text, std::string &method, int &ms)
{
    const auto equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        return false;
    method = text.substr(0, equals);
    const auto parsed = parseInt(text.substr(equals + 1));
    if (!parsed || *parsed < 0)
        return false;
    ms = *parsed;
    return true;
}

} // namespace corvane::devserver

#pragma once

#include "dev_server.h"

#include <grpcpp/server_context.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace corvane::devserver {

// What every call goes through before its method runs: the call log, injected faults, the
// build refusal and the update hints that replies carry. Shared by both services.
class CallHooks {
public:
    explicit CallHooks(const DevServerOptions &options);

    void record(const std::string &method, const google::protobuf::Message &request,
                const std::multimap<grpc::string_ref, grpc::string_ref> &metadata);
    std::vector<ReceivedCall> calls(const std::string *method) const;
    void clearCalls();
    void noteCancelled(const std::string &method);
    int cancelledCount(const std::string &method) const;

    void setFault(const std::string &method, Fault fault);
    void clearFault(const std::string &method);
    void clearFaults();
    int delayMs(const std::string &method) const;

    // The status a call must fail with before its method runs, if any.
    std::optional<grpc::Status> refusal(const std::string &method) const;

    void setUpdateHints(const std::string &latest, const std::string &minimum);
    void setRefuseBuild(const std::string &text);
    void addReplyMetadata(grpc::ServerContextBase &context) const;

private:
    mutable std::mutex _mutex;
    std::vector<ReceivedCall> _calls;
    std::map<std::string, int> _cancelled;
    std::map<std::string, Fault> _faults;
    std::string _latest;
    std::string _minimum;
    std::string _refuseBuild;
    const std::function<void(const std::string &)> _onCall;
};

// "METHOD=CODE[:message]" and "METHOD=MS" of the command line; false when the text is not one.
bool parseFault(const std::string &text, std::string &method, int &code, std::string &message);
bool parseDelay(const std::string &text, std::string &method, int &ms);
std::optional<int> parseStatusCode(const std::string &text);

} // namespace corvane::devserver

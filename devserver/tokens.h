#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace corvane::devserver {

// Who a care call is made by.
struct Caller {
    std::string displayName;
    std::vector<std::string> roles;
    std::string tenant;

    bool canChange() const;
    bool noAccess() const;
};

// Turns bearer tokens into callers: development tokens are read as they are, identity tokens are
// looked up among the ones the identity service issued and has not signed out.
class TokenBook {
public:
    // Issued tokens are the prefix and 48 random hex digits.
    explicit TokenBook(std::string prefix = "idt.")
        : _prefix(std::move(prefix))
    {}

    std::optional<Caller> resolve(const std::string &token) const;
    std::string issue(const Caller &caller);
    void revoke(const std::string &token);

    static std::optional<Caller> parseDevToken(const std::string &token);
    static std::optional<std::string> bearer(const std::string &authorization);

private:
    const std::string _prefix;
    mutable std::mutex _mutex;
    std::map<std::string, Caller> _issued;
};

std::vector<std::string> splitRoles(const std::string &roles);

} // namespace corvane::devserver

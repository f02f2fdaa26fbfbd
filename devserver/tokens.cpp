/*
 * Works out who a caller is from the text of an authorization header. bearer() cuts the token out,
 * and resolve() reads it as a development token or else looks it up among the tokens that issue()
 * has stored and revoke() has not removed. The issued tokens are shared state, read and changed
 * under the mutex.
 */
#include "tokens.h"

#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>

namespace corvane::devserver {

namespace {

std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool hasRole(const std::vector<std::string> &roles, const char *role)
{
    return std::find(roles.begin(), roles.end(), role) != roles.end();
}

} // namespace

std::vector<std::string> splitRoles(const std::string &roles)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    // The equal case is a start just past a final comma: substr() gives an empty role there, which
    // is dropped, so "a, ,b," gives a and b.
    while (start <= roles.size()) {
        const auto comma = roles.find(',', start);
        const auto end = comma == std::string::npos ? roles.size() : comma;
        auto role = trimmed(roles.substr(start, end - start));
        if (!role.empty())
            out.push_back(std::move(role));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return out;
}

// The no-access role wins: a caller with both no-access and network-owner cannot change things.
bool Caller::canChange() const
{
    return !noAccess() && (hasRole(roles, "network-owner") || hasRole(roles, "network-editor"));
}

bool Caller::noAccess() const
{
    return hasRole(roles, "no-access");
}

std::optional<Caller> TokenBook::parseDevToken(const std::string &token)
{
    static const std::string prefix = "dev:";
    if (token.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    const std::string body = token.substr(prefix.size());
    // The display name may hold a colon, the tenant an at sign does not: split from the right.
    const auto at = body.rfind('@');
    if (at == std::string::npos)
        return std::nullopt;
    // Searches left from the at sign: "dev:Desk: A:network-editor@north" gives the name "Desk: A",
    // the role network-editor and the tenant north.
    const auto colon = body.rfind(':', at);
    if (colon == std::string::npos)
        return std::nullopt;
    Caller caller;
    caller.displayName = trimmed(body.substr(0, colon));
    caller.roles = splitRoles(body.substr(colon + 1, at - colon - 1));
    caller.tenant = trimmed(body.substr(at + 1));
    if (caller.displayName.empty() || caller.roles.empty() || caller.tenant.empty())
        return std::nullopt;
    return caller;
}

std::optional<std::string> TokenBook::bearer(const std::string &authorization)
{
    static const std::string prefix = "Bearer ";
    // The prefix is matched in its exact case, and a header with nothing after it gives no token.
    if (authorization.size() <= prefix.size()
        || authorization.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    return authorization.substr(prefix.size());
}

std::optional<Caller> TokenBook::resolve(const std::string &token) const
{
    // A development token carries its caller in its own text, so it needs no stored entry and
    // revoke() does not affect it.
    if (auto dev = parseDevToken(token))
        return dev;
    std::lock_guard lock(_mutex);
    const auto found = _issued.find(token);
    if (found == _issued.end())
        return std::nullopt;
    return found->second;
}

std::string TokenBook::issue(const Caller &caller)
{
    // 24 random bytes become 48 hex digits after the prefix.
    unsigned char bytes[24];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw std::runtime_error("no random bytes for a session token");
    static const char hex[] = "0123456789abcdef";
    std::string token = _prefix;
    for (unsigned char byte : bytes) {
        token += hex[byte >> 4];
        token += hex[byte & 0xf];
    }
    std::lock_guard lock(_mutex);
    _issued[token] = caller;
    return token;
}

void TokenBook::revoke(const std::string &token)
{
    std::lock_guard lock(_mutex);
    _issued.erase(token);
}

} // namespace corvane::devserver

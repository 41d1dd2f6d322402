/*
 * Resolves a host with Connector/C's hints and probes its addresses with the system's own calls.
 * resolve_tcp yields the resolver's list, which resolve_numeric_addresses turns into numeric
 * address text. attempt_tcp_connection then hands each of the first most_addresses of those texts
 * to the platform's connect_to_numeric_address, which resolves the text again as a numeric host.
 * The cancellation is checked before each address and once more after the loop, so a request that
 * arrives during an attempt reports cancelled rather than failed.
 */
#include "connector/tcp_addresses.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include <system_resolver.h>

namespace inventario {

void AddressListFreer::operator()(addrinfo* list) const
{
    freeaddrinfo(list);
}

std::expected<AddressList, int> resolve_tcp(const char* host, int port, bool numeric_only)
{
    // The hints that Connector/C resolves with, so that the order is the one it would try.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = numeric_only ? AI_NUMERICHOST : 0;
    addrinfo* found = nullptr;
    // The port goes to the resolver as decimal text; a failure code passes through
    // resolver_failure_code, so on POSIX EAI_SYSTEM becomes errno.
    if (const int code = getaddrinfo(host, std::to_string(port).c_str(), &hints, &found);
        code != 0) {
        return std::unexpected(resolver_failure_code(code));
    }
    return AddressList{found};
}

namespace {

// The numeric address of one entry of the list, unless the system cannot write it.
std::optional<std::string> numeric_host(const addrinfo& address)
{
    char text[NI_MAXHOST];
    const auto length = static_cast<socklen_t>(address.ai_addrlen);
    if (getnameinfo(address.ai_addr, length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) {
        return std::nullopt;
    }
    return text;
}

// The numeric addresses as numeric_addresses has them, or the resolver's code.
std::expected<std::vector<std::string>, int> resolve_numeric_addresses(const char* host, int port)
{
    const auto list = resolve_tcp(host, port, false);
    if (!list) {
        return std::unexpected(list.error());
    }
    std::vector<std::string> numeric;
    for (const addrinfo* address = list->get(); address != nullptr; address = address->ai_next) {
        // Entries that getnameinfo cannot write are dropped, so this list may be shorter than the
        // resolver's.
        if (auto text = numeric_host(*address)) {
            numeric.push_back(std::move(*text));
        }
    }
    return numeric;
}

} // namespace

TcpAttempt attempt_tcp_connection(const std::string& host, std::uint16_t port,
                                  const TcpAttemptLimits& limits)
{
    const auto addresses = resolve_numeric_addresses(host.c_str(), port);
    if (!addresses) {
        return {TcpAttempt::Outcome::unresolved, addresses.error()};
    }
    // A zero or negative limit becomes -1 (the system's own); larger ones are capped at INT_MAX,
    // so 5000 ms stays 5000.
    const int each = limits.each.count() > 0
                         ? static_cast<int>(std::min<std::chrono::milliseconds::rep>(
                               limits.each.count(), std::numeric_limits<int>::max()))
                         : -1;
    const std::intptr_t cancellation =
        limits.cancellation != nullptr ? limits.cancellation->handle() : -1;
    int code = 0;
    // With most_addresses 1 and three resolved addresses only the first is tried; an empty list
    // skips the loop and fails with code 0.
    const std::size_t tried = std::min(addresses->size(), limits.most_addresses);
    for (const std::string& address : std::span{*addresses}.first(tried)) {
        if (limits.cancellation != nullptr && limits.cancellation->requested()) {
            break;
        }
        code = connect_to_numeric_address(address, port, each, cancellation);
        if (code == 0) {
            return {TcpAttempt::Outcome::connected, 0};
        }
    }
    if (limits.cancellation != nullptr && limits.cancellation->requested()) {
        return {TcpAttempt::Outcome::cancelled, 0};
    }
    return {TcpAttempt::Outcome::failed, code};
}

std::vector<std::string> numeric_addresses(const char* host, int port)
{
    auto addresses = resolve_numeric_addresses(host, port);
    return addresses ? std::move(*addresses) : std::vector<std::string>{};
}

} // namespace inventario

#include "connector/tcp_addresses.h"

#include <algorithm>
#include <limits>
#include <span>

namespace inventario {

TcpAttempt attempt_tcp_connection(const std::string& host, std::uint16_t port,
                                  const TcpAttemptLimits& limits)
{
    const auto addresses = resolve_numeric_addresses(host.c_str(), port);
    if (!addresses) {
        return {TcpAttempt::Outcome::unresolved, addresses.error()};
    }
    const int each = limits.each.count() > 0
                         ? static_cast<int>(std::min<std::chrono::milliseconds::rep>(
                               limits.each.count(), std::numeric_limits<int>::max()))
                         : -1;
    const std::intptr_t cancellation =
        limits.cancellation != nullptr ? limits.cancellation->handle() : -1;
    int code = 0;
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

#include "connector/client_errors.h"

#include <limits>
#include <optional>

#include <errmsg.h>

#include "base/os_error.h"
#include "base/text.h"
#include "base/whole_number.h"
#include "connector/connection_security.h"
#include "connector/socket_errors.h"

namespace inventario {

namespace {

constexpr std::string_view k_clear_password_text =
    "mysql_clear_password must be enabled on the client side";
constexpr std::string_view k_old_password_text =
    "`old_mysql_password` plugin is insecure and disabled by default";

// Connector/C keeps 2000-2999 and 5000-5999 for its own errors and turns a server reply with such
// a code into CR_MALFORMED_PACKET; every other code is the server's.
bool is_client_code(unsigned code)
{
    return (code >= 2000 && code < 3000) || (code >= 5000 && code < 6000);
}

std::optional<int> parse_int(std::string_view text)
{
    const auto value = parse_whole_number(text);
    if (!value || *value < std::numeric_limits<int>::min() ||
        *value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

// The number in a message's trailing "(N)", as in "Can't connect to server on 'h' (111)".
std::optional<int> trailing_code(std::string_view message)
{
    if (!message.ends_with(')')) {
        return std::nullopt;
    }
    const auto open = message.rfind('(');
    if (open == std::string_view::npos) {
        return std::nullopt;
    }
    return parse_int(message.substr(open + 1, message.size() - open - 2));
}

// The number after a marker up to the end of the message or the next non-digit.
std::optional<int> code_after(std::string_view message, std::string_view marker)
{
    const auto at = message.find(marker);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    auto rest = message.substr(at + marker.size());
    const auto end = rest.find_first_not_of("-0123456789");
    return parse_int(rest.substr(0, end));
}

// The text between the first pair of single quotes.
std::optional<std::string_view> quoted(std::string_view message)
{
    const auto open = message.find('\'');
    if (open == std::string_view::npos) {
        return std::nullopt;
    }
    const auto close = message.find('\'', open + 1);
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return message.substr(open + 1, close - open - 1);
}

std::string os_text(int code)
{
    return os_error_text(code) + " (os error " + std::to_string(code) + ")";
}

DatabaseError client(std::string text)
{
    return {DatabaseErrorKind::client, std::move(text)};
}
DatabaseError io(std::string text)
{
    return {DatabaseErrorKind::io, std::move(text)};
}
DatabaseError packet(std::string text)
{
    return {DatabaseErrorKind::packet, std::move(text)};
}

DatabaseError own_message(const ClientFailure& failure)
{
    return client(decode_utf8(failure.message));
}

// The login method that the server asked for, by its name.
DatabaseError refused_auth(std::string_view plugin)
{
    if (plugin == k_clear_password_method) {
        return client(std::string{k_clear_password_text});
    }
    if (plugin == k_old_password_method) {
        return client(std::string{k_old_password_text});
    }
    return client("Unknown authentication protocol: `" + decode_utf8(plugin) + "`");
}

// The method that Connector/C refused, as its message names it.
DatabaseError not_allowed_auth(std::string_view plugin, const FailureContext& context)
{
    const bool rsa_method = plugin == k_caching_sha2_method || plugin == k_sha256_method;
    if (rsa_method && !context.rsa_methods_allowed) {
        return client("The server asked for authentication method `" + std::string{plugin} +
                      "`, which is only allowed over TLS with a server verified by its name "
                      "(ssl_mode=verify_identity) or, without TLS, with the server's public "
                      "key pinned (server_public_key)");
    }
    return refused_auth(plugin);
}

// A method refused after an authentication switch. Connector/C's message then names the
// greeting's method from a buffer that the client's own login packet has overwritten since, so
// the name in it is ours, not the server's; only our stand-ins (connection_security.cpp) name
// the method that they refuse.
DatabaseError not_allowed_after_switch(std::string_view plugin)
{
    for (const std::string_view own :
         {k_clear_password_method, k_old_password_method, k_dialog_method}) {
        if (plugin == own) {
            return refused_auth(plugin);
        }
    }
    return client("The server switched to an authentication method that is unknown or not "
                  "allowed");
}

DatabaseError connect_failure(const ClientFailure& failure, const FailureContext& context)
{
    auto code = trailing_code(failure.message);
    if (!code || *code == 0) {
        code = failure.socket_error != 0 ? std::optional{failure.socket_error} : std::nullopt;
    }
    if (!code) {
        return own_message(failure);
    }
    if (is_timeout_error(*code)) {
        return client("Could not connect: connection timeout");
    }
    return client("Could not connect to address `" + std::string{context.host} + ":" +
                  std::to_string(context.port) + "': " + os_text(*code));
}

// Reads report CR_SERVER_LOST and writes CR_SERVER_GONE_ERROR; an expired limit shows only in
// the socket error code, which the handshake messages carry as "system error: N".
DatabaseError lost_server(const ClientFailure& failure, const FailureContext& context)
{
    auto code = code_after(failure.message, "system error: ");
    if (!code || *code == 0) {
        code = failure.socket_error;
    }
    if (is_timeout_error(*code)) {
        if (failure.code == CR_SERVER_GONE_ERROR) {
            return io("write timed out after " + std::to_string(context.write_timeout_seconds) +
                      " s");
        }
        return io("read timed out after " + std::to_string(context.read_timeout_seconds) + " s");
    }
    return io("server disconnected");
}

// "Read error: %s (%d)" and "Write error: %s (%d)".
DatabaseError net_error(const ClientFailure& failure, const FailureContext& context)
{
    const auto code = trailing_code(failure.message);
    if (!code) {
        return io(decode_utf8(failure.message));
    }
    if (is_timeout_error(*code)) {
        return failure.code == CR_ERR_NET_READ
                   ? io("read timed out after " + std::to_string(context.read_timeout_seconds) +
                        " s")
                   : io("write timed out after " + std::to_string(context.write_timeout_seconds) +
                        " s");
    }
    return io(os_text(*code));
}

// getaddrinfo's own code at the end of the message; 0 means the name resolved to no address.
DatabaseError unknown_host(const ClientFailure& failure)
{
    const auto code = trailing_code(failure.message);
    if (!code) {
        return io(decode_utf8(failure.message));
    }
    if (*code == 0) {
        return io("could not connect to any address");
    }
    return io(resolver_error_text(*code) + " (os error " + std::to_string(*code) + ")");
}

DatabaseError unsupported_version(const ClientFailure& failure)
{
    const auto version = code_after(failure.message, "Server Version = ");
    return version ? client("Unsupported protocol version " + std::to_string(*version))
                   : own_message(failure);
}

DatabaseError plugin_not_allowed(const ClientFailure& failure, const FailureContext& context)
{
    // Without CLIENT_PROTOCOL_41 Connector/C falls back to the old-password method, which the
    // allow-list then refuses.
    if (!failure.protocol_41) {
        return client("Server must set CLIENT_PROTOCOL_41 flag");
    }
    const auto plugin = quoted(failure.message);
    if (!plugin) {
        return own_message(failure);
    }
    if (failure.greeting_answered) {
        return not_allowed_after_switch(*plugin);
    }
    return not_allowed_auth(*plugin, context);
}

// "Plugin %s could not be loaded: %s"
DatabaseError plugin_cannot_load(const ClientFailure& failure)
{
    constexpr std::string_view prefix = "Plugin ";
    const std::string_view message = failure.message;
    const auto end = message.find(" could not be loaded");
    if (!message.starts_with(prefix) || end == std::string_view::npos) {
        return own_message(failure);
    }
    return refused_auth(message.substr(prefix.size(), end - prefix.size()));
}

} // namespace

DatabaseError to_database_error(const ClientFailure& failure, const FailureContext& context)
{
    if (!is_client_code(failure.code)) {
        return {DatabaseErrorKind::server,
                "ERROR " + std::to_string(failure.code) + " (" + decode_utf8(failure.sqlstate) +
                    "): " + decode_utf8(failure.message),
                failure.code};
    }
    switch (failure.code) {
    case CR_CONNECTION_ERROR:
    case CR_CONN_HOST_ERROR:
        return connect_failure(failure, context);
    case CR_UNKNOWN_HOST:
        return unknown_host(failure);
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
        return lost_server(failure, context);
    case CR_ERR_NET_READ:
    case CR_ERR_NET_WRITE:
        return net_error(failure, context);
    case CR_VERSION_ERROR:
        return unsupported_version(failure);
    case CR_PLUGIN_NOT_ALLOWED:
        return plugin_not_allowed(failure, context);
    case CR_AUTH_PLUGIN_CANNOT_LOAD:
        return plugin_cannot_load(failure);
    case CR_SECURE_AUTH:
        return failure.protocol_41 ? client(std::string{k_old_password_text})
                                   : client("Server must set CLIENT_PROTOCOL_41 flag");
    case CR_MALFORMED_PACKET:
        return failure.message.starts_with(k_refusal_prefix) ? packet(failure.message)
                                                             : client("Unexpected packet");
    case CR_COMMANDS_OUT_OF_SYNC:
        return packet("Packets out of sync");
    case CR_NET_PACKET_TOO_LARGE:
        return packet("Packet is larger than max_allowed_packet");
    case CR_ERR_NET_UNCOMPRESS:
        return packet("Bad compressed packet header");
    default:
        return own_message(failure);
    }
}

} // namespace inventario

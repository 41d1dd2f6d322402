#pragma once

#include <mysql.h>

namespace inventario {

// Where the two Connector/C builds differ in what a connection may load or trust: Debian's library
// on Linux, ours with the patches of third_party/connector-c/ on Windows.

// Makes sure that no name a server sends loads a library: the plugins that the login may use are
// compiled in, or stand-ins that load them by their fixed names when a server asks for their
// method, and the connection's plugin folder holds nothing.
void lock_plugin_loading(MYSQL* connection, bool rsa_methods);

// Makes a TLS connection check that the server's certificate leads to a trusted root, without
// checking the host name: against the CA file when there is one, else the system's store.
bool verify_chain_only(MYSQL* connection, bool has_ca_file);

} // namespace inventario

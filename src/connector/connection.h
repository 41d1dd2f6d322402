#pragma once

#include <memory>

#include <mysql.h>

namespace inventario {

// Closes a connection with the protocol's quit command.
struct ConnectionCloser {
    void operator()(MYSQL* connection) const { mysql_close(connection); }
};

using Connection = std::unique_ptr<MYSQL, ConnectionCloser>;

struct StatementCloser {
    void operator()(MYSQL_STMT* statement) const { mysql_stmt_close(statement); }
};

using Statement = std::unique_ptr<MYSQL_STMT, StatementCloser>;

} // namespace inventario

// Connector/C's plugin interface (mysql/client_plugin.h).
#pragma once

#include <mysql.h>
#include <mysql/client_plugin.h>

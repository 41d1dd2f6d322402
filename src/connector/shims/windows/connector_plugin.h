// Connector/C's plugin interface (mysql/client_plugin.h), whose plugin_auth.h uses HANDLE without
// including <windows.h>.
#pragma once

#include <windows.h>

#include <mysql.h>
#include <mysql/client_plugin.h>

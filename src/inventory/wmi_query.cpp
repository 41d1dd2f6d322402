#include "inventory/wmi_query.h"

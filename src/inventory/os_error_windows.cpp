#include "inventory/os_error.h"

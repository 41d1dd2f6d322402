#include "inventory/value_lines.h"

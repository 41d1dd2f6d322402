#include "inventory/command_line.h"

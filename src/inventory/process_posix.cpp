#include "inventory/process.h"

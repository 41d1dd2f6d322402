#include "inventory/capacity.h"

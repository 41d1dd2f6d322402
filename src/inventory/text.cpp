#include "inventory/text.h"

#include "submission/database_url.h"

#include "submission/submit.h"

#include "validate/rules.h"

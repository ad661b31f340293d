#include "validate/surnames.h"

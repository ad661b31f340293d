// Compiled against the validate layer's include root, this must fail: the
// phone rules may not reach up into the settings file.
#include "data/config.h"

int main() { return 0; }

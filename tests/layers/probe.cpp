// Compiled with one library's include directories: QV_OWN, a header of its
// own layer, must compile; QV_UPWARD, a header of a layer above, must not be found.
#include QV_OWN
#ifdef QV_UPWARD
#include QV_UPWARD
#endif

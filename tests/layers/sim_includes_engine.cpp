// A simulation source that includes the engine: must not compile.
#include "platform/gfx/canvas.h"

int vorthuneLayerProbeEngine() { return 0; }

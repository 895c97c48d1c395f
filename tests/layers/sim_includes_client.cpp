// A simulation source that includes client code: must not compile.
#include "components/ui/item_icons.h"

int vorthuneLayerProbeClient() { return 0; }

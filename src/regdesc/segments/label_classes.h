// Moved to <regdesc/edges/label_classes.h>; kept so that code including the old path still builds.
#pragma once
#include <regdesc/edges/label_classes.h>

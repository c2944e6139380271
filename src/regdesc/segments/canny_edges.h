// Moved to <regdesc/edges/canny_edges.h>; kept so that code including the old path still builds.
#pragma once
#include <regdesc/edges/canny_edges.h>

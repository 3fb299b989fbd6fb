#pragma once
// The OPOS property indexes are public: they live with the public headers.
#include "fptr/opos_pidx.h"

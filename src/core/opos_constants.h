#pragma once
// The OPOS numbers are public: they live with the public headers.
#include "fptr/opos_constants.h"

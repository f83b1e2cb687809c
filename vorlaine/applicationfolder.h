#pragma once

#include <QString>

// The folder of the running program, ending in "/": argument 0 cut after its
// last "/", or the folder of the executable when argument 0 holds no "/".
// Computed afresh at each call.
QString applicationFolder();

#pragma once

#include <QtGlobal>

// Where one text lies in a buffer of many texts written one after another:
// the folder reader hands its names to the list this way, without a string
// per name.
struct ZTextSpan {
    quint32 offset = 0;
    quint32 length = 0;
};

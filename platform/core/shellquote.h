#pragma once

#include <QByteArray>

namespace Handset {

// Quotes bytes for the POSIX shell so that it takes every character literally:
// single quotes around the whole, and '\'' for a quote inside. Every path that
// goes into a shell command passes through here.
QByteArray shellQuote(const QByteArray &bytes);

}

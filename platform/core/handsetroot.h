#pragma once

#include <QString>

namespace Handset {

// Every fixed path of the platform (system configuration, application manager,
// media folder, exec log) goes through here. With EZX_ROOT set, the path is
// placed under that folder, so tests and the demo get a handset of their own;
// unset, the path is returned as it is, as on the phone.
QString rootedPath(const QString &platformPath);

// The folder EZX_ROOT names, without a trailing "/"; empty when unset.
QString rootFolder();

}

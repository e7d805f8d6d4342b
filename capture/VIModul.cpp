/*
 * The base reads and writes no settings and never reports OK.
 */
#include "capture/VIModul.h"

int TVideoModule::ReadSettings(QSettings&, const QString&) { return 0; }
int TVideoModule::WriteSettings(QSettings&, const QString&) { return 0; }
bool TVideoModule::Execute(int) { return false; }

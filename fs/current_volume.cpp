/*
 * Both pointers start null and stay so until other code assigns them.
 */
#include "fs/current_volume.h"

Volume* currentVolume = nullptr;
SectorSource* currentSource = nullptr;

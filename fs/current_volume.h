// The volume and sector source of the partition the main screen is acting
// on; both null between the main screen's key passes. The main screen
// owns them.
#pragma once

#include "disk/sector_source.h"
#include "fs/volume.h"

extern Volume* currentVolume;
extern SectorSource* currentSource;

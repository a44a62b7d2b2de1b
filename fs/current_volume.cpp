#include "fs/current_volume.h"

// The main screen acts on one partition at a time: its one volume and source.
Volume* currentVolume = nullptr;
SectorSource* currentSource = nullptr;

// The main screen: the drive tree and its information panels.
#pragma once

void runMainScreen();

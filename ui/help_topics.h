// The help topics a key-reading loop passes to readKey (ui/keyboard.h).
// They are numbered here, below every screen that passes one, so that the
// browser and the viewer name their help without reaching up to the
// shell, which keeps the texts and shows them through the keyboard's F1
// hook (shell/help.h).
#pragma once

#include <cstdint>

constexpr uint16_t helpNone = 0;
constexpr uint16_t helpDriveTree = 1;
constexpr uint16_t helpFolderBrowser = 2;
constexpr uint16_t helpSectorViewer = 3;

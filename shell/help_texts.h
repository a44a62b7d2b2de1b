// The words of the help screens.
#pragma once

struct HelpText {
    const char* title;
    const char* rows[19];  // window rows 1 to 19; an empty row is ""
};

extern const HelpText hardDiskHelp;
extern const HelpText logicalDriveHelp;
extern const HelpText folderBrowserHelp;
extern const HelpText sectorViewerHelp;

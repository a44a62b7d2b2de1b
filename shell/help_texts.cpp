/*
 * Holds the wording of four help windows as constant data, with no code. Including the header is
 * what makes these tables visible elsewhere: a const object at namespace scope is local to its
 * file unless an extern declaration comes first. Each table fills all 19 rows; one more would not
 * compile, and one fewer would leave a null pointer where a reader expects text. Blank rows
 * therefore have to be written as "".
 */
#include "shell/help_texts.h"

// The one sentence sits on row 9, with eight blank rows above and ten below.
const HelpText hardDiskHelp = {
    "HARD DISK DRIVE INFORMATION",
    {
        "", "", "", "", "", "", "", "",
        "         Here you can see physical drive geometry and size.",
        "", "", "", "", "", "", "", "", "", "",
    },
};

// The keys listed must agree with actOnKey in shell/main_screen.cpp. There they work on NTFS
// drives, while a FAT drive answers each of them with a message box.
const HelpText logicalDriveHelp = {
    "LOGICAL DRIVE INFORMATION",
    {
        "", "", "", "",
        "     Here you can see logical drive parameters, like size, files",
        "     system and volume label.",
        "     Note that for different file systems different parameters",
        "     are displayed.",
        "     You can perform the following actions:",
        "",
        "     [ENTER]  - Scan logical drive to preview files in the root",
        "                folder",
        "",
        "     Ctrl + F - search for file or folder by exact name or by",
        "                the mask including \"*\", \"?\" symbols",
        "     Ctrl + C - copy every existing file and folder of the drive",
        "     Ctrl + U - unerase every deleted file and folder of the",
        "                drive onto another logical or the network drive",
        "",
    },
};

// "[\xB1]" is the mark of deleted entries in the listing.
const HelpText folderBrowserHelp = {
    "LOGICAL DRIVE",
    {
        "  Here you can see files and folders located on the logical drive.",
        "  Deleted files and folders  are marked with [\xB1] at the left side.",
        "  Use arrows, PgUp, PgDn, Home, End keys to scroll view.",
        "  If  there  are  more  than  256 items found, you can go to next/",
        "  previous set by Ctrl+PgUp/PgDn.",
        "  You can perform the following actions:",
        "  [Tab]    - switch between DOS (8.3) and long filenames",
        "  [ENTER]  - when folder is selected - open the folder  (existing",
        "             or deleted)",
        "           - when file is selected - preview existing  or deleted",
        "             file in Hex/Text Viewer",
        "  Ctrl + C - Copy existing file/folder",
        "  Ctrl + U - Unerase deleted file/folder onto another logical  or",
        "             the network drive.",
        "",
        "  Note:   If deleted file/folder is being overwritten/damaged and",
        "          recovering is not possible - error message appears when",
        "          you try to execute \"Unerase\" and \"Preview\" commands",
        "          for the file or open the folder.",
    },
};

// Text runs from row 5 to row 15, with four blank rows at either end; a line added in the middle
// must replace a blank one to keep the count at 19.
const HelpText sectorViewerHelp = {
    "DISK VIEWER",
    {
        "", "", "", "",
        "   You can view sectors composing the particular file.",
        "", "",
        "   You can perform the following actions:",
        "",
        "   Arrows, Home, End - move scrolling view for the particular",
        "                       sector",
        "   PgUp, PgDn        - move to the previous/next sector of the file",
        "   Ctrl + G          - Go to the particular sector and display it",
        "   [Tab]             - change view from [Hex/Text] to [Text Only]",
        "                       and backword",
        "", "", "", "",
    },
};

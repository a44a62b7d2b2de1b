/*
 * Builds the text of a disk description by joining fixed lines with the caller's lines at three
 * places. Order matters, since entries are made from top to bottom.
 */
#include "search_disk.h"

namespace testing_support {

std::string searchDisk(const std::string& name, const std::string& inDocs, const std::string& inMarch,
                       const std::string& inRoot) {
    // Each insert must be empty or end in a newline, or it runs into the line after it. Entries in
    // `inRoot` come after the second time line, and the deletion comes last, when all the others
    // exist.
    return "disk 48M name=" + name +
           "\n"
           "primary start=2048 fs=ntfs label=FIND\n"
           "  names windows\n"
           "  time 2003-03-09 07:05\n"
           "  file /README.TXT size=1234\n"
           "  dir /DOCS\n"
           "  file /DOCS/readme.txt size=55\n" +
           inDocs +
           "  file /DOCS/GONE.TXT size=10\n"
           "  dir /PROJECTS\n"
           "  dir /PROJECTS/ARCHIVES\n"
           "  dir /PROJECTS/ARCHIVES/YEAR2003\n"
           "  dir /PROJECTS/ARCHIVES/YEAR2003/MARCH\n"
           "  dir /PROJECTS/ARCHIVES/YEAR2003/MARCH/REPORT\n"
           "  file /PROJECTS/ARCHIVES/YEAR2003/MARCH/REPORT/Readme.Txt size=7\n" +
           inMarch +
           "  time 2019-12-31 23:59\n"
           "  dir /REPORTS.OLD\n" +
           inRoot + "  delete /DOCS/GONE.TXT\n";
}

}  // namespace testing_support

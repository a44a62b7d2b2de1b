/*
 * Brings two sources of a modification time, the host's stat and the output of istat, to the same
 * row text, so that tests can compare them as strings. Both leave by rowText, and a failed step
 * gives an empty string.
 */
#include "entry_times.h"

#include <sys/stat.h>

#include <ctime>

#include "host_commands.h"

namespace testing_support {

namespace {

std::string rowText(const struct tm& t) {
    char text[32];
    strftime(text, sizeof text, "%d.%m.%Y %H:%M", &t);
    return text;
}

}  // namespace

std::string hostModified(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return "";
    struct tm local {};
    if (!localtime_r(&st.st_mtime, &local)) return "";
    return rowText(local);
}

std::string fileNameModified(const std::string& image, unsigned record, uint64_t start) {
    std::string info = commandOutput("istat -f ntfs -z UTC -o " + std::to_string(start) + " '" + image + "' " +
                                     std::to_string(record) + " 2>/dev/null");
    // An earlier section of istat's output has a "File Modified" line too, so the search for the
    // label starts from this heading.
    size_t section = info.find("$FILE_NAME Attribute Values:");
    if (section == std::string::npos) return "";
    const std::string label = "File Modified:\t";
    size_t at = info.find(label, section);
    if (at == std::string::npos) return "";
    // "2004-02-29 20:00:17.215147200 (UTC)"
    struct tm t {};
    // Sixteen characters reach to the minute: "2004-02-29 20:00" becomes "29.02.2004 20:00".
    if (!strptime(info.substr(at + label.size(), 16).c_str(), "%Y-%m-%d %H:%M", &t)) return "";
    return rowText(t);
}

}  // namespace testing_support

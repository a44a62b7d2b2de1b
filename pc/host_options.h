// The host command line: options of the machine start with "--" and are
// taken here; every other argument is the DOS command line, in order.
#pragma once

#include <string>
#include <vector>

namespace pc {

struct HostOption {
    const char* name;      // "--disk"
    const char* argument;  // shown in the help ("80h=PATH"); nullptr for a flag
    const char* help;
    bool (*apply)(const char* value, std::string& error);
};

enum class HostParse { run, help, version, error };

// `dosArgs` receives argv[0] and the DOS arguments. Options with an
// argument take it as the next word or after "=" ("--disk=80h=a.img").
HostParse parseHostCommandLine(int argc, char** argv, std::vector<char*>& dosArgs,
                               std::string& error);
std::string hostHelp(const char* programName);

// Option handlers of the machine's parts, each beside the part it sets up.
bool applyDiskOption(const char* value, std::string& error);      // pc/disk_options.cpp
bool applyNoExtOption(const char* value, std::string& error);     // pc/disk_options.cpp
bool applyGeometryOption(const char* value, std::string& error);  // pc/disk_options.cpp
bool applyDriveOption(const char* value, std::string& error);     // pc/dos_drives.cpp
bool applyKeysOption(const char* value, std::string& error);      // pc/key_script.cpp
bool applyScreenOption(const char* value, std::string& error);    // pc/screen_file.cpp
bool applyCdromOption(const char* value, std::string& error);     // pc/cdrom.cpp
bool applyBadSectorsOption(const char* value, std::string& error);  // pc/bad_sectors.cpp

// Parses "1234", "640K" or "16M" (bytes); false when it is not a number.
bool parseByteCount(const char* text, size_t& bytes);

}  // namespace pc

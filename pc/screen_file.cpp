/*
 * Turns the text page into a text file when the run ends. Taking the option stores an absolute
 * path and registers the writer with atExit; a separate check, made before the program runs,
 * refuses paths that could not be written. The stored path is the state these steps share, and
 * while it is empty there is nothing to check. The text itself is built from video memory and the
 * cursor state at the moment it is asked for.
 */
#include "pc/screen_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "pc/code_page_437.h"
#include "pc/disk_images.h"
#include "pc/host_options.h"
#include "pc/machine.h"
#include "pc/video.h"

namespace pc {

namespace {

std::string& screenFilePath() {
    static std::string path;
    return path;
}

// Opening with "wb" empties an existing file, so checkScreenFile must have ruled out the machine's
// disks before this runs. A failure is only reported on stderr.
void writeScreenFile() {
    const std::string& path = screenFilePath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::string text = screenFileText();
    if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
        std::fprintf(stderr, "--screen: cannot write %s\n", path.c_str());
    }
    if (file) std::fclose(file);
}

}  // namespace

std::string screenFileText() {
    static const char digits[] = "0123456789ABCDEF";
    const uint8_t* page = textPage();
    std::string text;
    for (int row = 0; row < screenRows; ++row) {
        for (int column = 0; column < screenColumns; ++column) {
            // A cell is two bytes, character then attribute: with 80 columns, row 1 column 2 has
            // its character at byte 164 and its attribute at 165.
            text += cp437Glyph(page[(row * screenColumns + column) * 2]);
        }
        text += '\n';
    }
    for (int row = 0; row < screenRows; ++row) {
        for (int column = 0; column < screenColumns; ++column) {
            uint8_t attribute = page[(row * screenColumns + column) * 2 + 1];
            // High half first: attribute 0x1F gives "1F".
            text += digits[attribute >> 4];
            text += digits[attribute & 15];
        }
        text += '\n';
    }
    const VideoState& video = videoState();
    if (cursorVisible(video)) {
        text += "cursor " + std::to_string(video.cursorRow) + " " + std::to_string(video.cursorColumn) + "\n";
    } else {
        text += "cursor hidden\n";
    }
    return text;
}

bool checkScreenFile(std::string& error) {
    const std::string& path = screenFilePath();
    if (path.empty()) return true;
    // The prefix is put in before anything has failed, so success has to clear it again at the
    // end.
    error = "--screen " + path + ": ";
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            error += "is a folder";
            return false;
        }
        // Matched by the file's status rather than its name, and stat follows symbolic links, so a
        // link to a disk is judged as the disk.
        int drive = attachedDiskOf(st);
        if (drive >= 0) {
            static const char digits[] = "0123456789ABCDEF";
            error += std::string("is the disk of BIOS drive ") + digits[drive >> 4] + digits[drive & 15] +
                     "h, which is never written";
            return false;
        }
        if (::access(path.c_str(), W_OK) != 0) {
            error += std::string("cannot write: ") + std::strerror(errno);
            return false;
        }
    } else {
        std::string folder = std::filesystem::path(path).parent_path().string();
        if (folder.empty()) folder = "/";
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            error += "no such folder " + folder;
            return false;
        }
        if (::access(folder.c_str(), W_OK) != 0) {
            error += "cannot write in " + folder + ": " + std::strerror(errno);
            return false;
        }
    }
    error.clear();
    return true;
}

bool applyScreenOption(const char* value, std::string& error) {
    if (!*value) {
        error = "--screen needs a file name";
        return false;
    }
    bool registered = !screenFilePath().empty();
    // The program may change folders before the file is written.
    std::error_code failed;
    std::filesystem::path path = std::filesystem::absolute(value, failed);
    screenFilePath() = failed ? std::string(value) : path.string();
    // A repeated option replaces the path but must not register the writer twice.
    if (!registered) atExit(writeScreenFile);
    return true;
}

}  // namespace pc

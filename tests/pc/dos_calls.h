// Interrupt 21h as the tests call it, and a drive C: mapped to a fresh
// host folder with a sibling folder outside it that nothing may touch.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/dos_errors.h"
#include "pc/dos_files.h"
#include "pc/host_options.h"
#include "pc/machine.h"
#include "support/run_program.h"

namespace dos_calls {

// Puts interrupt 21h behind plain functions and gives tests a drive C: to use them on. Most
// helpers fill a fresh register block, usually through pathCall or handleCall, and int21 reduces
// the outcome to the carry flag and AX. AX is the result while carry is clear and a DOS error code
// when it is set, so carry has to be looked at first. The fixture resets the DOS state before and
// after each test, because drives and handles live in the process rather than in the fixture.
struct Answer {
    bool carry;
    uint16_t ax;
};

inline Answer int21(pc::Regs& regs) {
    pc::interrupt(0x21, regs);
    return {regs.carry, regs.ax};
}

inline Answer pathCall(uint16_t ax, const std::string& path, uint16_t cx = 0) {
    pc::Regs regs;
    regs.ax = ax;
    regs.cx = cx;
    // The register block takes a non-const pointer, hence the cast. The string only has to last
    // for the call, so a temporary will do.
    regs.ptr = const_cast<char*>(path.c_str());
    return int21(regs);
}

inline Answer handleCall(uint16_t ax, uint16_t handle, void* buffer = nullptr, uint16_t cx = 0) {
    pc::Regs regs;
    regs.ax = ax;
    regs.bx = handle;
    regs.cx = cx;
    regs.ptr = buffer;
    return int21(regs);
}

inline Answer createFile(const std::string& path) { return pathCall(0x3C00, path); }
// The access mode goes into AL: 0 reads, 1 writes and 2 does both, so mode 2 calls with AX =
// 3D02h.
inline Answer openFile(const std::string& path, uint8_t mode = 0) { return pathCall(uint16_t(0x3D00 | mode), path); }
inline Answer closeFile(uint16_t handle) { return handleCall(0x3E00, handle); }
inline Answer makeFolder(const std::string& path) { return pathCall(0x3900, path); }
inline Answer changeFolder(const std::string& path) { return pathCall(0x3B00, path); }
inline Answer deleteFile(const std::string& path) { return pathCall(0x4100, path); }

inline Answer renameFile(const std::string& from, const std::string& to) {
    pc::Regs regs;
    regs.ax = 0x5600;
    regs.ptr = const_cast<char*>(from.c_str());
    regs.esPtr = const_cast<char*>(to.c_str());
    return int21(regs);
}

inline Answer writeBytes(uint16_t handle, const std::string& bytes) {
    // CX holds 16 bits, so the string must stay below 65536 bytes. An empty one gives a count of
    // 0, which cuts the file at its position.
    return handleCall(0x4000, handle, const_cast<char*>(bytes.data()), uint16_t(bytes.size()));
}

inline std::string readBytes(uint16_t handle, uint16_t count) {
    std::string bytes(count, '\0');
    Answer a = handleCall(0x3F00, handle, bytes.data(), count);
    if (a.carry) return "<error>";
    // AX is the count really read. At the end of the file this leaves "", which a test can tell
    // from "<error>".
    bytes.resize(a.ax);
    return bytes;
}

inline void selectDrive(char letter) {
    pc::Regs regs;
    regs.ax = 0x0E00;
    // Function 0Eh counts drives from 0, so 'C' gives 2; the letter must be upper case.
    regs.dx = uint16_t(letter - 'A');
    int21(regs);
}

inline bool mapDrive(const std::string& option) {
    std::string error;
    bool ok = pc::applyDriveOption(option.c_str(), error);
    // A failed expectation does not stop the test; a caller that cannot go on without the drive
    // asserts the returned value.
    EXPECT_TRUE(ok) << option << ": " << error;
    return ok;
}

// Every file below `folder` with its bytes, links shown as "-> target":
// what a test compares before and after to see that nothing changed.
inline std::string snapshot(const std::string& folder, const std::string& prefix = "") {
    namespace fs = std::filesystem;
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder)) entries.push_back(entry.path());
    // Directory iteration has no fixed order, so without sorting two snapshots of the same folder
    // could differ.
    std::sort(entries.begin(), entries.end());
    std::string text;
    for (const fs::path& path : entries) {
        std::string rel = prefix + path.filename().string();
        // The status of the link itself is taken, so a link to a folder is listed and never
        // entered.
        fs::file_status status = fs::symlink_status(path);
        if (fs::is_symlink(status)) {
            text += rel + " -> " + fs::read_symlink(path).string() + "\n";
        } else if (fs::is_directory(status)) {
            text += rel + "/\n" + snapshot(path.string(), rel + "/");
        } else {
            text += rel + " = " + testing_support::readFile(path.string()) + "\n";
        }
    }
    return text;
}

// C: is <work>/c and the current drive; <work>/outside holds SECRET.TXT.
class DosDriveTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc::resetDosFiles();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        work = testing_support::freshWorkDir(std::string("dos_") + info->test_suite_name() + "_" +
                                             info->name());
        root = work + "/c";
        outside = work + "/outside";
        std::filesystem::create_directories(root);
        std::filesystem::create_directories(outside);
        testing_support::writeFile(outside + "/secret.txt", "outside");
        // Mapping comes before selecting, since selecting an unmapped letter is ignored and
        // relative paths would then miss C:.
        mapDrive("C=" + root);
        selectDrive('C');
    }
    void TearDown() override { pc::resetDosFiles(); }

    std::string host(const std::string& relative) const { return root + "/" + relative; }
    void hostFile(const std::string& relative, const std::string& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(host(relative)).parent_path());
        testing_support::writeFile(host(relative), bytes);
    }
    void hostFolder(const std::string& relative) const {
        std::filesystem::create_directories(host(relative));
    }
    void hostLink(const std::string& relative, const std::string& target) const {
        // The target is stored as given, so a relative one is resolved from the folder the link
        // lies in.
        std::filesystem::create_symlink(target, host(relative));
    }

    std::string work, root, outside;
};

}  // namespace dos_calls

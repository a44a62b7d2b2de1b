// Quarrik installed as a user installs it: `cmake --install` of this build
// into a prefix of the test's own, the installed programs run from an
// empty folder, their manual pages read by man, and the Debian package
// made by CPack looked into with dpkg-deb (installing it takes root).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/tool_runner.h"
#include "run_program.h"
#include "screen_reader.h"

namespace {

namespace stdfs = std::filesystem;
using fixtures::runTool;
using fixtures::ToolResult;
using testing_support::Screen;

const std::string buildFolder = QUARRIK_BINARY_DIR;
const std::vector<std::string> programs = {"quarrik", "cdeject", "cdclose", "cdunlock", "cdlock"};

// The build installed under `prefix`; false (with the reason added to the
// test's failures) when cmake --install fails.
bool install(const std::string& prefix, bool strip = false) {
    std::vector<std::string> command = {QUARRIK_CMAKE_COMMAND, "--install", buildFolder, "--prefix", prefix};
    if (strip) command.push_back("--strip");
    ToolResult installed = runTool(command);
    EXPECT_EQ(installed.exitCode, 0) << installed.out << installed.err;
    return installed.exitCode == 0;
}

// `program` run in `folder` with `args`.
ToolResult runIn(const std::string& folder, const std::string& program, std::vector<std::string> args) {
    args.insert(args.begin(), {"env", "-C", folder, program});
    return runTool(args);
}

class Installed : public ::testing::Test {
protected:
    void SetUp() override {
#if !QUARRIK_INSTALL_RULES
        GTEST_SKIP() << "this build has no install rules (QUARRIK_INSTALL=OFF)";
#endif
    }
};

TEST_F(Installed, ProgramsTableAndPagesLandUnderThePrefix) {
    std::string work = testing_support::freshWorkDir("install");
    std::string prefix = work + "/prefix";
    ASSERT_TRUE(install(prefix));
    for (const std::string& program : programs) {
        std::string path = prefix + "/bin/" + program;
        EXPECT_TRUE(stdfs::is_regular_file(path)) << path;
        ToolResult version = runTool({path, "--version"});
        EXPECT_EQ(version.exitCode, 0) << program;
        EXPECT_EQ(version.out, program + " 1.0.1\n");
    }
    EXPECT_EQ(testing_support::readFile(prefix + "/share/quarrik/Unicode.dat"),
              testing_support::readFile(buildFolder + "/Unicode.dat"));
    for (const char* doc : {"README.md", "copyright"})
        EXPECT_TRUE(stdfs::is_regular_file(prefix + "/share/doc/quarrik/" + doc)) << doc;

    ToolResult help = runIn(work, prefix + "/bin/quarrik", {"--help"});
    EXPECT_EQ(help.exitCode, 0) << help.err;
    EXPECT_EQ(help.out.rfind("usage: ", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--disk DRIVE=PATH"), std::string::npos) << help.out;

    // Each page renders without a warning of man or groff, under its
    // name and with the sections a reader looks for.
    if (fixtures::findTool("man").empty()) GTEST_SKIP() << "man is not installed";
    struct Page {
        std::string name;
        std::vector<std::string> shows;
    } pages[] = {
        {"quarrik", {"NAME", "SYNOPSIS", "--disk DRIVE=PATH", "--drive X=DIR", "-lba", "KEYS", "EXIT STATUS",
                     "Unicode.dat", "EXAMPLES", "/dev/sdb"}},
        {"cdeject", {"CDEJECT(1)", "cdlock [host options]", "EXIT STATUS", "--cdrom X=DEVICE"}},
        {"cdclose", {"CDEJECT(1)", "cdclose [host options]"}},
        {"cdunlock", {"CDEJECT(1)", "cdunlock [host options]"}},
        {"cdlock", {"CDEJECT(1)", "cdlock [host options]"}},
    };
    for (const Page& page : pages) {
        std::string file = prefix + "/share/man/man1/" + page.name + ".1";
        ToolResult shown = runTool({"env", "MANWIDTH=80", "man", "--warnings", "-E", "UTF-8", "-l", file});
        EXPECT_EQ(shown.exitCode, 0) << page.name;
        EXPECT_EQ(shown.err, "") << page.name;
        for (const std::string& text : page.shows)
            EXPECT_NE(shown.out.find(text), std::string::npos) << page.name << ": " << text << "\n" << shown.out;
    }
}

// The installed Quarrik, started in an empty folder, on the demo disk:
// the drive tree, and the accented names of its system volume through the
// installed table, which is what gives them (without it ü is ⁿ).
TEST_F(Installed, QuarrikRunsOnTheDemoDiskFromAnEmptyFolder) {
    std::string work = testing_support::freshWorkDir("installed_run");
    std::string prefix = work + "/prefix", start = work + "/start", demo = work + "/demo";
    ASSERT_TRUE(install(prefix));
    stdfs::create_directories(start);
    auto made = testing_support::runProgram("make-demo-disk", {demo});
    ASSERT_EQ(made.exitCode, 0) << made.err;

    auto run = [&](const std::string& keys) {
        std::string screen = work + "/screen.txt";
        ToolResult ran = runIn(start, prefix + "/bin/quarrik",
                               {"--disk", "80h=" + demo + "/demo-disk.img", "--drive", "G=" + demo + "/copies",
                                "--keys", keys, "--screen", screen});
        EXPECT_EQ(ran.exitCode, 3) << ran.err;
        return testing_support::readScreen(screen);
    };
    Screen tree = run("{Down}{Down}");
    for (const char* row : {"HDD 80h", "└─► Logical C:", "└─► Extended", "└─► Logical F:"})
        EXPECT_TRUE(shows(tree, row)) << row << "\n" << tree.all();
    EXPECT_EQ(testing_support::panelValue(tree, 7), "NTFS") << tree.all();

    // C:, Documents and Settings, Administrator, in long names.
    const std::string administrator = "{Down}{Down}{Enter}{Down}{Enter}{Down}{Down}{Enter}{Tab}";
    Screen names = run(administrator);
    EXPECT_TRUE(shows(names, "Blüte.jpg")) << names.all();
    EXPECT_TRUE(shows(names, "Schließfach.jpg")) << names.all();
    EXPECT_TRUE(stdfs::is_empty(start)) << "written in the start folder";

    stdfs::remove(prefix + "/share/quarrik/Unicode.dat");
    Screen bare = run(administrator);
    EXPECT_TRUE(shows(bare, "Blⁿte.jpg")) << bare.all();
}

// The .deb of the same install: its fields, the files it holds, and its
// quarrik run from the unpacked tree.
TEST_F(Installed, DebianPackageHoldsTheInstall) {
    for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "file"})
        if (fixtures::findTool(tool).empty()) GTEST_SKIP() << tool << " is not installed";
    std::string work = testing_support::freshWorkDir("package");
    // CPack packs an install made here, rather than running the build's
    // own, which first brings the whole build up to date.
    ASSERT_TRUE(install(work + "/stage/usr", true));
    ToolResult packed = runTool({QUARRIK_CPACK_COMMAND, "-G", "DEB", "--config", buildFolder + "/CPackConfig.cmake",
                                 "-B", work + "/out", "-D", "CPACK_INSTALL_CMAKE_PROJECTS=", "-D",
                                 "CPACK_INSTALLED_DIRECTORIES=" + work + "/stage;."});
    ASSERT_EQ(packed.exitCode, 0) << packed.out << packed.err;
    std::string deb;
    for (const auto& entry : stdfs::directory_iterator(work + "/out"))
        if (entry.path().extension() == ".deb") deb = entry.path().string();
    ASSERT_FALSE(deb.empty()) << packed.out;
    EXPECT_EQ(stdfs::path(deb).filename().string().rfind("quarrik_1.0.1_", 0), 0u) << deb;

    ToolResult info = runTool({"dpkg-deb", "-I", deb});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    for (const char* field : {"Package: quarrik\n", "Version: 1.0.1\n", "Section: utils\n", "Maintainer: "})
        EXPECT_NE(info.out.find(field), std::string::npos) << field << "\n" << info.out;
    size_t depends = info.out.find("Depends: ");
    ASSERT_NE(depends, std::string::npos) << info.out;
    std::string needs = info.out.substr(depends, info.out.find('\n', depends) - depends);
    for (const char* library : {"libc6", "libncursesw6", "libstdc++6"})
        EXPECT_NE(needs.find(library), std::string::npos) << library << " in " << needs;

    ToolResult contents = runTool({"dpkg-deb", "-c", deb});
    ASSERT_EQ(contents.exitCode, 0) << contents.err;
    std::vector<std::string> files = {"./usr/share/quarrik/Unicode.dat", "./usr/share/man/man1/quarrik.1",
                                      "./usr/share/man/man1/cdeject.1", "./usr/share/man/man1/cdlock.1 -> cdeject.1",
                                      "./usr/share/doc/quarrik/copyright", "./usr/share/doc/quarrik/README.md"};
    for (const std::string& program : programs) files.push_back("./usr/bin/" + program);
    for (const std::string& file : files)
        EXPECT_NE(contents.out.find(file), std::string::npos) << file << "\n" << contents.out;

    ToolResult unpacked = runTool({"dpkg-deb", "-x", deb, work + "/root"});
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
    ToolResult help = runIn(work, work + "/root/usr/bin/quarrik", {"--help"});
    EXPECT_EQ(help.exitCode, 0) << help.err;
    EXPECT_EQ(help.out.rfind("usage: ", 0), 0u) << help.out;
}

}  // namespace

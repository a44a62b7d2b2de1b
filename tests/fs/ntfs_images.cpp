/*
 * Supplies NTFS images to tests by running command-line tools and judging them by exit status.
 * Failure comes back as an empty path or false, so callers check the result before going on.
 * Images unpacked by windowsImage stay in the build folder for later runs, while makeNtfsVolume
 * writes into the caller's folder and its volume can then be filled through copyIntoVolume.
 */
#include "ntfs_images.h"

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "fixtures/disk_builder.h"
#include "fixtures/tool_runner.h"
#include "image_source.h"
#include "support/run_program.h"

namespace fs_testing {

std::string windowsImage(const std::string& relativeXz) {
    std::string source = testing_support::testDataPath(relativeXz);
    struct stat st;
    if (stat(source.c_str(), &st) != 0) return "";
    std::string dir = std::string(QUARRIK_BINARY_DIR) + "/test-images";
    mkdir(dir.c_str(), 0755);
    // Without a slash, rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
    std::string name = relativeXz.substr(relativeXz.rfind('/') + 1);
    // Drops ".xz": "dftt/7-ntfs-undel.dd.xz" ends up as "7-ntfs-undel.dd".
    name = name.substr(0, name.size() - 3);
    std::string target = dir + "/" + name;
    // An existing target is reused without comparing it to the archive, so a changed archive takes
    // effect only once the unpacked image is deleted.
    if (stat(target.c_str(), &st) == 0) return target;
    // Unpacked under a temporary name first, so that tests running side by
    // side never see half an image.
    std::string partial = target + ".part" + std::to_string(getpid());
    int status = -1;
    // Kept sparse: some images are mostly zeros.
    commandOutput("xz -dc '" + source + "' | cp --sparse=always /dev/stdin '" + partial + "' && mv '" + partial + "' '" +
                      target + "'",
                  &status);
    return status == 0 ? target : "";
}

std::string windowsArchiveImage(const std::string& relativeTgz, const std::string& member) {
    std::string source = testing_support::testDataPath(relativeTgz);
    struct stat st;
    if (stat(source.c_str(), &st) != 0) return "";
    return fixtures::unpackTarMember(source, member);
}

std::string makeNtfsVolume(const std::string& dir, const std::string& name, int megabytes) {
    if (!toolExists("mkntfs")) return "";
    std::string image = dir + "/" + name;
    int status = -1;
    // -F is needed because mkntfs otherwise refuses a plain file; 4096-byte clusters over 512-byte
    // sectors make 8 sectors per cluster.
    commandOutput("truncate -s " + std::to_string(megabytes) + "M '" + image + "' && /usr/sbin/mkntfs -F -Q -q -s 512 -c 4096 '" +
                      image + "' >/dev/null 2>&1",
                  &status);
    return status == 0 ? image : "";
}

bool copyIntoVolume(const std::string& image, const std::string& hostFile, const std::string& volumePath) {
    int status = -1;
    // ntfscp lives in /usr/sbin, which a user's PATH may lack.
    std::string ntfscp = fixtures::findTool("ntfscp");
    if (ntfscp.empty()) return false;
    commandOutput(ntfscp + " -f '" + image + "' '" + hostFile + "' '" + volumePath + "' >/dev/null 2>&1", &status);
    return status == 0;
}

}  // namespace fs_testing

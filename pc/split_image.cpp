// A raw image split into segments NAME.001, NAME.002, ... (split -b, or an
// imaging tool's raw output): read as one disk. Every segment but the last
// is as long as the first, so segment N starts at (N - 1) times the first
// one's length whatever is missing: a segment that is gone, or shorter
// than the first, fails only the sectors it would hold.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "pc/image_openers.h"

namespace pc {

namespace {

// Each segment stays open for the whole run, and a process may commonly
// hold 1024 files: more segments than this are refused, not half read.
constexpr unsigned maxSegments = 900;

struct Segment {
    int fd = -1;  // -1: missing
    uint64_t size = 0;
};

class SplitImage : public ImageReader {
public:
    ~SplitImage() override {
        for (Segment& s : segments_)
            if (s.fd >= 0) ::close(s.fd);
    }

    ssize_t readAt(uint64_t offset, void* into, size_t bytes) override {
        size_t done = 0;
        auto* out = static_cast<uint8_t*>(into);
        while (done < bytes && offset < size) {
            uint64_t index = offset / stride_, within = offset % stride_;
            const Segment& s = segments_[index];
            if (s.fd < 0 || within >= s.size) break;
            uint64_t left = s.size - within;
            size_t want = bytes - done < left ? bytes - done : size_t(left);
            ssize_t got = ::pread(s.fd, out + done, want, off_t(within));
            if (got <= 0) break;
            done += size_t(got);
            offset += uint64_t(got);
            if (size_t(got) < want) break;  // cut short under the program
        }
        if (done == 0 && bytes > 0 && offset < size) {
            errno = EIO;
            return -1;
        }
        return ssize_t(done);
    }

    // Its segments are read with pread, which serves many reads at once.
    bool readsOneAtATime() const override { return false; }

    uint64_t stride_ = 0;
    std::vector<Segment> segments_;  // by number, from 1
};

// "disk.img.001" -> "disk.img." and 3, when the name ends in a dot and a
// number 1 of three digits or more.
bool firstSegmentName(const std::string& path, std::string& stem, size_t& digits) {
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string number = path.substr(dot + 1);
    if (number.size() < 3 || number.size() > 6) return false;
    for (char c : number)
        if (c < '0' || c > '9') return false;
    if (std::strtoul(number.c_str(), nullptr, 10) != 1) return false;
    stem = path.substr(0, dot + 1);
    digits = number.size();
    return true;
}

std::string leafOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The numbers of the segments beside the first: every file of its folder
// whose name is the stem and a number of the same width.
std::map<unsigned, std::string> segmentFiles(const std::string& stem, size_t digits) {
    std::map<unsigned, std::string> found;
    size_t slash = stem.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : stem.substr(0, slash);
    if (folder.empty()) folder = "/";
    std::string leaf = slash == std::string::npos ? stem : stem.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return found;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() != leaf.size() + digits || name.compare(0, leaf.size(), leaf) != 0) continue;
        bool numeric = true;
        for (size_t i = leaf.size(); i < name.size(); ++i) numeric = numeric && name[i] >= '0' && name[i] <= '9';
        if (!numeric) continue;
        unsigned long number = std::strtoul(name.c_str() + leaf.size(), nullptr, 10);
        if (number >= 1) found[unsigned(number)] = stem + name.substr(leaf.size());
    }
    ::closedir(dir);
    return found;
}

}  // namespace

std::unique_ptr<ImageReader> openSplitImage(const std::string& path, std::string& error) {
    std::string stem;
    size_t digits = 0;
    if (!firstSegmentName(path, stem, digits)) return nullptr;
    std::map<unsigned, std::string> names = segmentFiles(stem, digits);
    // A lone NAME.001 is a raw image like any other.
    if (names.size() < 2 || !names.count(1)) return nullptr;

    const unsigned last = names.rbegin()->first;
    if (last > maxSegments) {
        error = path + ": a split image of more than " + std::to_string(maxSegments) + " segments";
        return nullptr;
    }
    auto image = std::make_unique<SplitImage>();
    image->segments_.resize(last);
    std::string missing;
    std::string shorter;
    for (const auto& [number, name] : names) {
        int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st{};
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            error = name + ": " + (fd < 0 ? std::strerror(errno) : "not a regular file");
            if (fd >= 0) ::close(fd);
            return nullptr;
        }
        image->segments_[number - 1] = Segment{fd, uint64_t(st.st_size)};
        image->files.push_back(name);
    }
    image->stride_ = image->segments_[0].size;
    if (image->stride_ < 512) {
        error = path + ": the first segment of a split image holds less than one sector";
        return nullptr;
    }
    for (unsigned n = 1; n <= last; ++n) {
        const Segment& s = image->segments_[n - 1];
        std::string name = stem + std::string(digits - std::to_string(n).size(), '0') + std::to_string(n);
        if (s.fd < 0) {
            if (missing.empty()) missing = leafOf(name);
            continue;
        }
        if (s.size > image->stride_) {
            error = name + ": longer than the first segment " + leafOf(path) +
                    ", so the segments of the split image do not line up";
            return nullptr;
        }
        if (n < last && s.size < image->stride_ && shorter.empty()) shorter = leafOf(name);
    }
    image->size = uint64_t(last - 1) * image->stride_ + image->segments_[last - 1].size;
    if (!missing.empty())
        image->note = "segment " + missing + " of the split image is missing: its sectors read as unreadable";
    else if (!shorter.empty())
        image->note = "segment " + shorter + " is shorter than the first: its missing sectors read as unreadable";
    return image;
}

}  // namespace pc

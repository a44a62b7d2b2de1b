// An attribute list kept outside its record is read through its runs; a
// sparse run among them holds no list bytes and reads as zeros, never as
// the sectors of the run before it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/memory.h"
#include "disk/bios_disk.h"
#include "fs/attribute_list.h"
#include "outcome_print.h"

namespace {

class MemorySource : public SectorSource {
public:
    uint16_t readSector(uint64_t lba) override {
        if (lba >= sectors.size()) return 1;
        std::memcpy(sectorBuffer, sectors[lba].data(), 512);
        return 0;
    }
    std::vector<std::vector<uint8_t>> sectors;
};

TEST(AttributeList, ASparseRunReadsAsZeros) {
    MemorySource source;
    for (int n = 0; n < 16; ++n) source.sectors.emplace_back(512, uint8_t(0xA0 + n));
    // Clusters of one sector: sector 10, a hole of one cluster, sector 11.
    const uint8_t runs[] = {0x11, 0x01, 0x0A, 0x01, 0x01, 0x11, 0x01, 0x01, 0x00};
    ntfs::Attribute attribute{};
    attribute.nonResident = true;
    attribute.dataSize = 3 * 512;
    attribute.runs = ByteView(runs, sizeof runs);
    uint8_t* list = nullptr;
    uint16_t length = 0;
    ASSERT_EQ(ntfs::loadAttributeList(&source, attribute, 1, list, length), ntfs::Outcome::ok);
    ASSERT_EQ(length, 3 * 512);
    std::vector<uint8_t> expected(512, 0xAA);
    expected.resize(1024, 0);
    expected.resize(1536, 0xAB);
    EXPECT_EQ(std::vector<uint8_t>(list, list + length), expected);
    deleteArray(list);
}

}  // namespace

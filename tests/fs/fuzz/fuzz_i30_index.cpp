// The input is a folder in a small well-formed volume: a byte whose low two
// bits give the cluster size (1, 2, 4 or 8 sectors), the folder's MFT
// record (record 16), a record for its extension records (17), then the
// sectors from templateFreeSector on, where its index blocks, a bitmap or
// an attribute list may lie. The $I30 index of both records is walked,
// every name handed on is read whole, and the tally must add up.
#include <algorithm>
#include <vector>

#include "fs/i30_index.h"
#include "fs/ntfs_volume.h"
#include "fuzz_volume.h"

namespace {

constexpr size_t recordBytes = 1024;

bool readName(void* context, const ntfs::IndexName& name) {
    auto* sum = static_cast<uint32_t*>(context);
    for (unsigned k = 0; k < 2u * name.length; ++k) *sum += name.units[k];
    return true;
}

void walk(NtfsVolume& volume, uint32_t record) {
    uint32_t sum = 0;
    ntfs::IndexTally tally;
    ntfs::Outcome answer = ntfs::walkI30Index(volume, record, readName, &sum, tally);
    if (tally.blocksRead > tally.blocksInUse || tally.blocksInUse > tally.blocks) __builtin_trap();
    if ((tally.damaged == 0) != (tally.firstDamage == ntfs::Outcome::ok)) __builtin_trap();
    if (answer != ntfs::Outcome::ok && (tally.names || tally.blocksInUse)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const std::vector<uint8_t> pristine[4] = {fuzzing::templateVolume(1), fuzzing::templateVolume(2),
                                                     fuzzing::templateVolume(4), fuzzing::templateVolume(8)};
    std::vector<uint8_t> volume = pristine[data[0] & 3];
    ++data;
    --size;
    size_t records = std::min(size, 2 * recordBytes);
    std::copy(data, data + records, volume.begin() + long(fuzzing::templateMftSector + 32) * 512);
    size_t rest = size - records;
    const size_t free = size_t(fuzzing::templateFreeSector) * 512;
    if (free + rest > volume.size()) volume.resize(free + rest);
    std::copy(data + records, data + size, volume.begin() + long(free));
    fuzzing::BytesSource source(volume.data(), volume.size());
    NtfsVolume ntfs(&source, nullptr);
    if (!ntfs.isValid()) __builtin_trap();
    walk(ntfs, 16);
    walk(ntfs, 17);
    return 0;
}

// The walk over a folder's $I30 index: its attributes gathered from the
// folder's record and the extension records its attribute list names, then
// the root's node and each block in use, every length checked against the
// node that holds it. A damaged piece is tallied and skipped; the walk
// goes on with the rest.
#include "fs/i30_index.h"

#include "base/memory.h"
#include "disk/bios_disk.h"
#include "fs/attribute.h"
#include "fs/attribute_list.h"
#include "fs/ntfs_volume.h"
#include "fs/record_names.h"
#include "fs/run_list.h"

namespace ntfs {

namespace {

const uint8_t i30Name[8] = {'$', 0, 'I', 0, '3', 0, '0', 0};

bool namedI30(const Attribute& a) {
    // The iterator has checked that the name lies inside the attribute.
    return a.nameLength == 4 &&
           compareBytes(a.bytes.data() + a.bytes.le16(attributeHeader::nameOffset), i30Name, sizeof i30Name) == 0;
}

void note(IndexTally& tally, Outcome outcome) {
    if (tally.damaged++ == 0) tally.firstDamage = outcome;
}

// What the walk takes of the folder's records before it hands on a name.
struct IndexParts {
    IndexParts() = default;
    ~IndexParts() {
        if (root) deleteArray(root);
        if (bitmap) deleteArray(bitmap);
        if (list) deleteArray(list);
        if (allocation) deleteObject(allocation);
        if (bitmapRuns) deleteObject(bitmapRuns);
    }
    IndexParts(const IndexParts&) = delete;
    IndexParts& operator=(const IndexParts&) = delete;

    // The resident values are copies: the sink may read records into
    // recordBuffer while the root's entries are handed on.
    uint8_t* root = nullptr;
    uint16_t rootLength = 0;
    Outcome rootOutcome = Outcome::noFolderIndex;
    // The allocation's runs as far as its pieces follow one another, the
    // clusters they cover and the stream's size (from its first piece).
    bool allocationSeen = false;
    RunList* allocation = nullptr;
    uint64_t allocationVcn = 0;
    uint64_t allocationSize = 0;
    Outcome allocationOutcome = Outcome::ok;
    // The bitmap: its resident value, or its runs as the allocation's.
    bool bitmapSeen = false;
    uint8_t* bitmap = nullptr;
    uint16_t bitmapLength = 0;
    RunList* bitmapRuns = nullptr;
    uint64_t bitmapVcn = 0;
    uint64_t bitmapSize = 0;
    Outcome bitmapOutcome = Outcome::ok;
    // The folder record's attribute list, when it has one.
    uint8_t* list = nullptr;
    uint16_t listLength = 0;
};

uint8_t* copyOf(const ByteView& value) {
    // A resident value lies inside one record: 16 bits hold its length.
    uint8_t* copy = newArray<uint8_t>(value.size());
    checkAlloc(copy);
    copyBytes(copy, value.data(), uint16_t(value.size()));
    return copy;
}

// A piece of a non-resident stream must start where the pieces before it
// end; its runs are appended only then. The first piece carries the size.
Outcome appendPiece(const Attribute& a, uint32_t clusterSectors, RunList*& runs, uint64_t& nextVcn,
                    uint64_t& size, Outcome outOfOrder) {
    if (a.firstVcn != nextVcn) return outOfOrder;
    if (!runs) runs = newRunList();
    const Run* before = runs->last;
    Outcome appended = appendRuns(a.runs, clusterSectors, runs);
    uint64_t sectors = 0;
    for (const Run* r = before ? before->next : runs->first; r; r = r->next) sectors += r->sectorCount;
    nextVcn += sectors / clusterSectors;
    if (a.firstVcn == 0) size = a.dataSize;
    return appended;
}

// Takes one attribute of the index. After a piece of the allocation or the
// bitmap is refused, later pieces are not taken: they would not follow.
void takeAttribute(IndexParts& p, const Attribute& a, uint32_t clusterSectors) {
    if (!namedI30(a)) return;
    if (a.type == typeIndexRoot) {
        if (p.root) return;
        if (a.nonResident || !a.value.has(0, indexRoot::node + indexNode::size)) {
            p.rootOutcome = Outcome::indexRootUnusable;
            return;
        }
        p.root = copyOf(a.value);
        p.rootLength = uint16_t(a.value.size());
        p.rootOutcome = Outcome::ok;
    } else if (a.type == typeIndexAllocation) {
        p.allocationSeen = true;
        if (p.allocationOutcome != Outcome::ok) return;
        p.allocationOutcome = !a.nonResident ? Outcome::indexAllocationUnusable
                                             : appendPiece(a, clusterSectors, p.allocation, p.allocationVcn,
                                                           p.allocationSize, Outcome::indexAllocationUnusable);
    } else if (a.type == typeBitmap) {
        p.bitmapSeen = true;
        if (p.bitmapOutcome != Outcome::ok) return;
        if (!a.nonResident) {
            // A resident bitmap is one piece; another beside it is damage.
            if (p.bitmap || p.bitmapRuns) {
                p.bitmapOutcome = Outcome::indexBitmapShort;
                return;
            }
            p.bitmap = copyOf(a.value);
            p.bitmapLength = uint16_t(a.value.size());
        } else if (p.bitmap) {
            p.bitmapOutcome = Outcome::indexBitmapShort;
        } else {
            p.bitmapOutcome = appendPiece(a, clusterSectors, p.bitmapRuns, p.bitmapVcn, p.bitmapSize,
                                          Outcome::indexBitmapShort);
        }
    }
}

// The pieces of the index that the attribute list places in extension
// records; those in the folder's own record are taken already, as the
// program takes a file's data.
void takeListedPieces(NtfsVolume& volume, uint32_t folder, IndexParts& parts, IndexTally& tally) {
    const ByteView list(parts.list, parts.listLength);
    uint16_t offset = 0;
    ListEntry entry;
    Outcome cut = Outcome::ok;
    while (nextListEntry(list, offset, entry, cut)) {
        if (entry.record == folder || entry.nameLength != 4) continue;
        if (entry.type != typeIndexRoot && entry.type != typeIndexAllocation && entry.type != typeBitmap) continue;
        const RecordRead pieceRead = volume.fetchRecord(entry.record);
        const Outcome read = pieceRead.outcome;
        bool found = false;
        if (read == Outcome::ok) {
            const MftRecord piece = pieceRead.record;
            // The extension records of a deleted folder may have gone to
            // another file since; that file's pieces are not this index's.
            AttributeIterator walk(piece);
            Attribute a;
            while (!found && piece.isPieceOf(folder) && walk.next(a)) {
                if (a.type != entry.type || a.identifier != entry.identifier || !namedI30(a)) continue;
                if (a.nonResident && a.firstVcn != entry.firstVcn) continue;
                takeAttribute(parts, a, volume.clusterSectors);
                found = true;
            }
        }
        if (found) continue;
        Outcome missing = read != Outcome::ok ? read : Outcome::listedPieceMissing;
        note(tally, missing);
        if (entry.type == typeIndexRoot && !parts.root) parts.rootOutcome = missing;
    }
    if (cut != Outcome::ok) note(tally, cut);
}

Outcome gatherParts(NtfsVolume& volume, uint32_t folder, IndexParts& parts, IndexTally& tally) {
    const RecordRead read = volume.fetchRecord(folder);
    if (!read.ok()) return read.outcome;
    const MftRecord base = read.record;
    if (base.isExtension()) return Outcome::extensionRecord;
    AttributeIterator walk(base);
    Attribute a;
    while (walk.next(a)) {
        if (a.type != typeAttributeList) {
            takeAttribute(parts, a, volume.clusterSectors);
            continue;
        }
        if (parts.list) {
            deleteArray(parts.list);
            parts.list = nullptr;
        }
        // Without its list the record's own pieces are still read.
        Outcome loaded = loadAttributeList(volume.source, a, volume.clusterSectors, parts.list, parts.listLength);
        if (loaded != Outcome::ok) note(tally, loaded);
    }
    if (walk.damaged()) return walk.outcome();
    if (parts.list) takeListedPieces(volume, folder, parts, tally);
    return parts.root ? Outcome::ok : parts.rootOutcome;
}

// The walk itself: the index's attributes in memory, the block held, the
// bitmap's sector held, and the name handed on.
struct Walk {
    NtfsVolume& volume;
    IndexParts& parts;
    IndexTally& tally;
    IndexNameSink sink;
    void* context;
    uint32_t blockSize;
    // Sub-node VCNs count clusters, or 512-byte units when a block is
    // smaller than a cluster; below vcnLimit, on a block's start, they
    // name a block of the allocation.
    bool checkSubNodes;
    uint64_t vcnUnit;
    uint64_t vcnLimit;
    uint8_t* block;
    uint64_t bitmapSector;
    uint8_t bitmapBits[sectorSize];
    IndexName name;
};

constexpr uint64_t noBitmapSector = ~uint64_t(0);

void checkSubNode(Walk& w, uint64_t vcn) {
    if (!w.checkSubNodes) return;
    if (vcn >= w.vcnLimit || vcn * w.vcnUnit % w.blockSize != 0) note(w.tally, Outcome::subNodeOutside);
}

// Hands on the entry `e` whose key may take `keyRoom` bytes; an entry that
// holds no sound name is tallied and passed over.
void nameEntry(Walk& w, const ByteView& e, uint32_t keyRoom) {
    namespace ie = indexEntry;
    uint16_t keyLength = e.le16(ie::keyLength);
    if (keyLength > keyRoom) {
        note(w.tally, Outcome::fileNameCut);
        return;
    }
    const ByteView key = e.sub(ie::key, keyLength);
    if (!key.has(0, fileName::name) || !key.has(fileName::name, 2u * key.u8(fileName::nameLength))) {
        note(w.tally, Outcome::fileNameCut);
        return;
    }
    // Record numbers are 32-bit here: a reference past them names no
    // record this program can read, and its low bits would name another.
    if (e.le16(ie::referenceHigh) != 0) {
        note(w.tally, Outcome::recordOutOfReach);
        return;
    }
    IndexName& n = w.name;
    n.record = e.le32(ie::reference);
    n.sequence = e.le16(ie::sequence);
    n.parent = key.le32(fileName::parent);
    n.parentSequence = key.le16(fileName::parentSequence);
    n.fileFlags = key.le32(fileName::fileFlags);
    n.nameSpace = key.u8(fileName::nameSpace);
    n.folder = (n.fileFlags & fileNameIsFolder) != 0;
    n.length = key.u8(fileName::nameLength);
    copyBytes(n.units, key.data() + fileName::name, uint16_t(2 * n.length));
    ++w.tally.names;
    if (!w.sink(w.context, n)) w.tally.stopped = true;
}

// Walks the node whose header starts `node` (which runs to the end of the
// bytes that hold it) up to its last entry. Each entry is at least a
// header long and lies inside the bytes in use, so the walk ends.
void walkNode(Walk& w, const ByteView& node) {
    namespace ie = indexEntry;
    uint32_t first = node.le32(indexNode::firstEntry);
    uint32_t inUse = node.le32(indexNode::bytesInUse);
    if (inUse > node.size() || first < indexNode::size || first > inUse) {
        note(w.tally, Outcome::indexNodeOutside);
        return;
    }
    const ByteView entries = node.sub(0, inUse);
    for (uint32_t offset = first; !w.tally.stopped;) {
        // Bytes in use that end without a last entry leave the node cut.
        if (!entries.has(offset, ie::key)) {
            note(w.tally, Outcome::indexEntryOutside);
            return;
        }
        uint16_t length = entries.le16(offset + ie::length);
        uint16_t flags = entries.le16(offset + ie::flags);
        if (length < ie::key || length > entries.size() - offset) {
            note(w.tally, Outcome::indexEntryOutside);
            return;
        }
        const ByteView e = entries.sub(offset, length);
        uint32_t keyRoom = length - ie::key;
        if (flags & entryHasSubNode) {
            if (keyRoom < ie::subNodeVcnSize) {
                note(w.tally, Outcome::indexEntryOutside);
                return;
            }
            keyRoom -= ie::subNodeVcnSize;
            checkSubNode(w, e.le64(length - ie::subNodeVcnSize));
        }
        if (flags & entryIsLast) return;
        nameEntry(w, e, keyRoom);
        offset += length;
    }
}

// Whether the bitmap marks block `k` in use: 1 or 0; -1 when it has no bit
// for it (`outcome` then says why), which ends the walk over the blocks.
int blockInUse(Walk& w, uint32_t k, Outcome& outcome) {
    const IndexParts& p = w.parts;
    uint8_t mask = uint8_t(1u << (k % 8));
    outcome = Outcome::indexBitmapShort;
    if (p.bitmap) return k / 8 < p.bitmapLength ? (p.bitmap[k / 8] & mask) != 0 : -1;
    if (!p.bitmapRuns || k / 8 >= p.bitmapSize) return -1;
    uint64_t sector = k / 8 / sectorSize;
    if (sector != w.bitmapSector) {
        // A bitmap is never sparse: a hole in it, or a sector past its
        // runs, tells nothing.
        uint64_t at = p.bitmapRuns->mapSector(uint32_t(sector));
        if (at == RunList::noSector || at == RunList::holeSector) return -1;
        if (w.volume.source->readSector(at) != 0) {
            outcome = Outcome::readFailed;
            return -1;
        }
        copyBytes(w.bitmapBits, sectorBuffer, sectorSize);
        w.bitmapSector = sector;
    }
    return (w.bitmapBits[k / 8 % sectorSize] & mask) != 0;
}

// Reads block `k` into w.block and checks it; `pastRuns` is set when it
// lies past the allocation's runs, and so does every later block.
Outcome readBlock(Walk& w, uint32_t k, bool& pastRuns) {
    pastRuns = false;
    const uint32_t sectors = w.blockSize / sectorSize;
    for (uint32_t j = 0; j < sectors; ++j) {
        // The block count keeps stream sectors within 32 bits.
        uint64_t at = w.parts.allocation ? w.parts.allocation->mapSector(k * sectors + j) : RunList::noSector;
        if (at == RunList::noSector) pastRuns = true;
        if (at == RunList::noSector || at == RunList::holeSector) return Outcome::indexBlockUnmapped;
        if (w.volume.source->readSector(at) != 0) return Outcome::readFailed;
        copyBytes(w.block + j * sectorSize, sectorBuffer, sectorSize);
    }
    std::span<uint8_t> bytes(w.block, w.blockSize);
    if (compareBytes(w.block + indexBlock::signature, "INDX", 4) != 0) return Outcome::noIndexSignature;
    return applyFixups(bytes, uint16_t(w.blockSize / fixupStride + 1));
}

void walkBlocks(Walk& w, uint32_t blocks) {
    for (uint32_t k = 0; k < blocks && !w.tally.stopped; ++k) {
        Outcome noBit = Outcome::ok;
        int used = blockInUse(w, k, noBit);
        if (used < 0) {
            note(w.tally, noBit);
            return;
        }
        if (!used) continue;
        ++w.tally.blocksInUse;
        bool pastRuns = false;
        Outcome read = readBlock(w, k, pastRuns);
        if (read != Outcome::ok) {
            note(w.tally, read);
            if (pastRuns) return;
            continue;
        }
        ++w.tally.blocksRead;
        walkNode(w, ByteView(w.block, w.blockSize).sub(indexBlock::node, w.blockSize - indexBlock::node));
    }
}

bool usableBlockSize(uint32_t size) {
    return size >= sectorSize && size <= maxIndexBlockSize && (size & (size - 1)) == 0;
}

struct HeapBlock {
    explicit HeapBlock(uint32_t size) : bytes(size ? newArray<uint8_t>(size) : nullptr) {
        if (size) checkAlloc(bytes);
    }
    ~HeapBlock() {
        if (bytes) deleteArray(bytes);
    }
    HeapBlock(const HeapBlock&) = delete;
    HeapBlock& operator=(const HeapBlock&) = delete;
    uint8_t* bytes;
};

}  // namespace

Outcome walkI30Index(NtfsVolume& volume, uint32_t folder, IndexNameSink sink, void* context, IndexTally& tally) {
    tally = IndexTally{0, 0, 0, 0, 0, Outcome::ok, false};
    if (!volume.isValid()) return volume.openOutcome == Outcome::ok ? Outcome::readFailed : volume.openOutcome;
    IndexParts parts;
    Outcome gathered = gatherParts(volume, folder, parts, tally);
    if (gathered != Outcome::ok) return gathered;
    const ByteView root(parts.root, parts.rootLength);
    if (root.le32(indexRoot::indexedType) != typeFileName) return Outcome::indexRootUnusable;
    if (parts.allocationOutcome != Outcome::ok) note(tally, parts.allocationOutcome);
    if (parts.bitmapOutcome != Outcome::ok) note(tally, parts.bitmapOutcome);

    const uint32_t blockSize = root.le32(indexRoot::blockSize);
    const uint64_t clusterBytes = uint64_t(volume.clusterSectors) * sectorSize;
    uint32_t blocks = 0;
    bool blocksKnown = true;
    if (parts.allocationSeen && !usableBlockSize(blockSize)) {
        note(tally, Outcome::indexBlockSizeUnusable);
        blocksKnown = false;
    } else if (parts.allocationSeen) {
        // Stream sectors are 32-bit: blocks past them could not be read.
        uint64_t most = (uint64_t(1) << 32) / (blockSize / sectorSize);
        uint64_t count = parts.allocationSize / blockSize;
        blocks = uint32_t(count < most ? count : most - 1);
    }
    HeapBlock block(blocks ? blockSize : 0);
    Walk w{volume, parts, tally, sink, context, blockSize, blocksKnown, 0, 0, block.bytes, noBitmapSector, {}, {}};
    if (blocksKnown && blocks) {
        w.vcnUnit = blockSize >= clusterBytes ? clusterBytes : sectorSize;
        w.vcnLimit = uint64_t(blocks) * blockSize / w.vcnUnit;
    }
    walkNode(w, root.sub(indexRoot::node, root.size() - indexRoot::node));
    if (blocks && !parts.bitmapSeen) note(tally, Outcome::indexBitmapShort);
    else if (blocks) walkBlocks(w, blocks);
    tally.blocks = blocks;
    return Outcome::ok;
}

}  // namespace ntfs

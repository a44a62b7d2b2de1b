// Run lists: NTFS run lists decoded into sectors, holes marked and
// appended, and stream sectors mapped through the runs.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "fs/run_list.h"
#include "outcome_print.h"

using ntfs::Outcome;

TEST(RunList, MapsSectorsThroughRunsAndHoles) {
    RunList list;
    EXPECT_EQ(list.mapSector(0), RunList::noSector);
    list.append(1000, 8);
    list.appendHole(8);
    list.append(2000, 4);
    EXPECT_EQ(list.mapSector(3), 1003u);
    for (uint32_t i = 8; i < 16; ++i) EXPECT_EQ(list.mapSector(i), RunList::holeSector) << i;
    EXPECT_EQ(list.mapSector(17), 2001u);
    EXPECT_EQ(list.mapSector(19), 2003u);
    EXPECT_EQ(list.mapSector(20), RunList::noSector);
}

// A lookup starts where the one before it ended; any order of lookups,
// and runs appended between them, give what a walk from the first run
// gives.
TEST(RunList, LookupsInAnyOrderAgreeWithAWalkFromTheStart) {
    struct Piece {
        uint32_t first, count;
    };
    const std::vector<Piece> pieces = {{5000, 3}, {7000, 5}, {7000, 2}, {100, 1}, {9000, 6}, {9000, 4}, {300, 7}};
    // The plain walk to compare with: it takes whole pieces off the index until the rest falls
    // inside one. A piece with the same first sector as the piece before it stands for a hole.
    // With 4 runs, index 8 loses 3 and 5 and lands at 0 in the second 7000 piece, a hole; index 10
    // gives 100; index 11 is past the end.
    auto expected = [&](uint32_t index, size_t runs) -> uint64_t {
        uint32_t previous = 0;
        for (size_t k = 0; k < runs; ++k) {
            if (index < pieces[k].count) return pieces[k].first == previous ? RunList::holeSector : pieces[k].first + index;
            index -= pieces[k].count;
            previous = pieces[k].first;
        }
        return RunList::noSector;
    };
    RunList list;
    auto add = [&](size_t k) {
        if (k > 0 && pieces[k].first == pieces[k - 1].first) list.appendHole(pieces[k].count);
        else list.append(pieces[k].first, pieces[k].count);
    };
    for (size_t k = 0; k < 4; ++k) add(k);
    // Steps forward, back, across several runs and past the end. Indexes 11 to 14 lie beyond the
    // first four runs but inside the fifth, so a lookup that failed here must succeed once more
    // runs are added.
    std::vector<uint32_t> order = {0, 1, 2, 3, 10, 11, 9, 8, 7, 12, 13, 4, 0, 11, 2, 14, 30};
    for (uint32_t index : order) EXPECT_EQ(list.mapSector(index), expected(index, 4)) << index;
    for (size_t k = 4; k < pieces.size(); ++k) add(k);
    // The index is unsigned, so the loop ends when 0 wraps round to the largest value and adding 1
    // gives 0; a test for index >= 0 would never end it.
    for (uint32_t index = 29; index + 1 > 0; --index) EXPECT_EQ(list.mapSector(index), expected(index, 7)) << index;
    for (uint32_t index : order) EXPECT_EQ(list.mapSector(index), expected(index, 7)) << index;
    for (uint32_t index = 0; index < 30; ++index) EXPECT_EQ(list.mapSector(index), expected(index, 7)) << index;
}

// With no run before it, a leading hole still takes up its sectors: the run at 64 begins at stream
// sector 4.
TEST(RunList, AFirstRunMayBeAHole) {
    RunList list;
    list.appendHole(4);
    list.append(64, 4);
    EXPECT_EQ(list.mapSector(0), RunList::holeSector);
    EXPECT_EQ(list.mapSector(3), RunList::holeSector);
    EXPECT_EQ(list.mapSector(4), 64u);
}

// The first byte of a run gives the width of its length in the low half and of its offset in the
// high half. In the first case 31h means one length byte, 10h, and three offset bytes, 20000h: 16
// clusters of 8 sectors make 128. Offsets are signed steps from the run before, so F000h steps
// back from cluster 1000h to 0. In the last case the run starts at sector 2^48 - 2^17 and ends at
// 2^48 + 2^17, so its end is what refuses it.
TEST(RunLists, DecodedIntoSectors) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t sectorsPerCluster;
        Outcome outcome;
        std::vector<std::pair<uint64_t, uint64_t>> runs;
    } cases[] = {
        {"one run of 16 clusters at 20000h", {0x31, 0x10, 0x00, 0x00, 0x02, 0x00, 0x11, 0x01, 0x01}, 8, Outcome::ok,
         {{0x20000u * 8, 128}}},
        {"a step back to cluster 0", {0x21, 0x08, 0x00, 0x10, 0x21, 0x08, 0x00, 0xF0, 0x00}, 1, Outcome::ok,
         {{0x1000, 8}, {0, 8}}},
        {"a sparse run is a hole", {0x21, 0x02, 0x00, 0x05, 0x01, 0x04, 0x00}, 8, Outcome::ok,
         {{0x500u * 8, 16}, {RunList::holeSector, 32}}},
        {"the end of the attribute ends the list", {0x11, 0x01, 0x05}, 2, Outcome::ok, {{10, 2}}},
        {"length field of 5 bytes", {0x15, 1, 0, 0, 0, 0, 1, 0}, 8, Outcome::runFieldTooWide, {}},
        {"offset field of 5 bytes", {0x51, 1, 1, 0, 0, 0, 0, 0}, 8, Outcome::runFieldTooWide, {}},
        {"length field of 0 bytes", {0x10, 0x05, 0x00}, 8, Outcome::runFieldTooWide, {}},
        {"a run cut off by the attribute's end", {0x31, 0x10, 0x00}, 8, Outcome::runCut, {}},
        {"before cluster 0", {0x11, 0x01, 0xFF, 0x00}, 8, Outcome::runBeforeVolume, {}},
        {"sectors beyond 32 bits", {0x41, 0x01, 0x00, 0x00, 0x00, 0x40, 0x00}, 8, Outcome::ok, {{uint64_t(1) << 33, 8}}},
        {"sectors past any disk", {0x41, 0x01, 0x00, 0x00, 0x00, 0x40, 0x00}, 1u << 18, Outcome::runPastReach, {}},
        {"a run that ends past any disk", {0x41, 0x02, 0xFF, 0xFF, 0xFF, 0x7F, 0x00}, 1u << 17, Outcome::runPastReach, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<uint64_t, uint64_t>> got;
        // The callback captures nothing, so the vector that gathers the runs reaches it through
        // the context argument.
        Outcome outcome = ntfs::decodeRuns(
            ByteView(c.bytes.data(), c.bytes.size()), c.sectorsPerCluster,
            [](void* context, uint64_t first, uint64_t count, bool hole) {
                static_cast<std::vector<std::pair<uint64_t, uint64_t>>*>(context)->push_back(
                    {hole ? RunList::holeSector : first, count});
            },
            &got);
        EXPECT_EQ(outcome, c.outcome) << c.what;
        // After a failure the runs are not compared, since some may have been handed over before
        // the bad one was met.
        if (c.outcome == Outcome::ok) {
            EXPECT_EQ(got, c.runs) << c.what;
        }
    }
    RunList list;
    list.append(0x1000, 8);
    list.append(0, 8);
    EXPECT_EQ(list.mapSector(8), 0u) << "back at sector 0 after a run elsewhere";
    RunList sparse;
    sparse.append(0x2800, 16);
    sparse.appendHole(32);
    EXPECT_EQ(sparse.mapSector(16), RunList::holeSector);
}

// Every attribute of a stream spread over extension records counts its
// runs from cluster 0 again: a hole that opens one must still read as a
// hole, not as the volume's first sectors.
TEST(RunLists, HolesThatOpenAnExtensionAttributeStayHoles) {
    auto runsOf = [](const std::vector<uint8_t>& runs) { return ByteView(runs.data(), runs.size()); };
    // 16 clusters at 100, then a piece that starts with two holes and
    // goes on at cluster 40; then a piece of a hole alone.
    std::vector<uint8_t> first = {0x11, 0x10, 0x64, 0x00};
    // Holes of 4 and 8 clusters at 2 sectors each fill stream sectors 32 to 55. The run after them
    // has offset 28h, counted from 0: cluster 40, sector 80. Counted on from cluster 100 it would
    // be sector 280.
    std::vector<uint8_t> second = {0x01, 0x04, 0x01, 0x08, 0x11, 0x10, 0x28, 0x00};
    std::vector<uint8_t> third = {0x01, 0x10, 0x00};
    RunList list;
    ASSERT_EQ(ntfs::appendRuns(runsOf(first), 2, &list), Outcome::ok);
    ASSERT_EQ(ntfs::appendRuns(runsOf(second), 2, &list), Outcome::ok);
    ASSERT_EQ(ntfs::appendRuns(runsOf(third), 2, &list), Outcome::ok);
    EXPECT_EQ(list.mapSector(0), 200u);
    EXPECT_EQ(list.mapSector(31), 231u);
    for (uint32_t s = 32; s < 56; ++s) EXPECT_EQ(list.mapSector(s), RunList::holeSector) << s;
    EXPECT_EQ(list.mapSector(56), 80u);
    EXPECT_EQ(list.mapSector(87), 111u);
    for (uint32_t s = 88; s < 120; ++s) EXPECT_EQ(list.mapSector(s), RunList::holeSector) << s;
    EXPECT_EQ(list.mapSector(120), RunList::noSector);
}

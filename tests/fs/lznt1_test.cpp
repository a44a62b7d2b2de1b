// The LZNT1 decoder: hand-made streams for each rule of the format, the
// vectors Windows answered and units cut from Windows-written volumes,
// and damaged streams, which must fail or decode what they hold without
// reading or writing outside either buffer (the sanitizer build checks
// the buffers, which are sized exactly).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fs/lznt1.h"
#include "run_program.h"
#include "test_data.h"
#include "outcome_print.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes fromHex(const std::string& hex) {
    Bytes bytes;
    for (size_t k = 0; k + 1 < hex.size(); k += 2) bytes.push_back(uint8_t(std::stoul(hex.substr(k, 2), nullptr, 16)));
    return bytes;
}

Bytes fromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes testdata(const std::string& name) {
    std::string bytes = testing_support::readFile(testing_support::testDataPath("lznt1/" + name));
    return Bytes(bytes.begin(), bytes.end());
}

// Writes one compressed chunk element by element, as an encoder would: a
// flag byte before each group of eight, literals and back-references
// packed for the chunk position they stand at.
class ChunkWriter {
public:
    ChunkWriter& literal(const std::string& text) {
        for (char c : text) {
            element(false);
            data.push_back(uint8_t(c));
            ++pos;
        }
        return *this;
    }
    ChunkWriter& reference(uint32_t displacement, uint32_t length) {
        element(true);
        uint32_t reach = 4;
        while ((1u << reach) < pos) ++reach;
        uint32_t bits = 16 - reach;
        uint32_t token = (displacement - 1) << bits | (length - 3);
        data.push_back(uint8_t(token));
        data.push_back(uint8_t(token >> 8));
        pos += length;
        return *this;
    }
    // The chunk with its header.
    Bytes bytes() const {
        uint32_t header = 0xB000 | uint32_t(data.size() - 1);
        Bytes chunk = {uint8_t(header), uint8_t(header >> 8)};
        chunk.insert(chunk.end(), data.begin(), data.end());
        return chunk;
    }

private:
    void element(bool isReference) {
        if (pending == 0) {
            flagAt = data.size();
            data.push_back(0);
            pending = 8;
        }
        if (isReference) data[flagAt] |= uint8_t(1u << (8 - pending));
        --pending;
    }
    Bytes data;
    size_t flagAt = 0;
    int pending = 0;
    uint32_t pos = 0;
};

Bytes storedChunk(const Bytes& plain) {
    uint32_t header = 0x3000 | uint32_t(plain.size() - 1);
    Bytes chunk = {uint8_t(header), uint8_t(header >> 8)};
    chunk.insert(chunk.end(), plain.begin(), plain.end());
    return chunk;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

const Bytes terminator = {0, 0};

struct Decoded {
    uint16_t result;
    Bytes output;
};

// Decodes from a buffer of exactly the input's size into one of exactly
// outputSize bytes, filled with FFh beforehand.
Decoded decode(const Bytes& input, uint32_t outputSize, uint32_t wanted) {
    Bytes in(input);
    Bytes out(outputSize, 0xFF);
    Lznt1Outcome outcome = decompressLznt1(out.data(), outputSize, in.empty() ? nullptr : in.data(),
                                           uint32_t(in.size()), wanted);
    return {uint16_t(outcome == Lznt1Outcome::ok), out};
}

// `plain` followed by zeros up to `size` bytes.
Bytes padded(Bytes plain, size_t size) {
    plain.resize(size, 0);
    return plain;
}

struct StreamCase {
    const char* name;
    Bytes input;
    uint32_t wanted;
    bool ok;
    Bytes expected;  // the first `wanted` output bytes
};

Bytes repeated(const std::string& text, size_t size) {
    Bytes bytes;
    while (bytes.size() < size) bytes.push_back(uint8_t(text[bytes.size() % text.size()]));
    return bytes;
}

}  // namespace

TEST(Lznt1, HandMadeStreams) {
    Bytes stored4096 = repeated("stored chunk ", 4096);
    std::vector<StreamCase> cases = {
        {"literals, then the end header", join({fromHex("04b00061626364"), terminator}), 4, true, fromText("abcd")},
        {"an overlapping back-reference repeats what it made", join({fromHex("04b004616203100000")}), 8, true,
         fromText("abababab")},
        {"stopping at the wanted count inside a literal run", join({fromHex("04b00061626364"), terminator}), 3,
         true, fromText("abc")},
        {"stopping at the wanted count inside a back-reference",
         ChunkWriter().literal("ab").reference(2, 6).bytes(), 5, true, fromText("ababa")},
        {"the rest of what is wanted reads as zeros", ChunkWriter().literal("abcd").bytes(), 10, true,
         padded(fromText("abcd"), 10)},
        {"a back-reference first in a chunk", fromHex("02b0010310"), 16, false, {}},
        {"a back-reference before the chunk's start", ChunkWriter().literal("ab").reference(3, 3).bytes(), 16,
         false, {}},
        {"a back-reference into the chunk before it",
         join({storedChunk(repeated("x", 4096)), ChunkWriter().literal("y").reference(2, 3).bytes()}), 8192,
         false, {}},
        {"a stored chunk is copied as it stands", storedChunk(stored4096), 4096, true, stored4096},
        {"a stored chunk holds its header's size, not always 4096",
         join({storedChunk(fromText("Wine")), storedChunk(fromText("more"))}), 4100, true,
         join({padded(fromText("Wine"), 4096), fromText("more")})},
        {"a short compressed chunk is followed by zeros up to the next chunk",
         join({ChunkWriter().literal("first").bytes(), ChunkWriter().literal("second").bytes()}), 4102, true,
         join({padded(fromText("first"), 4096), fromText("second")})},
        {"a chunk may make exactly 4096 bytes",
         join({ChunkWriter().literal("a").reference(1, 4095).bytes(), ChunkWriter().literal("b").bytes()}),
         4097, true, join({Bytes(4096, 'a'), fromText("b")})},
        {"a back-reference past 4096 bytes", ChunkWriter().literal("a").reference(1, 4093).reference(1, 3).bytes(),
         8192, false, {}},
        {"a literal past 4096 bytes", ChunkWriter().literal("a").reference(1, 4095).literal("b").bytes(), 8192,
         false, {}},
        {"the longest back-reference at the last displacement width",
         ChunkWriter().literal("a").reference(1, 2047).literal("b").reference(2049, 18).bytes(), 2067, true,
         join({Bytes(2048, 'a'), fromText("b"), Bytes(18, 'a')})},
        {"a chunk header claiming more than remains", join({fromHex("ffbf00"), fromText("abc")}), 4096, false,
         {}},
        {"a stored chunk claiming more than remains", join({fromHex("ff3f"), Bytes(100, 'z')}), 4096, false, {}},
        {"nothing wanted", Bytes(), 0, true, {}},
    };
    for (const StreamCase& c : cases) {
        Decoded d = decode(c.input, 8192, c.wanted);
        EXPECT_EQ(d.result, c.ok ? 1 : 0) << c.name;
        if (!c.ok || !d.result) continue;
        EXPECT_TRUE(Bytes(d.output.begin(), d.output.begin() + c.wanted) == c.expected) << c.name;
    }
}

// A refused stream says which check refused it.
TEST(Lznt1, RefusedStreamsNameTheCheck) {
    struct Case {
        const char* name;
        Bytes input;
        uint32_t outputSize, wanted;
        Lznt1Outcome outcome;
    } cases[] = {
        {"a stored chunk", {0x02, 0x00, 'a', 'b', 'c'}, 16, 16, Lznt1Outcome::ok},
        {"no chunk header", {0x02}, 16, 16, Lznt1Outcome::noChunk},
        {"a chunk cut by the input's end", {0x05, 0x80, 0x00, 'a'}, 16, 16, Lznt1Outcome::chunkCut},
        {"a back-reference of one byte", {0x02, 0x80, 0x02, 'a', 0x00}, 16, 16, Lznt1Outcome::referenceCut},
        {"a back-reference first in its chunk", {0x02, 0x80, 0x01, 0x00, 0x00}, 16, 16,
         Lznt1Outcome::referenceBeforeStart},
        {"a back-reference before the chunk", {0x03, 0x80, 0x02, 'a', 0x00, 0x10}, 16, 16,
         Lznt1Outcome::referenceBeforeStart},
        {"a chunk of more than 4096 bytes", {0x03, 0x80, 0x02, 'a', 0xFF, 0x0F}, 8192, 8192,
         Lznt1Outcome::chunkTooLong},
        {"a chunk past the buffer", padded({0x0F, 0x00}, 18), 8, 16, Lznt1Outcome::outputFull},
    };
    for (const Case& c : cases) {
        Bytes in(c.input);
        Bytes out(c.outputSize);
        EXPECT_EQ(decompressLznt1(out.data(), c.outputSize, in.data(), uint32_t(in.size()), c.wanted), c.outcome)
            << c.name;
    }
}

// Each row of the table: what Windows answers for the stream, given an
// output buffer larger than the result.
TEST(Lznt1, VectorsAsWindowsAnswersThem) {
    std::ifstream table(testing_support::testDataPath("lznt1/vectors.tsv"));
    if (!table) TEST_DATA_MISSING();
    bool any = false;
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#' || line.rfind("id\t", 0) == 0) continue;
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string f; std::getline(split, f, '\t');) fields.push_back(f);
        fields.resize(6);
        const std::string& id = fields[0];
        Bytes expected = fromHex(fields[4]);
        Decoded d = decode(fromHex(fields[2]), 8192, 8192);
        any = true;
        if (fields[3] == "error") {
            EXPECT_EQ(d.result, 0) << id << ": " << fields[5];
            continue;
        }
        ASSERT_EQ(d.result, 1) << id << ": " << fields[5];
        EXPECT_TRUE(d.output == padded(expected, 8192)) << id << ": " << fields[5];
    }
    EXPECT_TRUE(any);
}

namespace {

struct UnitCase {
    const char* input;
    const char* expected;
    uint32_t unitBytes;  // the output buffer
    uint32_t wanted;
    bool ok;
};

// Units as Windows stored them, and streams from other sources: each
// decodes to its plain text followed by zeros up to what is wanted.
const UnitCase unitCases[] = {
    {"ramslack-1txt.cu", "ramslack-1txt.expected", 65536, 65536, true},
    {"ramslack-1txt.cu", "ramslack-1txt.expected", 65536, 6460, true},
    {"tinyvol-suspicious-zip-unit0.cu", "tinyvol-suspicious-zip-unit0.expected", 8192, 8192, true},
    {"tinyvol-suspicious-zip-unit166.cu", "tinyvol-suspicious-zip-unit166.expected", 8192, 8192, true},
    {"tinyvol-suspicious-zip-unit166.cu", "tinyvol-suspicious-zip-unit166.expected", 8192, 5708, true},
    {"libfsntfs-cu.bin", "libfsntfs-cu.expected", 65536, 65536, true},
    // Leftover bytes after two chunks: fine when they are not wanted, a
    // truncated chunk when they are.
    {"libfwnt-lznt1.1", "libfwnt-lznt1.1.expected", 7640, 7640, true},
    {"libfwnt-lznt1.1", "libfwnt-lznt1.1.expected", 65536, 65536, false},
    {"wine-multichunk.bin", "wine-multichunk.expected", 8192, 8192, true},
};

void PrintTo(const UnitCase& c, std::ostream* out) { *out << c.input << " wanted " << c.wanted; }

// A decode that succeeded on a damaged stream: it holds the chunks that
// were whole, then zeros (a stream that ends between chunks is a shorter
// stream).
::testing::AssertionResult wholeChunksThenZeros(const Bytes& got, const Bytes& expected) {
    size_t k = 0;
    while (k < got.size() && got[k] == expected[k]) ++k;
    if (k == got.size()) return ::testing::AssertionSuccess();
    size_t zerosFrom = k - k % 4096;
    for (size_t j = zerosFrom; j < got.size(); ++j)
        if (got[j] != 0)
            return ::testing::AssertionFailure() << "byte " << j << " is " << int(got[j]) << ", first difference at "
                                                 << k;
    return ::testing::AssertionSuccess();
}

class Lznt1Units : public ::testing::TestWithParam<UnitCase> {};

}  // namespace

TEST_P(Lznt1Units, DecodeToTheirPlainText) {
    const UnitCase& c = GetParam();
    Bytes input = testdata(c.input);
    if (input.empty()) TEST_DATA_MISSING();
    Bytes expected = padded(testdata(c.expected), c.wanted);
    Decoded d = decode(input, c.unitBytes, c.wanted);
    ASSERT_EQ(d.result, c.ok ? 1 : 0);
    if (c.ok) {
        EXPECT_TRUE(Bytes(d.output.begin(), d.output.begin() + c.wanted) == expected);
    }
}

TEST_P(Lznt1Units, EveryTruncationFailsOrHoldsWholeChunks) {
    const UnitCase& c = GetParam();
    if (!c.ok) return;
    Bytes input = testdata(c.input);
    if (input.empty()) TEST_DATA_MISSING();
    Bytes expected = padded(testdata(c.expected), c.wanted);
    for (size_t length = 0; length < input.size(); ++length) {
        Decoded d = decode(Bytes(input.begin(), input.begin() + long(length)), c.wanted, c.wanted);
        if (d.result == 0) continue;
        ASSERT_TRUE(wholeChunksThenZeros(d.output, expected)) << "cut to " << length << " bytes";
    }
}

// Output buffers too small for what the stream makes: with more wanted
// than the buffer holds the stream does not fit; with what it holds
// wanted, the decode ends there.
TEST_P(Lznt1Units, ASmallerBufferIsNeverWrittenPast) {
    const UnitCase& c = GetParam();
    if (!c.ok) return;
    Bytes input = testdata(c.input);
    if (input.empty()) TEST_DATA_MISSING();
    Bytes expected = padded(testdata(c.expected), c.wanted);
    for (uint32_t size : {1u, 4095u, 4096u, 4097u, 5000u}) {
        if (size >= c.wanted) continue;
        Decoded cut = decode(input, size, size);
        ASSERT_EQ(cut.result, 1) << size;
        EXPECT_TRUE(cut.output == Bytes(expected.begin(), expected.begin() + size)) << size;
        Decoded over = decode(input, size, c.wanted);
        bool streamEndsInside = true;
        for (size_t j = size; j < expected.size(); ++j)
            if (expected[j]) streamEndsInside = false;
        if (!streamEndsInside) {
            EXPECT_EQ(over.result, 0) << size;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, Lznt1Units, ::testing::ValuesIn(unitCases));

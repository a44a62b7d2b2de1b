// Reading the record a simulated drive keeps of the requests it served
// (the log= option of --cdrom X=sim).
#pragma once

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_program.h"

namespace cdrom_testing {

struct LoggedRequest {
    char letter = 0;
    uint32_t headerAt = 0;  // segment << 16 | offset
    std::vector<uint8_t> header;
    uint32_t controlAt = 0;
    std::vector<uint8_t> control;
    uint16_t status = 0;
    std::string state;
};

inline uint32_t parseFar(const std::string& text) {
    unsigned segment = 0, offset = 0;
    std::sscanf(text.c_str(), "%x:%x", &segment, &offset);
    return (segment << 16) | offset;
}

inline std::vector<uint8_t> parseHex(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::istringstream in(text);
    unsigned byte = 0;
    while (in >> std::hex >> byte) bytes.push_back(uint8_t(byte));
    return bytes;
}

// "E: request at 0703:0003: 1B ...; control block at 0703:0000: 01 00;
//  status 0100; tray closed, door unlocked"
inline std::vector<LoggedRequest> readRequestLog(const std::string& path) {
    std::vector<LoggedRequest> requests;
    std::istringstream lines(testing_support::readFile(path));
    std::string line;
    while (std::getline(lines, line)) {
        LoggedRequest request;
        request.letter = line[0];
        size_t at = line.find("request at ") + 11;
        request.headerAt = parseFar(line.substr(at, 9));
        size_t end = line.find(';', at);
        request.header = parseHex(line.substr(at + 11, end - at - 11));
        at = line.find("control block at ", end) + 17;
        request.controlAt = parseFar(line.substr(at, 9));
        end = line.find(';', at);
        request.control = parseHex(line.substr(at + 11, end - at - 11));
        at = line.find("status ", end) + 7;
        request.status = uint16_t(std::stoul(line.substr(at, 4), nullptr, 16));
        end = line.find("; ", at);
        if (end != std::string::npos) request.state = line.substr(end + 2);
        requests.push_back(request);
    }
    return requests;
}

inline uint32_t linear(uint32_t far) { return ((far >> 16) << 4) + (far & 0xFFFF); }

inline void putWord(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    bytes[at] = uint8_t(value);
    bytes[at + 1] = uint8_t(value >> 8);
}

// A request header of the given declared length as the programs fill it:
// the fields named, the transfer address, every other byte 0.
inline std::vector<uint8_t> expectedHeader(size_t bytes, uint8_t length, uint8_t subunit,
                                           uint8_t command, uint16_t statusLeft,
                                           uint32_t transfer, uint16_t count) {
    std::vector<uint8_t> header(bytes, 0);
    header[0] = length;
    header[1] = subunit;
    header[2] = command;
    putWord(header, 3, statusLeft);
    putWord(header, 14, uint16_t(transfer));
    putWord(header, 16, uint16_t(transfer >> 16));
    putWord(header, 18, count);
    return header;
}

struct ProgramRun {
    testing_support::RunResult result;
    std::vector<LoggedRequest> requests;
};

// Runs `program` with one --cdrom option for each of `drives`; every
// simulated drive records its requests in the same fresh file.
inline ProgramRun runWithDrives(const std::string& program, const std::vector<std::string>& drives,
                                const std::string& input = "") {
    // ctest runs tests side by side: each test gets a folder of its own.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string folder = std::string("cdtools_") + test->test_suite_name() + "_" + test->name();
    std::string log = testing_support::freshWorkDir(folder) + "/requests.log";
    std::vector<std::string> args;
    for (const std::string& drive : drives) {
        args.push_back("--cdrom");
        args.push_back(drive + ",log=" + log);
    }
    ProgramRun run;
    run.result = testing_support::runProgram(program, args, input);
    run.requests = readRequestLog(log);
    return run;
}

}  // namespace cdrom_testing

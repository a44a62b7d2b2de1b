// Find first / find next and the disk transfer area they fill. The record
// DOS writes there is 43 bytes: 21 of search state, then the attribute
// (21), time (22), date (24), size (26) and the NUL-terminated name (30).
#pragma once

#include <cstdint>
#include <string>

namespace pc {

constexpr size_t findRecordSize = 43;

// 1Ah / 2Fh. Before the first 1Ah the area is DOS's own default one.
void setDosTransferArea(void* area, uint16_t segment, uint16_t offset);
void* dosTransferArea(uint16_t& segment, uint16_t& offset);

// 4Eh: the first entry of the folder in `pattern` whose name matches its
// last component and whose attributes the mask admits. Each returns 0 or
// a DOS error code (errorNoMoreFiles at the end).
uint16_t dosFindFirst(const std::string& pattern, uint16_t attributeMask);
// 4Fh: goes on from the record in the transfer area.
uint16_t dosFindNext();

void forgetDosSearches();

}  // namespace pc

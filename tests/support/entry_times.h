// Times as a row of the browser shows them ("DD.MM.YYYY HH:MM"): of a
// file a copy made on the host, and of a record's $FILE_NAME as The Sleuth
// Kit reads it.
#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

// The host file's modification time in the machine's local time, which
// DOS set it in; "" when there is no such file.
std::string hostModified(const std::string& path);
// The modification time of the record's first $FILE_NAME, in UTC as the
// rows show it; "" when istat gives none.
std::string fileNameModified(const std::string& image, unsigned record, uint64_t start);

}  // namespace testing_support

/*
 * Decides whether a conversion can be tested, checking the converting tools first and the reading
 * library second, and words the reason for the skip message.
 */
#include "converted_images.h"

#include "fixtures/image_conversions.h"
#include "pc/image_openers.h"

namespace testing_support {

std::string conversionUnavailable(const std::string& conversion) {
    std::string tools = fixtures::missingTools(conversion);
    if (!tools.empty()) return conversion + ": " + tools + " not installed (scripts/setup-deps installs it)";
    struct Library {
        const char* prefix;
        const char* name;
        std::string (*version)();
    };
    static const Library libraries[] = {{"e01", "libewf", pc::ewfLibraryVersion},
                                        {"vhd", "libvhdi", pc::vhdLibraryVersion},
                                        {"vmdk", "libvmdk", pc::vmdkLibraryVersion},
                                        {"qcow", "libqcow", pc::qcowLibraryVersion}};
    // The format is told by how the conversion's name begins, and an empty version string means
    // the library is not built in. A name with none of these prefixes needs no library.
    for (const Library& l : libraries)
        if (conversion.compare(0, std::string(l.prefix).size(), l.prefix) == 0 && l.version().empty())
            return conversion + ": this build has no " + l.name + " (install " + l.name + "-dev and build again)";
    return "";
}

}  // namespace testing_support

// The volume both search tests walk: files named alike in folders of
// every depth, made in the order the walk meets them, and a deleted one.
// Each test adds the entries it needs where they go, so that each keeps
// the hits and counts it checks.
#pragma once

#include <string>

namespace testing_support {

// The disk's description for fixtures::buildDisk: `inDocs` after
// DOCS\readme.txt, `inMarch` after MARCH\REPORT\Readme.Txt, `inRoot`
// after the root's REPORTS.OLD; each a run of whole lines.
std::string searchDisk(const std::string& name, const std::string& inDocs, const std::string& inMarch,
                       const std::string& inRoot);

}  // namespace testing_support

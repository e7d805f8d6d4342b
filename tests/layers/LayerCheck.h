// The rule that dependencies point one way, as a check of the source tree and the build's
// targets. Every file and every target belongs to a component: the first folder of its path,
// except the two low libraries that live beside the code that introduced them (lqvalues in
// model/, lqcolor in tifflib/). A component may include headers of, and link, only the
// components below it that its rule names; the format libraries (tifflib/, dxflib/) are loaded
// at run time, so the image pack may include only their interface headers and links neither.
// Folders without a rule (tests, tools, bench, fuzz) stand above everything and are not checked.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace lqlayers {

// What the build says about its targets (the file lq_write_target_manifest writes).
struct Manifest {
    std::map<std::string, std::string> folderOf;             // target → folder below the source tree
    std::map<std::string, std::string> targetOfSource;       // source path → target compiling it
    std::multimap<std::string, std::string> links;           // target → linked item as written
};
Manifest ReadManifest(const std::filesystem::path& file);
Manifest ParseManifest(const std::string& text);

enum class Access { Full, InterfaceOnly };

struct Rules {
    // component → the components below it that it may use, and how.
    std::map<std::string, std::map<std::string, Access>> allowed;
    // target → component, where a target does not belong to its folder's component.
    std::map<std::string, std::string> targetComponent;
    // The headers through which a component reached with InterfaceOnly may be used.
    std::set<std::string> interfaceHeaders;
};

// The program's rules (documented in docs/architecture.md).
const Rules& ProgramRules();

// Every include and link that breaks the rules, one line each ("model/LQX.cpp includes
// printing/LQY.h: model may not use printing"). Directories whose name starts with "build"
// or "." are not read.
std::vector<std::string> Violations(const std::filesystem::path& sourceTree, const Manifest& manifest, const Rules& rules);

}  // namespace lqlayers

/*
 * Finds the includes and links that break the layer rules. Components maps each file and each
 * target to a component name: through the manifest's source list, through a source of the same
 * name in the same folder, or else through the path's top folder. judge turns a (from, to, header)
 * triple into a message, which is empty when the use is allowed. Violations walks the source tree
 * for quoted includes, then walks the manifest's links, and returns every message sorted.
 * ProgramRules builds the rule table on its first call and returns that same object on every later
 * call.
 */
#include "tests/layers/LayerCheck.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace lqlayers {

namespace {

// The text before the first slash. A path with no slash comes back whole, because find returns
// npos and substr then takes everything.
std::string topFolder(const std::string& path) { return path.substr(0, path.find('/')); }

std::string lower(std::string s) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool isCode(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".cpp" || ext == ".inc" || ext == ".c";
}

// Holds references to the manifest and the rules, so both must outlive it, as they do inside
// Violations.
class Components {
public:
    Components(const Manifest& m, const Rules& r) : manifest_(m), rules_(r) {
        // A header belongs with the source of the same name in its folder (case aside:
        // tifflib/Color.h goes with color.cpp).
        for (const auto& [source, target] : m.targetOfSource) {
            const fs::path p(source);
            // The key drops the extension and is lowercased, so tifflib/color.cpp and
            // tifflib/Color.h both give "tifflib/color". When two sources share a key, the one
            // that comes later in map order wins.
            stems_[lower((p.parent_path() / p.stem()).string())] = target;
        }
    }

    // An explicit targetComponent entry wins. Otherwise the result is the top folder of the
    // target's folder, and an unknown target gives an empty string.
    std::string ofTarget(const std::string& target) const {
        if (const auto it = rules_.targetComponent.find(target); it != rules_.targetComponent.end()) return it->second;
        const auto folder = manifest_.folderOf.find(target);
        return folder == manifest_.folderOf.end() ? std::string() : topFolder(folder->second);
    }

    // Lookup order is an exact source path, then a source with the same folder and stem, then the
    // path's own top folder. Example: tifflib/Color.h has no source entry but matches color.cpp,
    // so it maps to lqcolor and so to color, not to tifflib.
    std::string ofFile(const std::string& path) const {
        if (const auto it = manifest_.targetOfSource.find(path); it != manifest_.targetOfSource.end()) return ofTarget(it->second);
        const fs::path p(path);
        if (const auto it = stems_.find(lower((p.parent_path() / p.stem()).string())); it != stems_.end()) return ofTarget(it->second);
        return topFolder(path);
    }

private:
    const Manifest& manifest_;
    const Rules& rules_;
    std::map<std::string, std::string> stems_;
};

// The verdict on `from` using `to` through `what` (an included header, or empty for a link).
std::string judge(const Rules& rules, const std::string& from, const std::string& to, const std::string& what) {
    // Use within one component, and use of something with no component, is never reported.
    if (from == to || to.empty()) return {};
    const auto rule = rules.allowed.find(from);
    // A from with no rule, including the empty one from an unknown target, is never reported.
    if (rule == rules.allowed.end()) return {};  // not a checked component
    const auto access = rule->second.find(to);
    if (access == rule->second.end()) return from + " may not use " + to;
    if (access->second == Access::Full) return {};
    // From here the access is InterfaceOnly. An empty what means a link, and that access never
    // allows one.
    if (what.empty()) return from + " may not link " + to + " (it is loaded at run time)";
    if (!rules.interfaceHeaders.count(what)) return from + " may use only the interface headers of " + to;
    return {};
}

}  // namespace

// Each record is a kind word, a target word, and the rest of the line as the value, so a value may
// hold spaces. Records of an unknown kind are read and dropped. A repeated target line overwrites
// folderOf; emplace keeps the first target for a source path; link lines accumulate in the
// multimap.
Manifest ParseManifest(const std::string& text) {
    Manifest m;
    std::istringstream in(text);
    std::string kind, target, value;
    while (in >> kind >> target) {
        // std::ws strips the blanks before the value; without it the value would start with a
        // space.
        std::getline(in >> std::ws, value);
        if (kind == "target") m.folderOf[target] = value;
        else if (kind == "source") m.targetOfSource.emplace(value, target);
        else if (kind == "link") m.links.emplace(target, value);
    }
    return m;
}

Manifest ReadManifest(const fs::path& file) {
    // A file that cannot be opened reads as empty text and yields an empty manifest without
    // throwing; the test that reads it checks for known targets instead.
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return ParseManifest(text.str());
}

const Rules& ProgramRules() {
    // The lambda runs only on the first call, when the static is initialised.
    static const Rules rules = [] {
        Rules r;
        // Builds an access map that grants Full to each named component.
        const auto full = [](std::initializer_list<const char*> names) {
            std::map<std::string, Access> m;
            for (const char* n : names) m[n] = Access::Full;
            return m;
        };
        // The empty entry still makes platform a checked component, so its use of any other
        // component is reported.
        r.allowed["platform"] = {};
        r.allowed["lang"] = full({"platform"});
        r.allowed["color"] = full({"platform"});
        r.allowed["values"] = full({"platform", "lang"});
        r.allowed["tifflib"] = full({"platform", "color"});
        r.allowed["dxflib"] = full({"platform", "color"});
        r.allowed["rastervane"] = full({"platform", "color"});
        // Set after full() so that they add to that map: rastervane may reach the format libraries
        // only through their interface headers and may not link them.
        r.allowed["rastervane"]["tifflib"] = Access::InterfaceOnly;
        r.allowed["rastervane"]["dxflib"] = Access::InterfaceOnly;
        r.allowed["imaging"] = full({"platform", "lang", "values", "rastervane"});
        r.allowed["model"] = full({"platform", "lang", "values", "rastervane", "imaging"});
        // The layout view and printing are siblings: neither uses the other. The view starts a
        // print job through an interface of its own that the shell fills with printing.
        r.allowed["printing"] = full({"platform", "lang", "values", "rastervane", "imaging", "model"});
        r.allowed["view"] = full({"platform", "lang", "values", "rastervane", "imaging", "model"});
        r.allowed["capture"] = full({"platform", "lang", "values", "rastervane", "imaging", "model"});
        r.allowed["shell"] =
            full({"platform", "lang", "values", "rastervane", "imaging", "model", "printing", "view", "capture"});
        // These two targets live in model/ and tifflib/ but are judged as components of their own.
        r.targetComponent = {{"lqvalues", "values"}, {"lqcolor", "color"}};
        r.interfaceHeaders = {"tifflib/Vellum32.h", "dxflib/Quadrant32.h"};
        return r;
    }();
    return rules;
}

std::vector<std::string> Violations(const fs::path& sourceTree, const Manifest& manifest, const Rules& rules) {
    const Components components(manifest, rules);
    std::vector<std::string> found;
    // Matches only quoted includes whose path has a slash, so angle-bracket includes and bare file
    // names are never checked. Blanks before and around # are accepted.
    static const std::regex include(R"(^\s*#\s*include\s*"([^"]+/[^"]+)\")");

    for (auto it = fs::recursive_directory_iterator(sourceTree); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory()) {
            // disable_recursion_pending keeps the iterator from entering build output and hidden
            // folders; the folder entry itself is simply passed over.
            if (name.starts_with("build") || name.starts_with(".")) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || !isCode(it->path())) continue;
        // The generic form uses forward slashes, matching the manifest's paths and what topFolder
        // splits on.
        const std::string file = fs::relative(it->path(), sourceTree).generic_string();
        const std::string from = components.ofFile(file);
        // Files of components without a rule, such as tests, are not even opened.
        if (!rules.allowed.count(from)) continue;
        std::ifstream in(it->path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::string header = m[1];
            // An include that names no file in the tree is left alone, so a quoted system header
            // with a folder is never judged.
            if (!fs::exists(sourceTree / header)) continue;  // a system header with a folder
            const std::string verdict = judge(rules, from, components.ofFile(header), header);
            if (!verdict.empty()) found.push_back(file + ":" + std::to_string(number) + " includes " + header + ": " + verdict);
        }
    }

    static const std::regex word(R"([A-Za-z0-9_]+)");
    for (const auto& [target, item] : manifest.links) {
        // An unknown linking target yields an empty from, which has no rule, so nothing is
        // reported for it.
        const std::string from = components.ofTarget(target);
        // Each word of the item is tried as a target, so wrapped items still count. Example:
        // $<LINK_LIBRARY:WHOLE_ARCHIVE,lqcolor> yields LINK_LIBRARY, WHOLE_ARCHIVE and lqcolor,
        // and only lqcolor is a target.
        for (auto w = std::sregex_iterator(item.begin(), item.end(), word); w != std::sregex_iterator(); ++w) {
            const std::string linked = w->str();
            if (!manifest.folderOf.count(linked)) continue;  // a system or Qt library
            const std::string verdict = judge(rules, from, components.ofTarget(linked), {});
            if (!verdict.empty()) found.push_back("target " + target + " links " + linked + ": " + verdict);
        }
    }
    // Sorting makes the result independent of walk order and map order, so tests can compare it as
    // text.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace lqlayers

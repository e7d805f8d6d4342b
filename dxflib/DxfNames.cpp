#include "dxflib/DxfNames.h"

namespace lqdxf {

// Maps each name of a drawing to an int id, so that readers compare ints instead of strings. The
// constructor enters the fixed keyword ids, and intern returns the id a name already has or gives
// it the next free one.
NameTable::NameTable() {
    static const std::pair<const char*, int> kKeywords[] = {
        {"SECTION", kSection}, {"ENDSEC", kEndSec},     {"HEADER", kHeader},     {"TABLES", kTables},
        {"BLOCKS", kBlocks},   {"ENTITIES", kEntities}, {"$ANGDIR", kAngDir},    {"TABLE", kTable},
        {"ENDTAB", kEndTab},   {"APPID", kAppId},       {"LTYPE", kLType},       {"BYBLOCK", kByBlock},
        {"LAYER", kLayer},     {"STYLE", kStyle},       {"UCS", kUcs},           {"VIEW", kView},
        {"VPORT", kVPort},     {"BLOCK", kBlock},       {"ENDBLK", kEndBlk},     {"LINE", kLine},
        {"POINT", kPoint},     {"CIRCLE", kCircle},     {"ARC", kArc},           {"TRACE", kTrace},
        {"3DFACE", k3DFace},   {"SOLID", kSolid},       {"POLYLINE", kPolyline}, {"VERTEX", kVertex},
        {"SEQEND", kSeqEnd},   {"INSERT", kInsert},     {"TEXT", kText},         {"EOF", kEof},
        {"$ACADVER", kAcadVer}, {"BYLAYER", kByLayer},
        {"LWPOLYLINE", kLwPolyline}, {"ELLIPSE", kEllipse}, {"SPLINE", kSpline}, {"HATCH", kHatch}};
    // Enters each keyword with its fixed id before any name is interned.
    for (const auto& [name, id] : kKeywords) ids_.emplace(name, id);
}

int NameTable::intern(std::string_view name) {
    // The map's hash and equality are transparent, so a string_view is looked up without building
    // a std::string. A string is only made when a new name is entered.
    auto it = ids_.find(name);
    if (it != ids_.end()) return it->second;
    // For example, the first name that is not a keyword gets kFirstUserName (64) and the next one
    // gets 65, so ids are handed out in the order names first appear.
    return ids_.emplace(std::string(name), next_++).first->second;
}

}  // namespace lqdxf

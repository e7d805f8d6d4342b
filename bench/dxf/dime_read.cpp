// Reads a DXF drawing with Debian's libdime (a compiled C++ DXF reader) N times: the whole
// model into memory, then its entities walked once and counted by kind.
//   dime-read-bench FILE.dxf RUNS
#include <dime/Input.h>
#include <dime/Model.h>
#include <dime/State.h>
#include <dime/entities/Entity.h>

#include "bench/dxf/ReadTiming.h"

namespace {

bool count(const dimeState* const, dimeEntity* entity, void* counts) {
    ++(*static_cast<EntityCounts*>(counts))[entity->getEntityName()];
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    return timeReads(argc, argv, [](const char* path, EntityCounts& counts) {
        dimeInput in;
        dimeModel model;
        if (!in.setFile(path) || !model.read(&in)) return false;
        // The model space only: blocks are not walked and inserts not expanded.
        return model.traverseEntities(count, &counts, false, false, false);
    });
}

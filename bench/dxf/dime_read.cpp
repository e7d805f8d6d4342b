// Reads a DXF drawing with Debian's libdime (a compiled C++ DXF reader) N times: the whole
// model into memory, then its entities walked once. Prints the best processor seconds of one
// read and walk, then the model's entities counted by kind, one "KIND count" per line.
//   dime-read-bench FILE.dxf RUNS
#include <dime/Input.h>
#include <dime/Model.h>
#include <dime/State.h>
#include <dime/entities/Entity.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>

namespace {

double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

bool count(const dimeState* const, dimeEntity* entity, void* counts) {
    ++(*static_cast<std::map<std::string, long>*>(counts))[entity->getEntityName()];
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    double best = 1e30;
    std::map<std::string, long> counts;
    for (int run = 0; run < std::max(1, std::atoi(argv[2])); ++run) {
        const double start = processorSeconds();
        dimeInput in;
        dimeModel model;
        if (!in.setFile(argv[1]) || !model.read(&in)) {
            std::fprintf(stderr, "libdime cannot read %s\n", argv[1]);
            return 1;
        }
        counts.clear();
        // The model space only: blocks are not walked and inserts not expanded.
        model.traverseEntities(count, &counts, false, false, false);
        best = std::min(best, processorSeconds() - start);
    }
    std::printf("%.4f\n", best);
    for (const auto& [kind, n] : counts) std::printf("%s %ld\n", kind.c_str(), n);
    return 0;
}

// The timing loop of the DXF reader programs: RUNS reads of the file, then the best processor
// seconds of one read and the model's entities counted by kind, one "KIND count" per line.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>

using EntityCounts = std::map<std::string, long>;

// `read(path, counts)` reads the drawing once and counts its entities; false when it cannot.
template <class Read>
int timeReads(int argc, char** argv, Read read) {
    if (argc != 3) return 2;
    const auto processorSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    double best = 1e30;
    EntityCounts counts;
    for (int run = 0; run < std::max(1, std::atoi(argv[2])); ++run) {
        counts.clear();
        const double start = processorSeconds();
        if (!read(argv[1], counts)) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
        best = std::min(best, processorSeconds() - start);
    }
    std::printf("%.4f\n", best);
    for (const auto& [kind, n] : counts) std::printf("%s %ld\n", kind.c_str(), n);
    return 0;
}

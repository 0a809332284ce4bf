#pragma once
// Where the benchmarks keep the data sets they generate: a folder in the build tree,
// made on first use and kept for later runs (a data set takes seconds to generate).
#include <sys/stat.h>

#include <string>

inline std::string benchDataFolder(const std::string& name) {
    const std::string root = LUMORA_BENCH_DATA_DIR;
    mkdir(root.c_str(), 0755);
    return root + "/" + name;
}

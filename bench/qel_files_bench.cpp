// Cost of a recursive listing: Qel::Io::ListFiles of every "*.log" file in a tree of 10,000 files
// (100 folders of 100 files, every other one a ".log"), next to std::filesystem's recursive iterator
// with fnmatch on each file's path. Both produce the matching paths as text. The tree is laid out
// once in a platform root of its own under the temporary folder and removed at the end.

#include "qel/Io.h"

#include "mac/PlatformRoot.h"

#include <benchmark/benchmark.h>
#include <fnmatch.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr std::size_t kExpectedMatches = kFolders * kFilesPerFolder / 2;

class Tree {
public:
    Tree() : root_(fs::temp_directory_path() / ("rs-bench-files-" + std::to_string(::getpid()))) {
        fs::remove_all(root_);
        for (int f = 0; f < kFolders; ++f) {
            const fs::path folder =
                root_ / "tree" / ("group" + std::to_string(f / 10)) / ("folder" + std::to_string(f));
            fs::create_directories(folder);
            for (int i = 0; i < kFilesPerFolder; ++i)
                std::ofstream(folder / ("file" + std::to_string(i) + (i % 2 ? ".txt" : ".log")));
        }
        mac::PlatformRoot::setPath(root_);
    }
    ~Tree() {
        mac::PlatformRoot::setPath({});
        fs::remove_all(root_);
    }
    fs::path host() const { return root_ / "tree"; }

private:
    fs::path root_;
};

Tree& TheTree() {
    static Tree tree;
    return tree;
}

void BM_QelListFilesRecursive(benchmark::State& state) {
    TheTree();
    const Qel::String folder = Qel::String::FromAscii("/tree");
    const Qel::String pattern = Qel::String::FromAscii("*.log");
    for (auto _ : state) {
        std::vector<Qel::String> files = Qel::Io::ListFiles(folder, pattern, true);
        if (files.size() != kExpectedMatches)
            state.SkipWithError("the listing missed files");
        benchmark::DoNotOptimize(files.data());
    }
}
BENCHMARK(BM_QelListFilesRecursive)->Unit(benchmark::kMillisecond);

void BM_StdRecursiveIteratorWithFnmatch(benchmark::State& state) {
    const fs::path folder = TheTree().host();
    // Without FNM_PATHNAME "*" spans "/", so one pattern on the whole path finds the files at any depth.
    const std::string pattern = folder.string() + "/*.log";
    for (auto _ : state) {
        std::vector<std::string> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file())
                continue;
            std::string path = entry.path().string();
            if (::fnmatch(pattern.c_str(), path.c_str(), 0) == 0)
                files.push_back(std::move(path));
        }
        if (files.size() != kExpectedMatches)
            state.SkipWithError("the listing missed files");
        benchmark::DoNotOptimize(files.data());
    }
}
BENCHMARK(BM_StdRecursiveIteratorWithFnmatch)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

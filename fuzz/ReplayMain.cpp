// A fuzz target's main() where libFuzzer is not built in (the normal build): runs the target
// over the files and folders given, and over inputs drawn from a seeded generator, so every
// build compiles the targets and every test run exercises them.
//
//   fuzz_target [--random N] [--seed S] [FILE|FOLDER...]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

namespace {

void runFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long random = 0;
    unsigned long seed = 1;
    std::size_t files = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--random" || arg == "--seed") && i + 1 < argc) {
            (arg == "--random" ? random : seed) = std::strtoul(argv[++i], nullptr, 10);
        } else if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg)) {
                if (!entry.is_regular_file()) continue;
                runFile(entry.path());
                ++files;
            }
        } else {
            runFile(arg);
            ++files;
        }
    }
    std::mt19937 generator(static_cast<std::mt19937::result_type>(seed));
    std::vector<uint8_t> input;
    for (unsigned long n = 0; n < random; ++n) {
        input.resize(generator() % 2048);
        for (auto& b : input) b = static_cast<uint8_t>(generator());
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%zu files and %lu generated inputs ran\n", files, random);
    return 0;
}

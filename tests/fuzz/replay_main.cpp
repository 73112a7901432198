// Runs a fuzz target once on each given file, and on every file of each
// given folder, without libFuzzer: the seed corpus and every input that
// ever made a target fail, as a test of the ordinary (and the sanitizer)
// build.  A failing input ends the run as it ends the fuzzer (the target
// aborts); the name of the input is printed first.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Optional, as for libFuzzer: a target without set-up leaves it out.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// The files of a folder, sorted, or the path itself when it is a file.
static std::vector<std::string> inputs_at(const std::string &path)
{
    std::vector<std::string> files;
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return files;
    if (!S_ISDIR(status.st_mode)) {
        files.push_back(path);
        return files;
    }
    if (DIR *dir = opendir(path.c_str())) {
        while (dirent *entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name == "." || name == ".." || name == "README.md") continue;
            files.push_back(path + "/" + name);
        }
        closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
}

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    int count = 0;
    for (int i = 1; i < argc; i++) {
        for (const std::string &file : inputs_at(argv[i])) {
            std::ifstream in(file, std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            std::string data = bytes.str();
            std::fprintf(stderr, "input %s\n", file.c_str());
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(data.data()), data.size());
            count++;
        }
    }
    std::fprintf(stderr, "%d inputs ran without a finding\n", count);
    return count > 0 ? 0 : 1;
}

/*
 * Runs a program's entry function inside the fuzzer's process and measures what it prints instead
 * of showing it. Input files go into a scratch directory that is made on first use and becomes the
 * working directory. A run points stdout and stderr at one counting stream, and its total is then
 * held against a limit worked out from the input's size. Stream and total are shared by the whole
 * process, so runs must not overlap.
 */
#include "fuzz_support.h"

#include "output_bound.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

uint64_t counted_bytes = 0;

ssize_t count_write(void*, const char*, size_t size)
{
    counted_bytes += size;
    // Claims the whole block as written; a smaller count would put the stream into its error
    // state.
    return static_cast<ssize_t>(size);
}

// A write-only stream that only counts; reads, seeks and close do nothing.
std::FILE* open_counting_sink()
{
    cookie_io_functions_t functions{nullptr, count_write, nullptr, nullptr};
    std::FILE* sink = fopencookie(nullptr, "w", functions);
    if (sink == nullptr)
        std::abort();
    return sink;
}

}  // namespace

const std::string& fuzz_scratch_dir()
{
    static const std::string path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "ztools-fuzz-XXXXXX").string();
        // mkdtemp replaces the X's in pattern itself, so chdir and the returned path see the
        // finished name.
        if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0)
            std::abort();
        return pattern;
    }();
    return path;
}

std::string write_fuzz_input(const std::string& name, const uint8_t* data, std::size_t size)
{
    const std::string path = fuzz_scratch_dir() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // fclose is part of the test because buffered bytes may fail to reach the file only then.
    if (file == nullptr || (size != 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0)
        std::abort();
    return path;
}

FuzzRun run_silenced(int (*entry)(int, char**), const char* program, const std::vector<std::string>& args)
{
    fuzz_scratch_dir();
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    // argv ends in a null pointer, as main's does. Its entries point into words, which must not
    // change until entry returns.
    argv.push_back(nullptr);

    // The stdio streams are swapped rather than the file descriptors, so the sanitizers'
    // and the fuzzer's own reports still reach the terminal.
    static std::FILE* const sink = open_counting_sink();
    std::FILE* const saved_out = stdout;
    std::FILE* const saved_err = stderr;
    std::fflush(stdout);
    std::fflush(stderr);
    counted_bytes = 0;
    stdout = sink;
    stderr = sink;
    FuzzRun run;
    run.status = entry(static_cast<int>(words.size()), argv.data());
    // The sink is buffered: without this flush the last bytes would be missing here and counted in
    // the next run.
    std::fflush(sink);
    stdout = saved_out;
    stderr = saved_err;
    run.output_bytes = counted_bytes;
    return run;
}

FuzzRun run_with_options(const FuzzProgram& program, const char* options, const std::vector<std::string>& args)
{
    // Split on the first call only, so options has to stay the same for the life of the process.
    static const std::vector<std::string> fixed = split_options(options);
    std::vector<std::string> words = fixed;
    words.insert(words.end(), args.begin(), args.end());
    return run_silenced(program.entry, program.name, words);
}

void require_bounded_output(const FuzzRun& run, std::size_t input_size, uint64_t allowance)
{
    const uint64_t limit = output_bound(input_size) + allowance;
    if (run.output_bytes > limit) {
        std::fprintf(stderr, "output of %llu bytes for an input of %zu bytes (limit %llu)\n",
                     static_cast<unsigned long long>(run.output_bytes), input_size,
                     static_cast<unsigned long long>(limit));
        std::abort();
    }
}

std::vector<std::string> split_options(const char* options)
{
    std::vector<std::string> words;
    std::istringstream in(options);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

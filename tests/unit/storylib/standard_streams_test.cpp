// zdisasm and zreport at the edges of their streams: standard output that cannot be
// written or that is closed early, a story or symbol file that is a pipe, a FIFO, a
// device or a directory, and the two questions --help and --version.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "program_runner.h"

namespace {

const std::string sample = std::string(ZTOOLS_SOURCE_DIR) + "/samples/lantern.z5";

// Runs a shell command line with the tool's path as $0 and args as $1...
RunResult run_shell(const std::string& tool, const std::string& script, const std::vector<std::string>& args,
                    const std::string& working_directory = "")
{
    std::vector<std::string> words{"-c", script, tool_path(tool)};
    words.insert(words.end(), args.begin(), args.end());
    return run_program("/bin/sh", words, "", working_directory, 60);
}

std::string fatal_write_message(int error)
{
    return std::string("\nFatal: cannot write standard output: ") + std::strerror(error) + "\n";
}

struct ToolRun {
    const char* tool;
    std::vector<std::string> args;
};

// Each tool with its main kinds of output: a listing or report, unwrapped, the usage text
// and the version line.
const std::vector<ToolRun> output_runs = {
    {"zdisasm", {sample}},        {"zdisasm", {"-w", "0", sample}}, {"zdisasm", {"--help"}},
    {"zdisasm", {"--version"}},   {"zreport", {"-f", sample}},      {"zreport", {"-w", "0", "-d", sample}},
    {"zreport", {"--help"}},      {"zreport", {"--version"}},
};

}  // namespace

TEST(StandardStreams, AFullDiskIsAFatalError)
{
    for (const ToolRun& r : output_runs) {
        RunResult run = run_shell(r.tool, "exec \"$0\" \"$@\" > /dev/full", r.args);
        EXPECT_EQ(run.status, 1) << r.tool << " " << r.args[0];
        EXPECT_EQ(run.err, fatal_write_message(ENOSPC)) << r.tool << " " << r.args[0];
    }
}

TEST(StandardStreams, AReaderThatStopsEndsTheRunQuietly)
{
    ScratchDir dir;
    // With SIGPIPE as usual the program dies of it; with the signal ignored it sees EPIPE
    // and ends with status 1, without a message either way. Both listings are well beyond
    // what a pipe holds.
    for (const char* tool : {"zdisasm", "zreport"}) {
        const std::vector<std::string> args = std::string(tool) == "zdisasm"
                                                  ? std::vector<std::string>{"-d", sample}
                                                  : std::vector<std::string>{"-f", sample, sample, sample, sample};
        RunResult usual = run_shell(tool, "\"$0\" \"$@\" 2>err | head -c 10; cat err", args, dir.path);
        EXPECT_EQ(usual.out, std::string(tool) == "zdisasm" ? "Resident d" : "\nStory fil") << tool;
        RunResult ignored = run_shell(tool, "trap '' PIPE; \"$0\" \"$@\" 2>err | head -c 10 >/dev/null; cat err", args, dir.path);
        EXPECT_EQ(ignored.out, "") << tool;
        RunResult status = run_shell(tool, "trap '' PIPE; ( \"$0\" \"$@\"; echo $? >status ) | head -c 10 >/dev/null; cat status", args, dir.path);
        EXPECT_EQ(status.out, "1\n") << tool;
    }
}

TEST(StandardStreams, HelpAndVersionAloneAnswerOnStandardOutput)
{
    for (const char* tool : {"zdisasm", "zreport"}) {
        RunResult version = run_program(tool_path(tool), {"--version"});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, std::string(tool) + " (zstorytools) " ZTOOLS_VERSION "\n");
        EXPECT_EQ(version.err, "");

        // The usage text is the one a wrong command line prints on standard error.
        RunResult usage = run_program(tool_path(tool), {});
        RunResult help = run_program(tool_path(tool), {"--help"});
        EXPECT_EQ(usage.status, 1);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out, usage.err);
        EXPECT_EQ(help.out.rfind("usage: " + tool_path(tool) + " [options...] story-file [story-file...]\n", 0), 0u);
        EXPECT_EQ(help.err, "");

        // Anywhere else they are the options they always were: - then letters.
        RunResult with_story = run_program(tool_path(tool), {"--help", sample});
        EXPECT_EQ(with_story.status, 1);
        EXPECT_EQ(with_story.out, "");
        EXPECT_EQ(with_story.err.rfind(tool_path(tool) + ": illegal option -- -\n", 0), 0u) << with_story.err;
        RunResult twice = run_program(tool_path(tool), {"--version", "--version"});
        EXPECT_EQ(twice.status, 1);
        EXPECT_EQ(twice.out, "");
    }
}

TEST(StandardStreams, AStoryThroughAPipeOrFifoReadsAsTheFile)
{
    ScratchDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    const std::vector<ToolRun> runs = {
        {"zdisasm", {}},         {"zdisasm", {"-d"}},     {"zreport", {"-f"}}, {"zreport", {"-d"}},
        {"zreport", {"-a"}},     {"zreport", {"-m"}},     {"zreport", {"-o"}}, {"zreport", {"-t"}},
    };
    for (const ToolRun& r : runs) {
        std::vector<std::string> from_file = r.args;
        from_file.push_back(sample);
        RunResult expected = run_program(tool_path(r.tool), from_file);
        ASSERT_EQ(expected.status, 0);
        auto named = [&](const std::string& name) {
            std::string out = expected.out;
            const std::string heading = "Story file is " + sample + "\n";
            if (size_t at = out.find(heading); at != std::string::npos)
                out.replace(at, heading.size(), "Story file is " + name + "\n");
            return out;
        };
        std::vector<std::string> args{sample};
        args.insert(args.end(), r.args.begin(), r.args.end());
        RunResult piped = run_shell(r.tool, "s=$1; shift; cat \"$s\" | \"$0\" \"$@\" /dev/stdin", args);
        EXPECT_EQ(piped.status, 0) << r.tool << piped.err;
        EXPECT_EQ(piped.err, "");
        EXPECT_TRUE(piped.out == named("/dev/stdin")) << r.tool << " " << (r.args.empty() ? "" : r.args[0]);
        RunResult fifo = run_shell(r.tool, "s=$1; shift; cat \"$s\" > fifo & \"$0\" \"$@\" fifo; wait", args, dir.path);
        EXPECT_EQ(fifo.status, 0) << r.tool << fifo.err;
        EXPECT_TRUE(fifo.out == named("fifo")) << r.tool << " " << (r.args.empty() ? "" : r.args[0]);
    }
}

TEST(StandardStreams, StreamsTooLongAndDirectoriesAreRefused)
{
    ScratchDir dir;
    struct Case {
        const char* tool;
        std::string script;
        std::vector<std::string> args;
        std::string err;
    };
    const std::string too_long = "\nFatal: game file longer than 512 KB\n";
    const Case cases[] = {
        {"zdisasm", "head -c 600000 /dev/zero | \"$0\" /dev/stdin", {}, too_long},
        {"zreport", "head -c 600000 /dev/zero | \"$0\" /dev/stdin", {}, too_long},
        {"zdisasm", "exec \"$0\" /dev/zero", {}, too_long},
        {"zdisasm", "exec \"$0\" \"$1\"", {dir.path}, "\nFatal: game file is a directory\n"},
        {"zreport", "exec \"$0\" -f \"$1\"", {dir.path}, "\nFatal: game file is a directory\n"},
        {"zdisasm", "exec \"$0\" -u /dev/zero \"$1\"", {sample}, "\nFatal: symbol file longer than 4 MB\n"},
        {"zreport", "exec \"$0\" -u /dev/zero \"$1\"", {sample}, "\nFatal: symbol file longer than 4 MB\n"},
        {"zreport", "exec \"$0\" -u \"$2\" \"$1\"", {sample, dir.path}, "\nFatal: symbol file is a directory\n"},
    };
    for (const Case& c : cases) {
        RunResult run = run_shell(c.tool, c.script, c.args);
        EXPECT_EQ(run.status, 1) << c.tool << " " << c.script;
        EXPECT_EQ(run.err, c.err) << c.tool << " " << c.script;
        // Nothing of a report: at most zreport's heading naming the story.
        EXPECT_TRUE(run.out.empty() || run.out.rfind("\nStory file is ", 0) == 0) << run.out;
        EXPECT_LT(run.out.size(), 200u);
    }
    // A symbol file longer than 4 MB as a plain file too.
    write_file(dir.file("long.sym"), std::string(4 * 1024 * 1024 + 1, '\n'));
    RunResult run = run_program(tool_path("zreport"), {"-u", dir.file("long.sym"), sample});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "\nFatal: symbol file longer than 4 MB\n");
}

TEST(StandardStreams, ASymbolFileThroughAPipeGivesItsNames)
{
    ScratchDir dir;
    std::string names;
    for (int global = 0; global < 40; ++global)
        names += "global " + std::to_string(global) + " piped" + std::to_string(global) + "\n";
    write_file(dir.file("names.sym"), names);
    RunResult from_file = run_program(tool_path("zdisasm"), {"-u", dir.file("names.sym"), sample});
    ASSERT_EQ(from_file.status, 0);
    ASSERT_NE(from_file.out.find("piped"), std::string::npos);
    RunResult piped = run_shell("zdisasm", "cat \"$1\" | \"$0\" -u /dev/stdin \"$2\"", {dir.file("names.sym"), sample});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(piped.out == from_file.out);
}

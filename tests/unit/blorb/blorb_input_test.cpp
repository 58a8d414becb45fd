// zreport, zdisasm and check on Blorb files: a wrapped story gives exactly the outputs of
// the raw story (bar the "Story file is" line), check extracts it byte for byte, and a
// damaged Blorb ends each tool with one clear message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "blorb_writer.h"
#include "disk_image_builder.h"
#include "inform_compiler.h"
#include "program_runner.h"
#include "real_files.h"
#include "story_builder.h"

namespace {

const std::string sample_path = std::string(ZTOOLS_SOURCE_DIR) + "/samples/lantern.z5";

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

uint32_t header_length(const std::vector<uint8_t>& story)
{
    const uint32_t field = static_cast<uint32_t>(story[0x1A] << 8 | story[0x1B]);
    const uint8_t version = story[0];
    return field * (version <= 3 ? 2 : version <= 5 ? 4 : 8);
}

RunResult tool(const std::string& name, const std::vector<std::string>& args)
{
    return run_program(tool_path(name), args);
}

// Every output the issue names, on the raw story and on its Blorb: equal once the Blorb's
// name is replaced by the story's in zreport's "Story file is" line.
void expect_same_outputs(const std::string& raw, const std::string& blorb, bool all_succeed = true)
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
        {"zreport", {"-f"}}, {"zdisasm", {}}, {"zdisasm", {"-d", "-a"}}, {"check", {}}};
    for (const auto& [name, options] : runs) {
        std::vector<std::string> raw_args = options;
        raw_args.push_back(raw);
        std::vector<std::string> blorb_args = options;
        blorb_args.push_back(blorb);
        const RunResult from_raw = tool(name, raw_args);
        const RunResult from_blorb = tool(name, blorb_args);
        SCOPED_TRACE(name + (options.empty() ? "" : " " + options[0]));
        if (all_succeed) {
            EXPECT_EQ(from_raw.status, 0) << from_raw.err;
        }
        EXPECT_EQ(from_blorb.status, from_raw.status);
        EXPECT_EQ(from_blorb.err, from_raw.err);
        EXPECT_TRUE(replaced(from_blorb.out, "\nStory file is " + blorb + "\n", "\nStory file is " + raw + "\n")
                    == from_raw.out);
    }
}

// check game.zblorb story writes the raw story, cut to its header's length.
void expect_extraction(const std::string& raw, const std::string& blorb, const std::string& copy)
{
    const RunResult run = tool("check", {blorb, copy});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Checksum OK\n");
    std::vector<uint8_t> story = read_bytes(raw);
    if (story.size() > header_length(story))
        story.erase(story.begin() + header_length(story), story.end());
    EXPECT_TRUE(read_bytes(copy) == story);
}

TEST(BlorbInput, TheWrappedSampleGivesTheRawStorysOutputs)
{
    const ScratchDir dir;
    const std::string blorb = dir.file("lantern.zblorb");
    write_bytes(blorb, wrap_story(read_bytes(sample_path), "ZCODE-1-261222-C92E").bytes);
    expect_same_outputs(sample_path, blorb);
    expect_extraction(sample_path, blorb, dir.file("lantern.z5"));
}

TEST(BlorbInput, WrappedInformGamesGiveTheRawStorysOutputs)
{
    SKIP_WITHOUT_INFORM6();
    const struct {
        const char* source;
        const char* version;
    } games[] = {{"bare_v3.inf", "-v3"}, {"library_v5.inf", "-v5"}, {"bare_v6.inf", "-v6"},
                 {"library_v8.inf", "-v8"}, {"identity_v5.inf", "-v5"}};
    for (const auto& game : games) {
        SCOPED_TRACE(game.source);
        const ScratchDir dir;
        const InformBuild build = compile_inform(game.source, dir.path, {game.version});
        ASSERT_TRUE(build.ok) << build.messages;
        const std::string blorb = dir.file("game.zblorb");
        write_bytes(blorb, wrap_story(read_bytes(build.story_path), "none").bytes);
        expect_same_outputs(build.story_path, blorb);
        expect_extraction(build.story_path, blorb, dir.file("extracted"));
    }
}

// A debug file belongs to the story inside a Blorb, not to the Blorb's own bytes: with -k the
// wrapped game gives the raw game's outputs, names included, another game's debug file is
// refused before anything is printed, and -b beside -k shows the identity as without it.
TEST(BlorbInput, ADebugFileNamesTheStoryInsideABlorb)
{
    SKIP_WITHOUT_INFORM6();
    const ScratchDir dir;
    const std::string game_dir = dir.file("game");
    const std::string other_dir = dir.file("other");
    std::filesystem::create_directories(game_dir);
    std::filesystem::create_directories(other_dir);
    const InformBuild game = compile_inform("library_v5.inf", game_dir, {"-v5"});
    const InformBuild other = compile_inform("bare_v3.inf", other_dir, {"-v3"});
    ASSERT_TRUE(game.ok) << game.messages;
    ASSERT_TRUE(other.ok) << other.messages;
    const std::string blorb = dir.file("game.zblorb");
    write_bytes(blorb, wrap_story(read_bytes(game.story_path), "none").bytes);
    const auto same_as_raw = [&](const std::string& name, std::vector<std::string> options,
                                 const std::string& debug_path) {
        options.insert(options.begin(), {"-k", debug_path});
        std::vector<std::string> raw_args = options;
        raw_args.push_back(game.story_path);
        std::vector<std::string> blorb_args = options;
        blorb_args.push_back(blorb);
        const RunResult from_raw = tool(name, raw_args);
        const RunResult from_blorb = tool(name, blorb_args);
        EXPECT_EQ(from_blorb.status, from_raw.status);
        EXPECT_EQ(from_blorb.err, from_raw.err);
        EXPECT_EQ(replaced(from_blorb.out, "\nStory file is " + blorb + "\n",
                           "\nStory file is " + game.story_path + "\n"),
                  from_raw.out);
        return from_raw;
    };
    {
        SCOPED_TRACE("zreport -k -f");
        const RunResult run = same_as_raw("zreport", {"-f", "-w", "0"}, game.debug_path);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("Routine IsGadget"), std::string::npos);
    }
    {
        SCOPED_TRACE("zdisasm -n -k");
        const RunResult run = same_as_raw("zdisasm", {"-n"}, game.debug_path);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(" <IsGadget>"), std::string::npos);
        EXPECT_NE(run.out.find("library_v5.inf:"), std::string::npos);
    }
    for (const char* name : {"zreport", "zdisasm"}) {
        SCOPED_TRACE(std::string(name) + " -k with another game's debug file");
        const RunResult run = same_as_raw(name, {}, other.debug_path);
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "\nFatal: debug file does not belong to this story\n");
    }
    const RunResult identity = tool("zreport", {"-b", blorb});
    const RunResult identity_k = tool("zreport", {"-b", "-k", game.debug_path, blorb});
    EXPECT_EQ(identity.status, 0) << identity.err;
    EXPECT_EQ(identity_k.status, 0) << identity_k.err;
    EXPECT_NE(identity.out.find("Exec"), std::string::npos);
    EXPECT_EQ(identity_k.out, identity.out);
    const RunResult refused = tool("zreport", {"-b", "-k", other.debug_path, blorb});
    EXPECT_NE(refused.status, 0);
    EXPECT_EQ(refused.out, "");
}

// A header without a length: the story is as long as its chunk, as a raw story is as long
// as its file.
TEST(BlorbInput, AStoryWithoutALengthIsAsLongAsItsChunk)
{
    const ScratchDir dir;
    StoryBuilder story = sample_story(5);
    story.set_word(header::file_length, 0);
    const std::string raw = story.write(dir.file("unsized.z5"));
    const std::string blorb = dir.file("unsized.zblorb");
    write_bytes(blorb, wrap_story(story.bytes, "").bytes);
    // check asks for the length, and without an answer reads to the end of the file or chunk.
    expect_same_outputs(raw, blorb, false);
    const std::string size = std::to_string(story.bytes.size()) + "\n";
    const RunResult from_raw = run_program(tool_path("check"), {raw}, size);
    const RunResult from_blorb = run_program(tool_path("check"), {blorb}, size);
    EXPECT_EQ(from_raw.out, "Story has no file size in the header\nEnter file size:\nChecksum OK\n");
    EXPECT_EQ(from_blorb.out, from_raw.out);
    EXPECT_EQ(from_blorb.status, 0);
}

// A story chunk shorter than its header says ends as the extracted story would: with a read
// error, never with bytes from the chunks after it.
TEST(BlorbInput, AStoryChunkCutShortReadsAsACutStory)
{
    const ScratchDir dir;
    std::vector<uint8_t> story = read_bytes(sample_path);
    story.erase(story.begin() + 0x9000, story.end());
    const std::string raw = dir.file("cut.z5");
    write_bytes(raw, story);
    const std::string blorb = dir.file("cut.zblorb");
    write_bytes(blorb, wrap_story(story, "").bytes);
    for (const std::string name : {"zreport", "zdisasm", "check"}) {
        const std::vector<std::string> options = name == "zreport" ? std::vector<std::string>{"-f"}
                                                                   : std::vector<std::string>{};
        std::vector<std::string> raw_args = options, blorb_args = options;
        raw_args.push_back(raw);
        blorb_args.push_back(blorb);
        const RunResult from_raw = tool(name, raw_args);
        const RunResult from_blorb = tool(name, blorb_args);
        SCOPED_TRACE(name);
        // zreport's reports do not all reach the missing pages; the listing and the
        // checksum do.
        if (name != "zreport") {
            EXPECT_EQ(from_raw.status, 1);
        }
        EXPECT_EQ(from_blorb.status, from_raw.status);
        EXPECT_EQ(from_blorb.err, from_raw.err);
        EXPECT_TRUE(replaced(from_blorb.out, blorb, raw) == from_raw.out);
    }
}

TEST(BlorbInput, DamagedBlorbsEndEveryToolWithOneMessage)
{
    const std::vector<uint8_t> story = read_bytes(sample_path);
    struct Case {
        const char* name;
        BlorbFile file;
        std::string problem;
    };
    std::vector<Case> cases;
    {
        BlorbFile f = wrap_story(story, "");
        const std::size_t full = f.bytes.size();
        f.bytes.erase(f.bytes.begin() + static_cast<long>(full / 2), f.bytes.end());
        cases.push_back({"truncated", f,
                         "Blorb file damaged: the FORM says " + std::to_string(full - 8)
                             + " bytes, but the file ends after " + std::to_string(full / 2 - 8)});
    }
    {
        BlorbFile f = wrap_story(story, "");
        const uint32_t at = f.part_offsets[0];  // the story chunk, 0x30 with an index of three
        f.bytes[at + 4] = 0x7F;
        char offset[16];
        std::snprintf(offset, sizeof offset, "0x%x", at);
        char end[16];
        std::snprintf(end, sizeof end, "0x%zx", f.bytes.size());
        const uint32_t length = static_cast<uint32_t>(0x7F) << 24 | static_cast<uint32_t>(story.size());
        cases.push_back({"a length past the end", f,
                         "Blorb file damaged: chunk 'ZCOD' at " + std::string(offset) + " says "
                             + std::to_string(length) + " bytes, past the end of the FORM at " + end});
    }
    {
        BlorbFile f = wrap_story(story, "");
        // The second entry of the index (Pict 1) points four bytes into the story chunk.
        const uint32_t into = f.part_offsets[0] + 4;
        for (int i = 0; i < 4; ++i)
            f.bytes[f.index_offset + 12 + 12 + 8 + i] = static_cast<uint8_t>(into >> (24 - 8 * i));
        char offset[16];
        std::snprintf(offset, sizeof offset, "0x%x", into);
        cases.push_back({"an offset into another chunk", f,
                         "Blorb file damaged: resource Pict 1 points at " + std::string(offset)
                             + ", which is not the start of a chunk"});
    }
    {
        BlorbContents contents;
        contents.parts = {{"Exec", 0, "ZCOD", story}};
        contents.with_index = false;
        cases.push_back({"no RIdx", write_blorb(contents), "Blorb file damaged: no resource index (RIdx)"});
        contents.with_index = true;
        contents.before_index = {{"", 0, "IFhd", story_header_chunk_data(story)}};
        cases.push_back({"RIdx not first", write_blorb(contents),
                         // After the FORM header, the IFhd chunk: 8 bytes, 13 of data and a pad byte.
                         "Blorb file damaged: the resource index (RIdx) at 0x22 is not the first chunk (that is 'IFhd')"});
    }
    {
        BlorbContents contents;
        contents.parts = {{"Exec", 0, "GLUL", story}, {"Pict", 1, "PNG ", text_bytes("png")}};
        cases.push_back({"Exec 0 of type GLUL", write_blorb(contents),
                         "Blorb file holds a Glulx story (GLUL), not Z-code"});
        contents.parts[0].usage = "Data";
        cases.push_back({"no Exec resource", write_blorb(contents),
                         "Blorb file holds no story: it has no Exec resource"});
    }

    const ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("damaged.zblorb");
        write_bytes(path, c.file.bytes);
        const RunResult report = tool("zreport", {"-b", "-f", path});
        EXPECT_EQ(report.status, 1);
        EXPECT_EQ(report.out, "\nStory file is " + path + "\n");
        EXPECT_EQ(report.err, "\nFatal: " + c.problem + "\n");
        const RunResult listing = tool("zdisasm", {path});
        EXPECT_EQ(listing.status, 1);
        EXPECT_EQ(listing.out, "");
        EXPECT_EQ(listing.err, "\nFatal: " + c.problem + "\n");
        const std::string copy = dir.file("copy.z5");
        std::filesystem::remove(copy);
        const RunResult checked = tool("check", {path, copy});
        EXPECT_EQ(checked.status, 1);
        EXPECT_EQ(checked.out, "");
        EXPECT_EQ(checked.err, c.problem + "\n");
        EXPECT_FALSE(std::filesystem::exists(copy)) << "check made a copy of a damaged Blorb";
    }
}

// The real stories, wrapped here. The IFIDs of the known Infocom files are worked out from
// each header by the rule: every serial begins with 8, so the IFID is ZCODE-release-serial,
// without a checksum.
TEST(BlorbInput, CorpusStoriesWrappedGiveTheRawOutputsAndTheirIfids)
{
    const std::filesystem::path corpus = ZTOOLS_CORPUS_DIR;
    if (corpus.empty() || !std::filesystem::is_directory(corpus))
        GTEST_SKIP() << no_corpus_message();
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(corpus))
        if (entry.path().extension().string().rfind(".z", 0) == 0)
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    if (files.empty())
        GTEST_SKIP() << no_corpus_message();
    const struct {
        const char* file;
        const char* ifid;  // release and serial of the Infocom file of that name
    } known[] = {
        {"amfv.z4", "ZCODE-77-850814"},       {"beyondzork.z5", "ZCODE-60-880610"},
        {"enchanter.z3", "ZCODE-29-860820"},  {"hitchhikers.z3", "ZCODE-60-861002"},
        {"journey.z6", "ZCODE-83-890706"},    {"trinity.z4", "ZCODE-15-870628"},
        {"zork0.z6", "ZCODE-296-881019"},     {"zork1-gold.z5", "ZCODE-52-871125"},
        {"zork1.z3", "ZCODE-119-880429"},     {"zork2.z3", "ZCODE-63-860811"},
    };
    const ScratchDir dir;
    int named = 0;
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string raw = file.string();
        const std::string blorb = dir.file(file.filename().string() + ".zblorb");
        write_bytes(blorb, wrap_story(read_bytes(raw), "").bytes);
        expect_same_outputs(raw, blorb);
        expect_extraction(raw, blorb, dir.file("extracted"));
        const auto* s = std::find_if(std::begin(known), std::end(known),
                                     [&file](const auto& k) { return file.filename() == k.file; });
        if (s == std::end(known))
            continue;
        ++named;
        for (const std::string& path : {raw, blorb}) {
            const RunResult run = tool("zreport", {"-b", path});
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_NE(run.out.find("\nIFID:                     " + std::string(s->ifid) + "\n"
                                   "IFID made from:           release and serial\n"),
                      std::string::npos)
                << run.out;
        }
    }
    if (named == 0)
        std::printf("none of the known Infocom files in %s: their IFIDs were not checked\n", corpus.c_str());
}

// The Inform games: a date serial (not vintage) and no mark gives release, serial and
// checksum; the game that carries Inform's UUID mark is named by it.
TEST(BlorbInput, InformGamesIfids)
{
    SKIP_WITHOUT_INFORM6();
    const ScratchDir dir;
    const InformBuild marked = compile_inform("identity_v5.inf", dir.path, {"-v5"});
    ASSERT_TRUE(marked.ok) << marked.messages;
    const RunResult run = tool("zreport", {"-b", marked.story_path});
    EXPECT_NE(run.out.find("\nIFID:                     0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D\n"
                           "IFID made from:           UUID:// mark in the story\n"),
              std::string::npos)
        << run.out;

    const InformBuild plain = compile_inform("library_v5.inf", dir.path, {"-v5"});
    ASSERT_TRUE(plain.ok) << plain.messages;
    const std::vector<uint8_t> story = read_bytes(plain.story_path);
    // The compiler writes the date of compilation as the serial: YYMMDD of this century.
    const std::string serial(story.begin() + 0x12, story.begin() + 0x18);
    ASSERT_EQ(serial[0], '2') << serial;
    char checksum[8];
    std::snprintf(checksum, sizeof checksum, "%02X%02X", story[0x1C], story[0x1D]);
    const std::string ifid = "ZCODE-" + std::to_string(story[2] << 8 | story[3]) + "-" + serial + "-" + checksum;
    const RunResult library = tool("zreport", {"-b", plain.story_path});
    EXPECT_NE(library.out.find("\nIFID:                     " + ifid + "\n"
                               "IFID made from:           release, serial and checksum\n"),
              std::string::npos)
        << library.out;
}

} // namespace

namespace {

// zreport and zdisasm read a story from a pipe whole first, so a Blorb through a pipe is read
// as the file would be; check streams its input, and a Blorb, read by offsets, is refused.
TEST(BlorbInput, ThroughAPipe)
{
    const ScratchDir dir;
    const std::string blorb = dir.file("lantern.zblorb");
    write_bytes(blorb, wrap_story(read_bytes(sample_path), "ZCODE-1-261222-C92E").bytes);
    // A pipe for certain, whatever the runner does with standard input.
    const auto through_pipe = [&blorb](const std::string& command) {
        return run_program("/bin/sh", {"-c", "cat '" + blorb + "' | " + command + " /dev/stdin"});
    };
    for (const std::string name : {"zreport", "zdisasm"}) {
        SCOPED_TRACE(name);
        const std::string options = name == "zreport" ? "-b -f" : "-d";
        const RunResult from_file = run_program("/bin/sh", {"-c", tool_path(name) + " " + options + " '" + blorb + "'"});
        const RunResult from_pipe = through_pipe(tool_path(name) + " " + options);
        EXPECT_EQ(from_pipe.status, 0) << from_pipe.err;
        EXPECT_TRUE(replaced(from_pipe.out, "/dev/stdin", blorb) == from_file.out);
    }
    const RunResult checked = through_pipe(tool_path("check"));
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(checked.out, "");
    EXPECT_EQ(checked.err, "Blorb file cannot be read: it is not a file that can be positioned\n");
}

} // namespace

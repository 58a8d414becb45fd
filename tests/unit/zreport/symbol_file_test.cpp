/*
 * Runs the tool with -u on a one-object story, once with a symbol file and once with a path where
 * no file exists, and checks how the object report prints attributes and properties. Both runs use
 * the story from story_with_one_object, so the symbol file alone accounts for names in place of
 * numbers.
 */
#include <gtest/gtest.h>

#include "program_runner.h"
#include "story_builder.h"
#include "zreport_main.h"

namespace {

StoryBuilder story_with_one_object()
{
    StoryBuilder story(3, 0x800);
    story.set_serial("840726");
    std::vector<ObjectSpec> objects(1);
    // Attributes count from the top bit of the first byte: 0x20 is number 2, and the lowest bit of
    // the fourth byte is 3 * 8 + 7 = 31.
    objects[0] = {{0x20, 0, 0, 0x01}, 0, 0, 0, "lamp", {{4, {9}}}};  // attributes 2 and 31
    story.place_objects(0x100, {}, objects, 0x100 + 62 + 9);
    story.place_dictionary(0x200, "", 7, {});
    story.finish();
    return story;
}

}  // namespace

TEST(SymbolFileOption, NamesFromTheFileInTheObjectReport)
{
    ScratchDir dir;
    std::string story = story_with_one_object().write(dir.file("game.z3"));
    // Each line is spelled differently: a letter or a whole word for the kind, and a plain, hex or
    // zero-padded number. 0x1f is attribute 31.
    write_file(dir.file("game.sym"), "A 2 lit\nattribute 0x1f worn\nP 04 weight\n");
    RunResult run = run_in_process(run_zreport, "zreport", {"-u", dir.file("game.sym"), "-o", story});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("Inform Version: 0\n\n    **** Objects ****\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  1. Attributes: lit(2), worn(31)\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("            weight\n              [ 4] 09 \n"), std::string::npos) << run.out;
}

TEST(SymbolFileOption, MissingFileIsSilentlyAccepted)
{
    ScratchDir dir;
    std::string story = story_with_one_object().write(dir.file("game.z3"));
    RunResult run = run_in_process(run_zreport, "zreport", {"-u", dir.file("absent.sym"), "-o", story});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Symbolic mode is on all the same: the version line comes first, numbers stay numbers.
    EXPECT_NE(run.out.find("Inform Version: 0\n\n    **** Objects ****\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  1. Attributes: 2, 31\n"), std::string::npos) << run.out;
}

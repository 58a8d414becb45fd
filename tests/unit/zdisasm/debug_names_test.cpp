// zdisasm -k on small crafted stories with hand-written debug files: the exact forms of
// the names and source lines in both syntaxes, with addresses, and the debug file's
// routines as starting points.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "code_stories.h"
#include "debug_file_writer.h"
#include "fatal.h"
#include "program_runner.h"
#include "zdisasm_main.h"

namespace {

// Version 3. The main routine (0x254, no locals) calls the routine at 0x260 with #05 and
// stores the result in global 16 (G10); that routine has two locals, adds 1 to the first
// into the second and returns the second.
StoryBuilder named_story()
{
    StoryBuilder story = code_story_base(0x300);
    story.set_resident_size(0x254);
    // The header holds the address of the first instruction, one past the local count byte at
    // 0x254. In the bytes below, the word 0x0130 is a packed address, doubled in version 3 to
    // 0x260, and the store byte 0x20 is variable 32, which is global 16 because globals start at
    // variable 16.
    story.set_word(header::start_pc, 0x255);
    // CALL 0x260 (#05) -> G10; RTRUE.
    story.set_bytes(0x254, {0x00, 0xE0, 0x1F, 0x01, 0x30, 0x05, 0x20, 0xB0});
    // Two locals, initial values 0; ADD L00,#01 -> L01; RET L01.
    story.set_bytes(0x260, {0x02, 0x00, 0x00, 0x00, 0x00, 0x54, 0x01, 0x01, 0x02, 0xAB, 0x02});
    story.finish();
    return story;
}

// The addresses must follow the bytes of named_story. CALL takes six bytes from 0x255, so RTRUE is
// at 0x25B; the second routine has a count byte and two initial words, so ADD is at 0x265 and,
// four bytes long, puts RET at 0x269. The lengths 8 and 11 include the routine headers. Changing
// an instruction there means recomputing the points here.
std::string named_story_debug_file(const StoryBuilder& story)
{
    // The source is given with its directories, but the listing is expected to show only
    // "lantern.inf". Local 2 is left unnamed on purpose, so that named and unnamed locals appear
    // side by side. A global takes two bytes, which puts number 16 at 0x100 + 32 = 0x120.
    return debug_file_text(story.bytes,
                           debug_source(0, "/home/author/lantern.inf") +
                               debug_routine("Main", 0x254, 8, debug_point(0x255, 0, 12) + debug_point(0x25B, 0, 13)) +
                               debug_routine("Bump", 0x260, 11,
                                             debug_local("n", 1) + debug_point(0x265, 0, 20) + debug_point(0x269, 0, 21)) +
                               debug_global("score", 0x100 + 2 * 16));
}

// A story and its debug file written to one scratch directory, ready to be listed with various
// options. The directory is a member, so it lasts as long as the paths that point into it.
struct Listing {
    ScratchDir dir;
    std::string story;
    std::string debug;
    Listing(const StoryBuilder& built, const std::string& debug_text)
    {
        story = built.write(dir.file("story.z3"));
        debug = dir.file("gameinfo.dbg");
        write_file(debug, debug_text);
    }
    // The options are taken by value, so adding the story path, which goes last on the command
    // line, leaves the caller's list unchanged and reusable.
    RunResult run(std::vector<std::string> options) const
    {
        options.push_back(story);
        return run_in_process(run_zdisasm, "zdisasm", options);
    }
};

// Fills an opcode name with spaces to the 16 columns that the listing gives it before the
// operands. A name longer than 16 would be cut by resize, so this suits short names only.
std::string padded(const std::string& name)
{
    std::string text = name;
    text.resize(16, ' ');
    return text;
}

}  // namespace

TEST(DebugNames, RoutinesLocalsGlobalsAndSourceLinesInBothSyntaxes)
{
    const StoryBuilder story = named_story();
    Listing listing(story, named_story_debug_file(story));
    struct Case {
        std::vector<std::string> options;
        std::string code;
    };
    // Each expected text is one unbroken block, so a stray or missing line between the header and
    // the last instruction fails the case. In the -d case the six instruction bytes take 18
    // columns and six spaces fill them up to 24 before the opcode.
    const Case cases[] = {
        {{"-k", listing.debug},
         "\nMain routine R0001 <Main>, 0 locals ()\n\n"
         "; lantern.inf:12\n"
         "       " + padded("CALL") + "R0002 <Bump> (#05) -> score\n"
         "; lantern.inf:13\n"
         "       " + padded("RTRUE") + "\n"
         "\nRoutine R0002 <Bump>, 2 locals (0000, 0000) (n, L01)\n\n"
         "; lantern.inf:20\n"
         "       " + padded("ADD") + "n,#01 -> L01\n"
         "; lantern.inf:21\n"
         "       " + padded("RET") + "L01\n"},
        {{"-a", "-k", listing.debug},
         "\nMain routine r0001 <Main>, 0 locals ()\n\n"
         "! lantern.inf:12\n"
         "       " + padded("call") + "r0002 <Bump> #05 -> score\n"
         "! lantern.inf:13\n"
         "       " + padded("rtrue") + "\n"
         "\nRoutine r0002 <Bump>, 2 locals (0000, 0000) (n, local1)\n\n"
         "! lantern.inf:20\n"
         "       " + padded("add") + "n #01 -> local1\n"
         "! lantern.inf:21\n"
         "       " + padded("ret") + "local1\n"},
        {{"-n", "-k", listing.debug},
         "\nMain routine 254 <Main>, 0 locals ()\n\n"
         "; lantern.inf:12\n"
         "  255:  " + padded("CALL") + "260 <Bump> (#05) -> score\n"
         "; lantern.inf:13\n"
         "  25b:  " + padded("RTRUE") + "\n"
         "\nRoutine 260 <Bump>, 2 locals (0000, 0000) (n, L01)\n\n"
         "; lantern.inf:20\n"
         "  265:  " + padded("ADD") + "n,#01 -> L01\n"
         "; lantern.inf:21\n"
         "  269:  " + padded("RET") + "L01\n"},
        {{"-d", "-k", listing.debug},
         "; lantern.inf:12\n"
         "       e0 1f 01 30 05 20 " + std::string(6, ' ') + padded("CALL") + "R0002 <Bump> (#05) -> score\n"},
    };
    for (const Case& c : cases) {
        RunResult run = listing.run(c.options);
        EXPECT_EQ(run.status, 0) << c.options[0];
        EXPECT_EQ(run.err, "") << c.options[0];
        EXPECT_NE(run.out.find(c.code), std::string::npos) << c.options[0] << "\n" << run.out;
    }
    // Without the file: no names, no comment lines.
    RunResult plain = listing.run({});
    // The same ADD that read "n,#01" above is back to L00, and the header follows directly with
    // code, which shows that the names come from the debug file alone.
    EXPECT_NE(plain.out.find("\nRoutine R0002, 2 locals (0000, 0000)\n\n       " + padded("ADD") + "L00,#01 -> L01\n"),
              std::string::npos)
        << plain.out;
}

TEST(DebugNames, TheFilesRoutinesAreStartingPoints)
{
    // The main routine returns at once; the routine at 0x280 is called by nothing, and
    // zero bytes (which do not decode) lie between them.
    StoryBuilder story = code_story_base(0x300);
    story.set_resident_size(0x254);
    story.set_word(header::start_pc, 0x255);
    // A count byte of 0 and RTRUE, so the scan from the main routine ends at 0x255. The bytes at
    // 0x280 are a count of 0, NEW_LINE and RTRUE.
    story.set_bytes(0x254, {0x00, 0xB0});
    story.set_bytes(0x280, {0x00, 0xBB, 0xB0});
    story.finish();
    // The debug text is built from the story's bytes after finish(), because a debug file that
    // does not match its story is refused. The lengths 2 and 3 are those of the two routines with
    // their count bytes.
    Listing listing(story, debug_file_text(story.bytes, debug_routine("Main", 0x254, 2) + debug_routine("Hidden", 0x280, 3)));
    const std::string hidden = "\nRoutine R0002 <Hidden>, 0 locals ()\n\n       " + padded("NEW_LINE") + "\n       " +
                               padded("RTRUE") + "\n";
    RunResult found = listing.run({"-k", listing.debug});
    EXPECT_EQ(found.status, 0);
    EXPECT_NE(found.out.find(hidden), std::string::npos) << found.out;
    RunResult plain = listing.run({});
    EXPECT_EQ(plain.status, 0);
    // NEW_LINE occurs only in the uncalled routine, so its absence proves that the listing with -k
    // owed that routine to the debug file and not to the ordinary scan.
    EXPECT_EQ(plain.out.find("NEW_LINE"), std::string::npos) << plain.out;
}

TEST(DebugNames, AFileOfAnotherStoryOrADamagedOneEndsBeforeAnyOutput)
{
    const StoryBuilder story = named_story();
    StoryBuilder other = named_story();
    // Only the serial number is set differently, so the code and the routine addresses agree with
    // the first story and the refusal must come from comparing the stories' identity.
    other.set_serial("880102");
    other.finish();
    struct Case {
        const char* what;
        std::string debug_text;
        std::string message;
    };
    // The second file puts a routine at 0x2F0 with length 0x20, ending at 0x310 in a story made
    // with size 0x300. The last message stops after the byte position, leaving the reason open,
    // which is why messages are compared as prefixes below.
    const Case cases[] = {
        {"another story's file", named_story_debug_file(other), "\nFatal: debug file does not belong to this story\n"},
        {"a routine past the story", debug_file_text(story.bytes, debug_routine("Far", 0x2F0, 0x20)),
         "\nFatal: debug file damaged: routine Far lies past the end of the story\n"},
        {"cut short", named_story_debug_file(story).substr(0, 400), "\nFatal: debug file damaged at byte 400: "},
    };
    for (const Case& c : cases) {
        Listing listing(story, c.debug_text);
        // The second set turns on several listing options at once: the empty output shows that
        // none of them prints anything before the debug file has been accepted.
        for (const std::vector<std::string>& options :
             {std::vector<std::string>{"-k", listing.debug}, {"-a", "-d", "-n", "-s", "-k", listing.debug}}) {
            RunResult run = listing.run(options);
            EXPECT_EQ(run.status, failure_status) << c.what;
            EXPECT_EQ(run.out, "") << c.what;
            EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << c.what << ": " << run.err;
        }
    }
    // A missing file, before anything.
    Listing listing(story, "");
    // The constructor did write an empty gameinfo.dbg; the path passed here names a file that was
    // never created.
    RunResult run = listing.run({"-k", listing.dir.file("none.dbg")});
    EXPECT_EQ(run.status, failure_status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "\nFatal: debug file not found\n");
}

TEST(DebugNames, LongAndEscapedNamesAreCutAndWrapped)
{
    const StoryBuilder story = named_story();
    const std::string long_name(1000, 'x');
    Listing listing(story, debug_file_text(story.bytes, debug_routine("Main", 0x254, 8) +
                                                          debug_routine(long_name, 0x260, 11, debug_local("a&lt;b", 1))));
    // A routine name is kept to 79 characters. In the wrapped listing the opening bracket uses one
    // column, so 78 of them fit on the 79-column line that the expectation below describes.
    const std::string kept(79, 'x');
    RunResult wrapped = listing.run({"-k", listing.debug});
    EXPECT_EQ(wrapped.status, 0) << wrapped.err;
    // At the default width the name starts a line of its own, cut at the width like any
    // word longer than a line.
    EXPECT_NE(wrapped.out.find("\nRoutine R0002\n<" + kept.substr(0, 78) + "\n"), std::string::npos) << wrapped.out;
    RunResult unwrapped = listing.run({"-w", "0", "-k", listing.debug});
    EXPECT_NE(unwrapped.out.find("\nRoutine R0002 <" + kept + ">, 2 locals (0000, 0000) (a<b, L01)\n"),
              std::string::npos)
        << unwrapped.out;
    // The name is cut to the same length where it is an operand of the call as in the routine's
    // header. The local's "&lt;" has been turned back into "<" in the header above.
    EXPECT_NE(unwrapped.out.find("R0002 <" + kept + "> (#05)"), std::string::npos);
}

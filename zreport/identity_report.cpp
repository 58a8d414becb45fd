/*
 * Prints a story's IFID and how it was made, its release, serial and checksum, and for a story
 * inside a Blorb the contents of the container. report_identity computes the identity and passes
 * it to report_blorb, which reads the chunks through the map in story.blorb and hands the decoded
 * structures to matching printers. Titles, descriptions and serials go through print_text_field or
 * print_serial, so that bytes from the file cannot put control characters into the report. Reading
 * chunks moves the shared file position, which is why report_blorb resets story.read_position at
 * its end.
 */
#include "identity_report.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "blorb_chunks.h"
#include "blorb_map.h"
#include "ifiction.h"
#include "output_formatter.h"
#include "story_file.h"
#include "story_identity.h"

namespace {

// Texts from the Blorb are shown up to this many characters, then "...".
constexpr std::size_t longest_shown_text = 2000;

// The report's labels fill the same 26 columns as the header report's.
void print_label(const std::string& label)
{
    // The width only pads and does not cut, so a label of 26 characters or more would touch its
    // value.
    print_formatted("%-26s", label.c_str());
}

// UTF-8 text as the rest of the report prints characters: printable ASCII as it is, white
// space as one space, any other character as @{hex} (the escape the formatter uses for a
// story's Unicode characters); a byte that is no part of a UTF-8 character as '?'. Wrapped
// lines continue at the column where the text began.
void print_text_field(std::string_view text)
{
    set_indent(true);
    std::size_t shown = 0;
    // shown counts characters, not bytes, so a multi-byte character takes one of the 2000 places
    // however long its escape is.
    for (std::size_t i = 0; i < text.size() && shown < longest_shown_text; ++shown) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        if (c < 0x80) {
            ++i;
            if (c >= 0x20 && c <= 0x7E)
                put_char(c);
            else
                put_char(c == '\t' || c == '\n' || c == '\r' ? ' ' : '?');
            continue;
        }
        // The lead byte tells how many continuation bytes follow: one for 0xC3, two for 0xE2,
        // three for 0xF0. A continuation byte standing alone and the leads 0xC0 and 0xC1 give -1
        // and end as '?'.
        const int extra = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
        // The mask keeps the lead byte's own bits, and the loop adds six more for each
        // continuation byte. E2 82 AC gives 0x2, then 0x82, then 0x20AC, printed as @{20ac}.
        uint32_t code = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : c & 0x1F;
        // Tested before the loop so that text[i + k] stays inside text: with two continuation
        // bytes expected, at least three bytes must be left from i on.
        bool valid = extra > 0 && text.size() - i > static_cast<std::size_t>(extra);
        for (int k = 1; valid && k <= extra; ++k) {
            const uint8_t next = static_cast<uint8_t>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3F);
        }
        if (!valid) {
            put_char('?');
            // Only the lead byte is skipped, so the byte behind a broken sequence is looked at
            // afresh. The bytes C3 41 come out as "?A".
            ++i;
            continue;
        }
        print_formatted("@{%lx}", static_cast<unsigned long>(code));
        i += static_cast<std::size_t>(extra) + 1;
    }
    if (shown == longest_shown_text && text.size() > 0)
        print_formatted("...");
    // The line is ended before the indent goes off, so wrapped text keeps its column to the last
    // character.
    print_formatted("\n");
    set_indent(false);
}

// The serial is six bytes with no room for a closing 0, so it is printed by index and never as a C
// string.
void print_serial(const uint8_t serial[6])
{
    for (int i = 0; i < 6; ++i) {
        const uint8_t c = serial[i];
        put_char(c >= 0x20 && c <= 0x7E ? c : '?');
    }
    print_formatted("\n");
}

// Changes a to z and nothing else, and does not depend on the locale as toupper does.
char ascii_upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Compares two IFIDs without regard to the case of ASCII letters, so a UUID in lower case matches
// the same one in upper case. Spaces and hyphens count like other characters.
bool same_ifid(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i]))
            return false;
    return true;
}

// Compares the chunk's release, serial and checksum with the loaded story's header, then prints
// the chunk's own values. The initial PC is shown but not compared. An absent or badly sized chunk
// returns early, before its fields are used.
void report_story_header_chunk(const StoryHeaderChunk& chunk)
{
    print_label("Story header (IFhd):");
    if (!chunk.present) {
        print_formatted("none\n");
        return;
    }
    if (!chunk.well_formed) {
        print_formatted("%lu bytes, not 13: not read\n", static_cast<unsigned long>(chunk.length));
        return;
    }
    const StoryHeader& h = story_header;
    // The explicit length of 6 matters, as a string_view made from the pointer alone would look
    // for a closing 0.
    const bool serial_differs = std::string_view(reinterpret_cast<const char*>(chunk.serial), 6)
                             != std::string_view(reinterpret_cast<const char*>(h.serial), 6);
    const struct {
        bool differs;
        const char* field;
    } fields[] = {{chunk.release != h.release, "release"},
                  {serial_differs, "serial"},
                  {chunk.checksum != h.checksum, "checksum"}};
    std::string differences;
    // The names are joined in table order: a different release and checksum give "release,
    // checksum".
    for (const auto& field : fields)
        if (field.differs)
            differences += (differences.empty() ? "" : ", ") + std::string(field.field);
    if (differences.empty())
        print_formatted("agrees with the story's header\n");
    else
        print_formatted("differs from the story's header in %s\n", differences.c_str());
    print_label("    Release number:");
    print_formatted("%u\n", static_cast<unsigned>(chunk.release));
    print_label("    Serial number:");
    print_serial(chunk.serial);
    print_label("    Checksum:");
    print_formatted("%04x\n", static_cast<unsigned>(chunk.checksum));
    print_label("    Initial PC:");
    print_formatted("%06lx\n", static_cast<unsigned long>(chunk.initial_pc));
}

// Serves chunks that hold a single number. width appears only in the message for a wrong size,
// which the chunk's reader has already detected; what goes straight before the value, as in
// "picture 1".
void report_number_chunk(const char* label, const NumberChunk& chunk, unsigned width, const char* what)
{
    print_label(label);
    if (!chunk.present)
        print_formatted("none\n");
    else if (!chunk.well_formed)
        print_formatted("not %u bytes: not read\n", width);
    else
        print_formatted("%s%lu\n", what, static_cast<unsigned long>(chunk.value));
}

void report_resources(const BlorbMap& map)
{
    print_label("Resources (RIdx):");
    print_formatted("%lu\n", static_cast<unsigned long>(map.resources.size()));
    // One mark for each chunk in the map, set when a resource refers to it. resource.chunk is used
    // as an index without a check, so it must lie inside map.chunks.
    std::vector<bool> named(map.chunks.size(), false);
    if (!map.resources.empty())
        print_formatted("    Usage  Number  Type    Offset    Length\n");
    for (const BlorbResource& resource : map.resources) {
        const BlorbChunk& chunk = map.chunks[resource.chunk];
        named[resource.chunk] = true;
        print_formatted("    %-5s  %6lu  %s  %08lx  %08lx\n", chunk_type_text(resource.usage).c_str(),
                        static_cast<unsigned long>(resource.number), chunk_type_text(chunk.type).c_str(),
                        static_cast<unsigned long>(chunk.offset), static_cast<unsigned long>(chunk.length));
    }
    // The marks are counted, not the resources subtracted, because two resources may share a
    // chunk: 5 chunks with 3 resources on 2 of them leave 3 others.
    std::size_t others = 0;
    for (bool is_named : named)
        others += is_named ? 0 : 1;
    print_label("Other chunks:");
    print_formatted("%lu\n", static_cast<unsigned long>(others));
    if (others != 0)
        print_formatted("    Type    Offset    Length\n");
    // The marks are walked a second time because the count has to stand above the rows.
    for (std::size_t i = 0; i < map.chunks.size(); ++i) {
        if (named[i])
            continue;
        const BlorbChunk& chunk = map.chunks[i];
        print_formatted("    %s  %08lx  %08lx\n", chunk_type_text(chunk.type).c_str(),
                        static_cast<unsigned long>(chunk.offset), static_cast<unsigned long>(chunk.length));
    }
}

void report_descriptions(const DescriptionsChunk& descriptions)
{
    print_label("Descriptions (RDes):");
    if (!descriptions.present) {
        print_formatted("none\n");
        return;
    }
    print_formatted("%lu\n", static_cast<unsigned long>(descriptions.entries.size()));
    for (const ResourceDescription& entry : descriptions.entries) {
        print_label("    " + chunk_type_text(entry.usage) + " " + std::to_string(entry.number) + ":");
        print_text_field(entry.text);
    }
    // The entries held are printed even when the chunk is cut short, and the count above covers
    // just those.
    if (!descriptions.well_formed)
        print_formatted("    The chunk ends inside an entry.\n");
}

// An absent chunk leaves no line at all here, where the other chunk printers say "none".
void report_text_chunk(const char* label, const char* type)
{
    if (find_chunk(story.blorb, type) == nullptr)
        return;
    print_label(label);
    // A UTF-8 character takes at most four bytes, so 2000 * 4 + 4 = 8004 bytes are enough for the
    // 2000 characters that print_text_field shows.
    print_text_field(read_text_chunk(story.file.get(), story.blorb, type, longest_shown_text * 4 + 4));
}

void report_ifiction(const IfictionRecord& record, const StoryIdentity& identity)
{
    print_label("iFiction record (IFmd):");
    if (!record.present) {
        print_formatted("none\n");
        return;
    }
    print_formatted("%lu bytes\n", static_cast<unsigned long>(record.length));
    // The table refers to the record's strings without copying them, so it must not outlive
    // record.
    const struct { const char* label; const std::string& text; } fields[] = {
        {"    Title:", record.title},
        {"    Author:", record.author},
        {"    Headline:", record.headline},
        {"    First published:", record.first_published}};
    for (const auto& field : fields) {
        if (field.text.empty())
            continue;
        print_label(field.label);
        print_text_field(field.text);
    }
    bool named = false;
    for (const std::string& ifid : record.ifids) {
        print_label("    IFID:");
        print_text_field(ifid);
        // Once true, named stays true; the loop still goes on so that the remaining IFIDs are
        // printed.
        named = named || same_ifid(ifid, identity.ifid);
    }
    // An empty list also leaves named false, so this case has to be tested first to get its own
    // message.
    if (record.ifids.empty())
        print_formatted("Warning: the iFiction record names no IFID\n");
    else if (!named)
        print_formatted("Warning: none of the iFiction record's IFIDs is the story's IFID\n");
}

// Expects story.in_blorb to be set, as it relies on story.blorb describing the open file. The
// chunk structures are temporaries that last until the printer returns, so a printer must not keep
// a reference to them.
void report_blorb(const StoryIdentity& identity)
{
    const BlorbMap& map = story.blorb;
    std::FILE* file = story.file.get();
    print_formatted("\n");
    print_label("Blorb file:");
    print_formatted("%lu chunks, FORM length %08lx\n", static_cast<unsigned long>(map.chunks.size()),
                    static_cast<unsigned long>(map.form_length));
    report_resources(map);
    report_story_header_chunk(read_story_header_chunk(file, map));
    report_number_chunk("Frontispiece (Fspc):", read_frontispiece_chunk(file, map), 4, "picture ");
    report_number_chunk("Release (RelN):", read_release_chunk(file, map), 2, "");
    report_descriptions(read_descriptions_chunk(file, map));
    report_text_chunk("Author (AUTH):", "AUTH");
    report_text_chunk("Copyright ((c) ):", "(c) ");
    report_text_chunk("Annotation (ANNO):", "ANNO");
    report_ifiction(read_ifiction(file, map), identity);
    // The chunk reads moved the file; the story's pages are found again by seeking.
    story.read_position = -1;
}

} // namespace

void report_identity()
{
    const StoryHeader& h = story_header;
    const StoryIdentity identity = identify_story();
    print_formatted("\n    **** Story identity ****\n\n");
    print_label("IFID:");
    print_text_field(identity.ifid);
    print_label("IFID made from:");
    switch (identity.source) {
    case IfidSource::uuid_mark: print_formatted("UUID:// mark in the story\n"); break;
    case IfidSource::release_serial: print_formatted("release and serial\n"); break;
    case IfidSource::release_serial_checksum: print_formatted("release, serial and checksum\n"); break;
    }
    if (identity.serial_replaced) {
        print_label("Warning:");
        print_formatted("characters of the serial became '-' in the IFID,\n");
        // An empty label fills the 26 columns and puts the second half of the warning under the
        // first.
        print_label("");
        print_formatted("so another story may have the same IFID\n");
    }
    print_label("Format:");
    print_formatted("Z-code version %d, %s\n", h.version, story.in_blorb ? "in a Blorb file" : "raw story file");
    print_label("Release number:");
    print_formatted("%d\n", h.release);
    print_label("Serial number:");
    print_serial(h.serial);
    print_label("Checksum:");
    print_formatted("%04x\n", h.checksum);
    if (story.in_blorb)
        report_blorb(identity);
}

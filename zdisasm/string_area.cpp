#include "string_area.h"

#include "disassembly_state.h"
#include "instruction_listing.h"
#include "print_format.h"
#include "output_formatter.h"
#include "story_file.h"

namespace {

uint32_t round_up(uint32_t address, uint32_t multiple)
{
    const uint32_t remainder = address % multiple;
    return remainder == 0 ? address : address + (multiple - remainder);
}

}  // namespace

// The area starts on a multiple of the length scale and each string on a multiple of
// the packing scale; in versions 6 and 7 these differ (8 and 4).
void index_high_strings(uint32_t start)
{
    uint32_t address = round_up(start, version_params.length_scale);
    uint32_t area_end = address;
    int32_t number = 1;
    make_room_for_strings(story.story_size);
    while (address < text_end) {
        add_string(address, number);
        area_end = address;
        bool ended = false;
        // A word that would reach past the story cannot be read: such a string has no
        // end mark.
        while (address < text_end && address + 2 <= story.story_size) {
            if (fetch_word(address) & 0x8000) {
                ended = true;
                break;
            }
        }
        if (!ended && address < text_end) {
            address = text_end;
        }
        address = round_up(address, version_params.packed_scale);
        ++number;
        if (ended) {
            area_end = address;
        }
    }
    text_end = area_end;
}

void print_text_area(uint32_t start)
{
    uint32_t address = round_up(start, version_params.length_scale);
    print_area_note("Start of text", address);
    emit<"\n\n">();
    int32_t number = 1;
    while (address < text_end) {
        if (listing_options.labels) {
            emit<"%c%03d: ">(listing_options.syntax->string_letter, number);
        } else {
            emit<"%5lx: S%03d ">(static_cast<unsigned long>(address), number);
        }
        print_quoted_zstring(address);
        emit<"\n">();
        address = round_up(address, version_params.packed_scale);
        ++number;
    }
    print_area_note("End of text", address);
    emit<"\n\n[End of file]\n">();
}

/*
 * Reads the XML debug file that belongs to a story, checks it and answers lookups of the names and
 * source lines it gives. read_debug_file gathers one record at a time from XML events; take_field,
 * finish_local, finish_point and finish_record turn its text into checked entries of a local
 * DebugFile, and settle sorts the lists and checks how the entries relate. The result then
 * replaces the shared debug_file, which check_debug_file compares with the story in memory,
 * setting code_base on the way. The debug_ lookup functions search the sorted lists, so they need
 * a file that has been read, and those that deal in code addresses also need check_debug_file to
 * have run.
 */
#include "debug_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "debug_xml.h"
#include "fatal.h"
#include "story_file.h"

// The one debug file in use, shared by the reader, the check and every lookup. The lookups return
// pointers into it, so those pointers end when read_debug_file or clear_debug_file replaces its
// contents.
DebugFile debug_file;

namespace {

// The largest story (version 8) is 512 KB: nothing the file places can lie beyond it,
// which also keeps every address sum within 32 bits.
constexpr uint32_t largest_story = 512u * 1024;
// The story's first bytes the file carries: 64 in practice.
constexpr std::size_t longest_prefix = 512;

#ifdef SMALL_MEMORY_MODEL
// The real-mode build allocates at most 64 KB in one piece.
constexpr std::size_t largest_allocation = 65024;
#endif

// push_back, within the real-mode build's largest allocation.
template <typename Record>
void append(std::vector<Record>& records, Record&& record)
{
#ifdef SMALL_MEMORY_MODEL
    // The capacity is raised here, before push_back, because the vector's own growth could ask for
    // more than one allocation may hold. It starts at 8 and doubles up to the limit: with 40-byte
    // records the limit is 65024 / 40 = 1625, so a full vector of 1024 grows to 1625, not 2048.
    const std::size_t most = largest_allocation / sizeof(Record);
    if (records.size() == records.capacity()) {
        if (records.size() >= most)
            fatal("\nFatal: insufficient memory\n");
        records.reserve(std::min(most, records.size() < 8 ? std::size_t{8} : 2 * records.size()));
    }
#endif
    records.push_back(std::move(record));
}

// A second-level element that is none of the listed ones becomes other, and its contents are
// passed over without an error.
enum class RecordKind {
    other,
    routine,
    global,
    array,
    object,
    class_object,
    attribute,
    property,
    action,
    fake_action,
    constant,
    source,
    prefix,
};

RecordKind kind_of(const char* element)
{
    struct Entry {
        const char* element;
        RecordKind kind;
    };
    static constexpr Entry entries[] = {
        {"routine", RecordKind::routine},         {"global-variable", RecordKind::global},
        {"array", RecordKind::array},             {"object", RecordKind::object},
        {"class", RecordKind::class_object},      {"attribute", RecordKind::attribute},
        {"property", RecordKind::property},       {"action", RecordKind::action},
        {"fake-action", RecordKind::fake_action}, {"constant", RecordKind::constant},
        {"source", RecordKind::source},           {"story-file-prefix", RecordKind::prefix},
    };
    for (const Entry& entry : entries)
        if (std::strcmp(entry.element, element) == 0)
            return entry.kind;
    return RecordKind::other;
}

// The fields of the record being read; each says whether the file gave it.
struct NumberField {
    bool given = false;
    int64_t value = 0;
};

// Everything known so far about the current second-level element. It is replaced whole when the
// next one starts, so no field can leak from one record into another; the parts for locals and
// sequence points are reset one by one, since a routine can hold several of each.
struct PendingRecord {
    RecordKind kind = RecordKind::other;
    bool named = false;
    bool artificial = false;
    std::string name;
    NumberField value;
    NumberField address;
    NumberField byte_count;
    NumberField index;
    std::string path;
    DebugRoutine routine;
    // The local variable or sequence point being read inside a routine.
    bool in_local = false;
    bool local_named = false;
    std::string local_name;
    NumberField local_index;
    bool in_point = false;
    NumberField point_address;
    NumberField point_file;
    NumberField point_line;
};

bool element_is(const std::array<char, longest_element_name + 1>& element, const char* name)
{
    return std::strcmp(element.data(), name) == 0;
}

// Names are printed as plain text: characters outside printable ASCII become '?'.
std::string name_from(const std::string& text)
{
    std::string name = text.substr(0, longest_debug_name);
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            c = '?';
    return name;
}

// Decimal with an optional sign, blanks around it (the compiler pads its numbers).
NumberField number_from(const XmlReader& reader, const std::string& text)
{
    // The whole text must be one number: " 42 " gives 42 and "-7" gives -7, but "4 2", "0x10", a
    // lone sign and an empty text are all refused.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    const std::size_t first_digit = i;
    int64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i++] - '0');
        // Tested after every digit, so the value never exceeds 4294967295 before the next
        // multiplication by ten and a long run of digits cannot overflow the 64-bit sum. The limit
        // applies before the sign, so negative numbers reach down to -4294967295.
        if (value > int64_t{0xFFFFFFFF})
            xml_damage(reader, "a number out of range");
    }
    if (i == first_digit)
        xml_damage(reader, "a number that is not a number");
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    if (i != text.size())
        xml_damage(reader, "a number that is not a number");
    return NumberField{true, negative ? -value : value};
}

int base64_digit(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Each character adds six bits at the low end, and a byte is taken from the top of the unread bits
// once eight are there. For "AwAA" the digits are 0, 48, 0, 0: after the second there are 12 bits
// holding 48, and 48 >> 4 gives the byte 3; the other two bytes are 0. Bits left over at the end
// are dropped.
std::vector<uint8_t> prefix_from(const XmlReader& reader, const std::string& text)
{
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int bit_count = 0;
    bool padding = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        if (c == '=') {
            // Padding may only be followed by blanks or more padding: a digit after it is refused
            // below.
            padding = true;
            continue;
        }
        const int digit = base64_digit(c);
        if (digit < 0 || padding)
            xml_damage(reader, "a story-file-prefix that is not base64");
        // The mask keeps the accumulator from growing without end. Fewer than eight unread bits
        // remain from the round before, so 24 bits are more than enough.
        bits = (bits << 6 | static_cast<uint32_t>(digit)) & 0xFFFFFF;
        bit_count += 6;
        if (bit_count >= 8) {
            bit_count -= 8;
            // Bytes past the limit are not stored, but the remaining characters are still checked
            // for being base64.
            if (bytes.size() < longest_prefix)
                bytes.push_back(static_cast<uint8_t>(bits >> bit_count));
        }
    }
    return bytes;
}

// The one gate through which routine, sequence point, global and array addresses pass. The text in
// what is reported only when the field is missing. The range is tested on the signed 64-bit value,
// before the cast could turn a negative number into a large address.
uint32_t story_address(const XmlReader& reader, const NumberField& field, const char* what)
{
    if (!field.given)
        xml_damage(reader, what);
    if (field.value < 0 || field.value >= int64_t{largest_story})
        xml_damage(reader, "an address past the largest story");
    return static_cast<uint32_t>(field.value);
}

// Numbers are read with a wider range than a DebugValue is given here, so the 32-bit signed range
// is enforced at this point, before the cast.
int32_t value_from(const XmlReader& reader, const NumberField& field)
{
    if (!field.given)
        xml_damage(reader, "a name without its value");
    if (field.value < INT32_MIN || field.value > INT32_MAX)
        xml_damage(reader, "a value out of range");
    return static_cast<int32_t>(field.value);
}

// A field of the record, at the end of its element (depth: the element's own, the root
// being 1).
void take_field(const XmlReader& reader, PendingRecord& record, std::size_t depth,
                const std::array<char, longest_element_name + 1>& element, const std::string& text)
{
    // Depth 3 is a direct child of the record. The fields are stored whatever the record's kind,
    // and finish_record later picks those its kind needs; a field given twice keeps the later
    // value.
    if (depth == 3) {
        if (element_is(element, "identifier")) {
            record.named = true;
            record.name = name_from(text);
        } else if (element_is(element, "value")) {
            record.value = number_from(reader, text);
        } else if (element_is(element, "address")) {
            record.address = number_from(reader, text);
        } else if (element_is(element, "byte-count")) {
            // A given-path replaces whatever is there, while a resolved-path only fills an empty
            // path, so the given one wins in either order.
            record.byte_count = number_from(reader, text);
        } else if (element_is(element, "given-path") || (element_is(element, "resolved-path") && record.path.empty())) {
            // The file's own name, without its folders, as the listing's comments show it.
            std::size_t start = text.find_last_of("/\\");
            // "C:\game\lib\parser.h" and "lib/parser.h" both become "parser.h". A path without a
            // separator is kept whole, since find_last_of then gives npos.
            record.path = name_from(text.substr(start == std::string::npos ? 0 : start + 1));
        }
        return;
    }
    // An identifier at this depth names the local variable, not the routine, so it must go to the
    // local's own fields.
    if (depth == 4 && record.in_local) {
        if (element_is(element, "identifier")) {
            record.local_named = true;
            record.local_name = name_from(text);
        } else if (element_is(element, "index")) {
            record.local_index = number_from(reader, text);
        }
        return;
    }
    if (depth == 4 && record.in_point && element_is(element, "address")) {
        record.point_address = number_from(reader, text);
        return;
    }
    // The file and line sit one level deeper than the point's address. open[0] is the root, so
    // open[3] is the depth-4 element around this field, still open while its child ends.
    if (depth == 5 && record.in_point && element_is(reader.open[3], "source-code-location")) {
        if (element_is(element, "file-index"))
            record.point_file = number_from(reader, text);
        else if (element_is(element, "line"))
            record.point_line = number_from(reader, text);
    }
}

void finish_local(const XmlReader& reader, PendingRecord& record)
{
    record.in_local = false;
    if (!record.local_named || !record.local_index.given)
        xml_damage(reader, "a local variable without its name or index");
    // A routine of the story machine has at most 15 local variables, numbered from 1.
    if (record.local_index.value < 1 || record.local_index.value > 15)
        xml_damage(reader, "a local variable's index outside 1 to 15");
    append(record.routine.locals,
           DebugLocal{static_cast<uint32_t>(record.local_index.value), record.local_name});
}

void finish_point(const XmlReader& reader, PendingRecord& record)
{
    record.in_point = false;
    // The address is checked here only against the largest story. Whether it lies inside its
    // routine has to wait for finish_record, because the routine's own address may come later in
    // the file.
    const uint32_t address = story_address(reader, record.point_address, "a sequence point without its address");
    if (!record.point_file.given || !record.point_line.given || record.point_file.value < 0 ||
        record.point_line.value < 0)
        xml_damage(reader, "a sequence point without its source file and line");
    append(record.routine.points, DebugSequencePoint{address, static_cast<uint32_t>(record.point_file.value),
                                                     static_cast<uint32_t>(record.point_line.value)});
}

void finish_record(const XmlReader& reader, PendingRecord& record, DebugFile& file, const std::string& text)
{
    if (record.kind == RecordKind::other)
        return;
    // The prefix and the sources are handled before the test for an identifier because neither has
    // to have one. The prefix is also the one kind that uses the text of the element itself.
    if (record.kind == RecordKind::prefix) {
        file.story_prefix = prefix_from(reader, text);
        return;
    }
    if (record.kind == RecordKind::source) {
        if (!record.index.given || record.index.value < 0)
            xml_damage(reader, "a source without its index");
        append(file.sources, DebugSource{static_cast<uint32_t>(record.index.value), record.path});
        return;
    }
    if (!record.named)
        xml_damage(reader, "a record without its identifier");
    switch (record.kind) {
    case RecordKind::routine: {
        DebugRoutine& routine = record.routine;
        routine.name = record.name;
        routine.address = story_address(reader, record.address, "a routine without its address");
        // The size is compared with the room left after the address, which story_address has
        // already put below the largest story, so the difference is positive and address plus size
        // stays within it.
        if (!record.byte_count.given || record.byte_count.value < 0 ||
            record.byte_count.value > int64_t{largest_story} - routine.address)
            xml_damage(reader, "a routine without a byte count that fits a story");
        routine.byte_count = static_cast<uint32_t>(record.byte_count.value);
        // The first comparison guards the second: with a point before its routine, the unsigned
        // difference would wrap round. A routine at 1000 with 20 bytes may have points from 1000
        // to 1019; one with no bytes may have none.
        for (const DebugSequencePoint& point : routine.points)
            if (point.address < routine.address || point.address - routine.address >= routine.byte_count)
                xml_damage(reader, "a sequence point outside its routine");
        // The sort has to be stable, because the loop below takes the last of several equal
        // indexes as the one the file gave last.
        std::stable_sort(routine.locals.begin(), routine.locals.end(),
                         [](const DebugLocal& a, const DebugLocal& b) { return a.index < b.index; });
        // One name a local, the later one where the file names a local twice: at most 15.
        std::vector<DebugLocal> locals;
        for (DebugLocal& local : routine.locals) {
            if (!locals.empty() && locals.back().index == local.index)
                locals.back() = std::move(local);
            else
                locals.push_back(std::move(local));
        }
        routine.locals = std::move(locals);
        std::stable_sort(routine.points.begin(), routine.points.end(),
                         [](const DebugSequencePoint& a, const DebugSequencePoint& b) { return a.address < b.address; });
        // This moves the routine out of the pending record, which is harmless because the next
        // second-level element starts with a fresh record.
        append(file.routines, std::move(routine));
        return;
    }
    case RecordKind::global:
        append(file.globals,
               DebugGlobal{record.name, story_address(reader, record.address, "a global variable without its address")});
        return;
    // An array's address comes from its value element, where routines and globals use their
    // address element.
    case RecordKind::array: {
        const uint32_t address = story_address(reader, record.value, "an array without its address");
        if (!record.byte_count.given || record.byte_count.value < 0 ||
            record.byte_count.value > int64_t{largest_story} - address)
            xml_damage(reader, "an array without a byte count that fits a story");
        append(file.arrays, DebugArray{record.name, address, static_cast<uint32_t>(record.byte_count.value)});
        return;
    }
    default:
        break;
    }
    // The compiler leaves blanks where a constant's value was not known when it wrote
    // the record.
    if (record.kind == RecordKind::constant && !record.value.given)
        return;
    // Names the compiler made up for its own properties and the like ("inheritance
    // class") are no names of the source's: the story's own names or numbers stand.
    if (record.artificial)
        return;
    // The kinds that end up here differ only in the list they go to. Apart from a constant without
    // a value, which has already been passed over, a missing value is refused.
    DebugValue named{record.name, value_from(reader, record.value)};
    switch (record.kind) {
    case RecordKind::object: append(file.objects, std::move(named)); break;
    case RecordKind::class_object: append(file.classes, std::move(named)); break;
    case RecordKind::attribute: append(file.attributes, std::move(named)); break;
    case RecordKind::property: append(file.properties, std::move(named)); break;
    case RecordKind::action: append(file.actions, std::move(named)); break;
    case RecordKind::fake_action: append(file.fake_actions, std::move(named)); break;
    case RecordKind::constant: append(file.constants, std::move(named)); break;
    default: break;
    }
}

void sort_by_value(std::vector<DebugValue>& values)
{
    // A stable sort keeps records of equal value in the order of the file, which last_with_value
    // needs to find the later one.
    std::stable_sort(values.begin(), values.end(),
                     [](const DebugValue& a, const DebugValue& b) { return a.value < b.value; });
}

// Needs the sources sorted by index. The search finds the first source above the index and steps
// back: with 1, 2, 2, 5, looking for 2 gives the second 2, and looking for 3 lands on the same
// source, whose index differs, so the answer is null.
const DebugSource* source_with_index(const std::vector<DebugSource>& sources, uint32_t file_index)
{
    auto after = std::upper_bound(sources.begin(), sources.end(), file_index,
                                  [](uint32_t i, const DebugSource& source) { return i < source.index; });
    if (after == sources.begin() || (after - 1)->index != file_index)
        return nullptr;
    return &*(after - 1);
}

// The whole file read: what holds between records.
void settle(const XmlReader& reader, DebugFile& file)
{
    // Without a prefix check_debug_file would have nothing to compare, and the file of any other
    // story would pass as this one's.
    if (file.story_prefix.empty())
        xml_damage(reader, "no story-file-prefix");
    std::stable_sort(file.routines.begin(), file.routines.end(),
                     [](const DebugRoutine& a, const DebugRoutine& b) { return a.address < b.address; });
    // With the routines in address order it is enough to compare neighbours. After a routine at
    // 100 with 20 bytes the next may begin at 120 but not at 119. Equal addresses are refused even
    // when the first has no bytes, so debug_routine_at has at most one match.
    for (std::size_t i = 1; i < file.routines.size(); ++i) {
        const DebugRoutine& before = file.routines[i - 1];
        const DebugRoutine& routine = file.routines[i];
        if (routine.address == before.address || routine.address - before.address < before.byte_count)
            fatal_format("\nFatal: debug file damaged: routine %s begins inside routine %s\n", routine.name.c_str(),
                         before.name.c_str());
    }
    std::stable_sort(file.sources.begin(), file.sources.end(),
                     [](const DebugSource& a, const DebugSource& b) { return a.index < b.index; });
    // This must follow the sorting of the sources, which source_with_index searches by halves. It
    // can only be done once the whole file is read, as a source may be listed after the routine
    // that uses it.
    for (const DebugRoutine& routine : file.routines)
        for (const DebugSequencePoint& point : routine.points)
            if (source_with_index(file.sources, point.file_index) == nullptr)
                fatal_format("\nFatal: debug file damaged: routine %s names a source file it does not list\n",
                             routine.name.c_str());
    // From here on the lists are only searched, never added to: the lookups rely on this order.
    std::stable_sort(file.globals.begin(), file.globals.end(),
                     [](const DebugGlobal& a, const DebugGlobal& b) { return a.address < b.address; });
    std::stable_sort(file.arrays.begin(), file.arrays.end(),
                     [](const DebugArray& a, const DebugArray& b) { return a.address < b.address; });
    for (std::vector<DebugValue>* values : {&file.objects, &file.classes, &file.attributes, &file.properties,
                                            &file.actions, &file.fake_actions, &file.constants})
        sort_by_value(*values);
}

// The last record with the value, for a name given twice is the later one's.
const DebugValue* last_with_value(const std::vector<DebugValue>& values, int64_t value)
{
    auto after = std::upper_bound(values.begin(), values.end(), value,
                                  [](int64_t v, const DebugValue& record) { return v < record.value; });
    if (after == values.begin() || (after - 1)->value != value)
        return nullptr;
    return &*(after - 1);
}

// Gives null when no record has the number. The comparison is made in 64 bits, so a record with
// the value -1 is not mistaken for the number 4294967295.
const char* name_of(const std::vector<DebugValue>& values, uint32_t number)
{
    const DebugValue* found = last_with_value(values, number);
    return found == nullptr ? nullptr : found->name.c_str();
}

[[noreturn]] void refuse_placement(const char* kind, const std::string& name, const char* where)
{
    fatal_format("\nFatal: debug file damaged: %s %s lies %s\n", kind, name.c_str(), where);
}

}  // namespace

// Everything is gathered in a local DebugFile and moved into debug_file only after settle has
// accepted it, so the shared one never holds a half-read file. It does not look at the story:
// check_debug_file does that afterwards.
void read_debug_file(const char* path)
{
    XmlReader reader;
    open_xml(reader, path);
    DebugFile file;
    try {
        PendingRecord record;
        XmlToken token;
        std::string text;
        for (;;) {
            next_xml_event(reader, token);
            if (token.event == XmlEvent::end_of_file)
                break;
            if (token.event == XmlEvent::text) {
                // The text of one element may arrive in several pieces, which are joined here.
                // What goes beyond the limit is dropped without an error.
                if (text.size() < longest_xml_text)
                    text.append(token.text, 0, longest_xml_text - text.size());
                continue;
            }
            // At a start tag the reader already counts the new element; at an end tag it has
            // already left it, so one is added back. Both tags of an element thus get the same
            // depth: 1 for the root, 2 for a record, 3 for its fields.
            const std::size_t depth = token.event == XmlEvent::start_tag ? reader.depth : reader.depth + 1;
            if (token.event == XmlEvent::start_tag) {
                // Text in front of a child element is dropped, so a field's text is what stands
                // directly before its end tag.
                text.clear();
                if (depth == 1 && !element_is(token.name, "inform-story-file"))
                    xml_damage(reader, "not an inform-story-file");
                if (depth == 2) {
                    record = PendingRecord{};
                    record.kind = kind_of(token.name.data());
                    if (record.kind == RecordKind::source && !token.index_attribute.empty())
                        record.index = number_from(reader, token.index_attribute);
                }
                // The mark belongs to the start tag, so it is noted now, although the name itself
                // is stored only at the end tag.
                if (depth == 3 && element_is(token.name, "identifier"))
                    record.artificial = token.artificial;
                if (depth == 3 && record.kind == RecordKind::routine) {
                    if (element_is(token.name, "local-variable")) {
                        // Until the end tag resets this flag, take_field sends the fields one
                        // level down to the local. The fields are cleared so that a local lacking
                        // its index cannot inherit the one before it.
                        record.in_local = true;
                        record.local_named = false;
                        record.local_index = {};
                    } else if (element_is(token.name, "sequence-point")) {
                        record.in_point = true;
                        record.point_address = {};
                        record.point_file = {};
                        record.point_line = {};
                    }
                }
                continue;
            }
            // The ends of local variables and sequence points are tested before the general case,
            // because they complete a part of the routine instead of giving a field. The fields
            // inside them are deeper and reach take_field.
            if (depth == 2)
                finish_record(reader, record, file, text);
            else if (depth == 3 && record.in_local && element_is(token.name, "local-variable"))
                finish_local(reader, record);
            else if (depth == 3 && record.in_point && element_is(token.name, "sequence-point"))
                finish_point(reader, record);
            else if (depth >= 3 && record.kind != RecordKind::other)
                take_field(reader, record, depth, token.name, text);
            text.clear();
        }
        // A file that ends without any element has never met the test of the root's name above, so
        // it is caught here.
        if (!reader.root_seen)
            xml_damage(reader, "not an inform-story-file");
        settle(reader, file);
        file.loaded = true;
        debug_file = std::move(file);
    } catch (const std::bad_alloc&) {
        fatal("\nFatal: insufficient memory\n");
    }
}

void clear_debug_file()
{
    debug_file = DebugFile{};
}

// Ties the file that was read to the story in memory, so the story and its header must be loaded
// first. Nothing is checked when no debug file is loaded.
void check_debug_file()
{
    if (!debug_file.loaded)
        return;
    const std::vector<uint8_t>& prefix = debug_file.story_prefix;
    // The length is tested first, so that the loop reads only addresses inside the story.
    if (prefix.size() > story.story_size)
        fatal("\nFatal: debug file does not belong to this story\n");
    for (uint32_t i = 0; i < prefix.size(); ++i) {
        uint32_t address = i;
        if (fetch_byte(address) != prefix[i])
            fatal("\nFatal: debug file does not belong to this story\n");
    }
    // In versions 6 and 7 the file counts routine addresses from the start of the code area given
    // by the header's routines offset; in the others they are story addresses already. Arrays and
    // globals are never shifted.
    debug_file.code_base = story_header.version == 6 || story_header.version == 7
                               ? story_header.routines_offset * version_params.length_scale
                               : 0;
    const uint32_t base = debug_file.code_base;
    // Each subtraction is covered by the test before it, so none can wrap below zero. In a story
    // of 1000 bytes with a base of 200, a routine of 50 bytes may have a file address of at most
    // 750.
    for (const DebugRoutine& routine : debug_file.routines)
        if (routine.byte_count > story.story_size || base > story.story_size - routine.byte_count ||
            routine.address > story.story_size - routine.byte_count - base)
            refuse_placement("routine", routine.name, "past the end of the story");
    for (const DebugArray& array : debug_file.arrays)
        if (array.byte_count > story.story_size || array.address > story.story_size - array.byte_count)
            refuse_placement("array", array.name, "past the end of the story");
    const uint32_t globals = story_header.globals;
    // The table holds 240 globals of two bytes each, hence 480 bytes. An odd distance from its
    // start would point into the middle of a global.
    for (const DebugGlobal& global : debug_file.globals)
        if (global.address < globals || global.address - globals >= 480 || (global.address - globals) % 2 != 0)
            refuse_placement("global variable", global.name, "outside the globals table");
}

// Turns an address as the debug file counts it into a story address; debug_routine_at and
// debug_point_at do the reverse before they search.
uint32_t debug_code_address(uint32_t file_address)
{
    return file_address + debug_file.code_base;
}

// Finds a routine only by the exact address where it begins: an address further inside it gives
// null. The test against code_base comes first because the unsigned subtraction would otherwise
// wrap round.
const DebugRoutine* debug_routine_at(uint32_t story_address)
{
    if (story_address < debug_file.code_base)
        return nullptr;
    const uint32_t address = story_address - debug_file.code_base;
    const std::vector<DebugRoutine>& routines = debug_file.routines;
    auto found = std::lower_bound(routines.begin(), routines.end(), address,
                                  [](const DebugRoutine& routine, uint32_t a) { return routine.address < a; });
    if (found == routines.end() || found->address != address)
        return nullptr;
    return &*found;
}

const char* debug_local_name(const DebugRoutine& routine, uint32_t index)
{
    for (const DebugLocal& local : routine.locals)
        if (local.index == index)
            return local.name.c_str();
    return nullptr;
}

// Takes a story address, like debug_routine_at, and wants an exact match. When several points
// share an address the first in the file is returned, since the sort was stable and lower_bound
// stops at the first.
const DebugSequencePoint* debug_point_at(const DebugRoutine& routine, uint32_t story_address)
{
    if (story_address < debug_file.code_base)
        return nullptr;
    const uint32_t address = story_address - debug_file.code_base;
    auto found = std::lower_bound(routine.points.begin(), routine.points.end(), address,
                                  [](const DebugSequencePoint& point, uint32_t a) { return point.address < a; });
    if (found == routine.points.end() || found->address != address)
        return nullptr;
    return &*found;
}

const char* debug_source_name(uint32_t file_index)
{
    const DebugSource* source = source_with_index(debug_file.sources, file_index);
    return source == nullptr ? nullptr : source->name.c_str();
}

// Numbers count from 0, two bytes apart: global 3 is looked for at the start of the table plus 6.
// Of several names for one address, the last in the file is returned.
const char* debug_global_name(uint32_t number)
{
    const std::vector<DebugGlobal>& globals = debug_file.globals;
    const uint32_t address = story_header.globals + 2 * number;
    auto after = std::upper_bound(globals.begin(), globals.end(), address,
                                  [](uint32_t a, const DebugGlobal& global) { return a < global.address; });
    if (after == globals.begin() || (after - 1)->address != address)
        return nullptr;
    return (after - 1)->name.c_str();
}

// Objects and classes are numbered alike, so a number not found among the objects is tried among
// the classes.
const char* debug_object_name(uint32_t number)
{
    const char* name = name_of(debug_file.objects, number);
    return name != nullptr ? name : name_of(debug_file.classes, number);
}

const char* debug_attribute_name(uint32_t number)
{
    return name_of(debug_file.attributes, number);
}

const char* debug_property_name(uint32_t number)
{
    return name_of(debug_file.properties, number);
}

const char* debug_action_name(uint32_t number)
{
    const char* name = name_of(debug_file.actions, number);
    if (name == nullptr)
        name = name_of(debug_file.fake_actions, number);
    // A leading "##" is skipped by moving the pointer, so "##Take" is returned as "Take". A name
    // of just "##" stays as it is, as nothing would be left of it.
    if (name != nullptr && name[0] == '#' && name[1] == '#' && name[2] != '\0')
        name += 2;
    return name;
}

/*
 * Turns an XML file into a stream of events, one for each call of next_xml_event: start tag, text,
 * end tag, end of file. The caller first runs open_xml, which checks the size and sets up the
 * block buffer, then calls next_xml_event until it reports the end. Bytes flow through peek_char
 * and take_char, the helpers build names, values and text from them, and the result lands in the
 * caller's XmlToken. The XmlReader holds all state between calls, including the stack of open
 * element names that end tags are checked against. Malformed input ends in xml_damage; overlong
 * names and text are cut instead.
 */
#include "debug_xml.h"

#include <cstring>
#include <new>

#include "fatal.h"

namespace {

// Bytes are returned as 0 to 255, so -1 cannot be mistaken for one. It is neither a space nor a
// name character, so the loops that test for those stop at the end of the file too.
constexpr int end_of_input = -1;
constexpr std::size_t read_block = 8192;
// An index attribute is a small number; more is kept cut.
constexpr std::size_t longest_attribute_value = 15;

// Returns the next byte without consuming it, and refills the buffer only once every byte in it
// has been taken. After the end has been seen, at_end keeps further calls from reading again.
int peek_char(XmlReader& reader)
{
    if (reader.position == reader.filled) {
        if (reader.at_end)
            return end_of_input;
        reader.filled = std::fread(reader.buffer.data(), 1, reader.buffer.size(), reader.file.get());
        reader.position = 0;
        if (reader.filled == 0) {
            // A read of nothing means either an error or the end; only the stream's error flag
            // tells them apart.
            if (std::ferror(reader.file.get()))
                fatal("\nFatal: debug file read error\n");
            reader.at_end = true;
            return end_of_input;
        }
    }
    // Without the cast, a byte of 0xFF could come out as -1 where char is signed and look like the
    // end of the file.
    return static_cast<unsigned char>(reader.buffer[reader.position]);
}

int take_char(XmlReader& reader)
{
    const int c = peek_char(reader);
    if (c != end_of_input) {
        ++reader.position;
        // Position starts again with each block, while offset counts from the start of the file,
        // for the damage messages.
        ++reader.offset;
    }
    return c;
}

int take_or_fail(XmlReader& reader, const char* what)
{
    const int c = take_char(reader);
    if (c == end_of_input)
        xml_damage(reader, what);
    return c;
}

bool is_space(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_name_char(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == ':' || c == '.';
}

void skip_spaces(XmlReader& reader)
{
    while (is_space(peek_char(reader)))
        take_char(reader);
}

// Reads the whole name but stores only its first longest_element_name characters. Start and end
// tags are cut alike, so an overlong name still matches its own end tag.
void read_name(XmlReader& reader, std::array<char, longest_element_name + 1>& name)
{
    std::size_t length = 0;
    while (is_name_char(peek_char(reader))) {
        const int c = take_char(reader);
        if (length < longest_element_name)
            name[length++] = static_cast<char>(c);
    }
    name[length] = '\0';
    if (length == 0)
        xml_damage(reader, "a tag without a name");
}

// Characters past the limit are dropped without complaint, so the parse stays in step with the
// file while memory stays bounded.
void keep_char(std::string& text, std::size_t limit, char c)
{
    if (text.size() < limit)
        text.push_back(c);
}

// After the '&': the entity or character reference up to its ';'. A character outside
// printable ASCII is kept as '?': names and file names are printed as plain text.
char read_entity(XmlReader& reader)
{
    char entity[12];
    std::size_t length = 0;
    for (;;) {
        const int c = take_or_fail(reader, "the file ends inside an entity");
        if (c == ';')
            break;
        // The length test leaves room for the closing zero. The others catch a bare '&', as in "a
        // & b", at the first character that cannot belong to an entity.
        if (length == sizeof entity - 1 || is_space(c) || c == '<' || c == '&')
            xml_damage(reader, "an entity without its ';'");
        entity[length++] = static_cast<char>(c);
    }
    entity[length] = '\0';
    if (std::strcmp(entity, "amp") == 0)
        return '&';
    if (std::strcmp(entity, "lt") == 0)
        return '<';
    if (std::strcmp(entity, "gt") == 0)
        return '>';
    if (std::strcmp(entity, "quot") == 0)
        return '"';
    if (std::strcmp(entity, "apos") == 0)
        return '\'';
    if (entity[0] == '#') {
        // For "#" alone, entity[1] is the closing zero, so the reference counts as decimal and is
        // then refused as empty.
        const bool hex = entity[1] == 'x' || entity[1] == 'X';
        std::size_t i = hex ? 2 : 1;
        if (entity[i] == '\0')
            xml_damage(reader, "an empty character reference");
        // For "&#x41;" the value goes 4, then 4 * 16 + 5 - 4 = 65, which is 'A'. "&#233;" gives
        // 233, above 0x7E, and so becomes '?'.
        uint32_t value = 0;
        for (; entity[i] != '\0'; ++i) {
            const char c = entity[i];
            uint32_t digit;
            if (c >= '0' && c <= '9')
                digit = static_cast<uint32_t>(c - '0');
            else if (hex && c >= 'a' && c <= 'f')
                digit = static_cast<uint32_t>(c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F')
                digit = static_cast<uint32_t>(c - 'A' + 10);
            else
                xml_damage(reader, "a character reference that is not a number");
            // At most eight digits fit in the buffer, so the value stays within 32 bits.
            value = value * (hex ? 16 : 10) + digit;
        }
        if (value >= 0x20 && value <= 0x7E)
            return static_cast<char>(value);
        return '?';
    }
    // No other names can be defined, because a document type with declarations of its own is
    // refused.
    xml_damage(reader, "an unknown entity");
}

// Up to the closing quote, entities decoded.
void read_attribute_value(XmlReader& reader, std::string& value)
{
    const int quote = take_or_fail(reader, "the file ends inside a tag");
    if (quote != '"' && quote != '\'')
        xml_damage(reader, "an attribute value without quotes");
    value.clear();
    for (;;) {
        const int c = take_or_fail(reader, "the file ends inside a tag");
        // Only the kind of quote that opened the value closes it, so "it's" is whole. A quote
        // written as an entity is decoded below and does not end the value.
        if (c == quote)
            return;
        if (c == '<')
            xml_damage(reader, "a '<' inside an attribute value");
        keep_char(value, longest_attribute_value, c == '&' ? read_entity(reader) : static_cast<char>(c));
    }
}

// Skips to just after the given ending ("?>", "-->"), which must come before the file ends.
void skip_past(XmlReader& reader, const char* ending, const char* what)
{
    const std::size_t length = std::strlen(ending);
    std::size_t matched = 0;
    while (matched < length) {
        const int c = take_or_fail(reader, what);
        if (c == ending[matched])
            ++matched;
        else
            matched = c == ending[0] ? 1 : 0;
    }
}

void expect_text(XmlReader& reader, const char* expected, const char* what)
{
    // The end of the file also differs from any expected character, so it is reported with the
    // same message.
    for (const char* p = expected; *p != '\0'; ++p)
        if (take_char(reader) != static_cast<unsigned char>(*p))
            xml_damage(reader, what);
}

// After "<!": a comment, a CDATA section (its text added to token.text; true), or a
// document type declaration without an internal subset.
bool read_markup_declaration(XmlReader& reader, XmlToken& token)
{
    // Only peeked at, because expect_text must still find this character as the first of its text.
    const int c = peek_char(reader);
    if (c == '-') {
        expect_text(reader, "--", "a damaged comment");
        skip_past(reader, "-->", "the file ends inside a comment");
        return false;
    }
    if (c == '[') {
        expect_text(reader, "[CDATA[", "a damaged CDATA section");
        if (reader.depth == 0)
            xml_damage(reader, "text outside the root element");
        // The two characters before the one read are held back until it is known that they
        // do not begin the "]]>" that ends the section.
        int older = -1;
        // For "ab]]>" the 'a' is kept when the first ']' arrives and the 'b' when the second does.
        // At '>' the two brackets are still held and are dropped, which leaves "ab".
        int newer = -1;
        for (;;) {
            const int d = take_or_fail(reader, "the file ends inside a CDATA section");
            if (d == '>' && older == ']' && newer == ']')
                break;
            if (older != -1)
                keep_char(token.text, longest_xml_text, static_cast<char>(older));
            older = newer;
            newer = d;
        }
        return true;
    }
    for (;;) {
        const int d = take_or_fail(reader, "the file ends inside a declaration");
        if (d == '>')
            return false;
        if (d == '[' || d == '<')
            xml_damage(reader, "a document type with declarations of its own");
    }
}

void read_end_tag(XmlReader& reader, XmlToken& token)
{
    read_name(reader, token.name);
    skip_spaces(reader);
    if (take_char(reader) != '>')
        xml_damage(reader, "a damaged end tag");
    // The depth test comes first, since with nothing open there is no entry at depth - 1 to
    // compare with.
    if (reader.depth == 0 || std::strcmp(reader.open[reader.depth - 1].data(), token.name.data()) != 0)
        xml_damage(reader, "an end tag that does not match its start tag");
    --reader.depth;
    if (reader.depth == 0)
        reader.root_closed = true;
    token.event = XmlEvent::end_tag;
}

void read_start_tag(XmlReader& reader, XmlToken& token)
{
    read_name(reader, token.name);
    if (reader.depth == 0 && reader.root_closed)
        xml_damage(reader, "a second root element");
    // Tested before the name is pushed at the end of this function, so depth never passes
    // deepest_nesting.
    if (reader.depth == deepest_nesting)
        xml_damage(reader, "elements nested too deeply");
    // Cleared here and not for end tags or text, so both attributes keep the last start tag's
    // values until the next one.
    token.index_attribute.clear();
    token.artificial = false;
    for (;;) {
        // Noted before the spaces are skipped: an attribute needs a space before it, so a="1"b="2"
        // is refused, while '>' and '/' need none.
        const bool spaced = is_space(peek_char(reader));
        skip_spaces(reader);
        const int c = take_or_fail(reader, "the file ends inside a tag");
        if (c == '>')
            break;
        if (c == '/') {
            if (take_char(reader) != '>')
                xml_damage(reader, "a damaged empty-element tag");
            // The element is still pushed below, so next_xml_event can pop it and report its end
            // on the next call.
            reader.pending_end_tag = true;
            break;
        }
        if (!spaced || !is_name_char(c))
            xml_damage(reader, "a damaged tag");
        std::array<char, longest_element_name + 1> attribute{};
        attribute[0] = static_cast<char>(c);
        std::size_t length = 1;
        while (is_name_char(peek_char(reader))) {
            const int d = take_char(reader);
            if (length < longest_element_name)
                attribute[length++] = static_cast<char>(d);
        }
        attribute[length] = '\0';
        skip_spaces(reader);
        if (take_char(reader) != '=')
            xml_damage(reader, "an attribute without a value");
        skip_spaces(reader);
        std::string value;
        // Every attribute's value is read and checked, though only "index" and "artificial" are
        // kept.
        read_attribute_value(reader, value);
        if (std::strcmp(attribute.data(), "index") == 0)
            token.index_attribute = value;
        if (std::strcmp(attribute.data(), "artificial") == 0)
            token.artificial = value == "true";
    }
    reader.open[reader.depth++] = token.name;
    reader.root_seen = true;
    token.event = XmlEvent::start_tag;
}

}  // namespace

// Must not return: read_entity, for one, has no value to give after calling it. The offset printed
// is the number of bytes taken so far.
void xml_damage(const XmlReader& reader, const char* what)
{
    fatal_format("\nFatal: debug file damaged at byte %lu: %s\n", static_cast<unsigned long>(reader.offset), what);
}

void open_xml(XmlReader& reader, const char* path)
{
    // Drops the depth, flags and buffer position left by an earlier file.
    reader = XmlReader{};
    reader.file.reset(std::fopen(path, "rb"));
    if (!reader.file)
        fatal("\nFatal: debug file not found\n");
    // The size, by a seek to the end: a file too large is refused before it is read.
    if (std::fseek(reader.file.get(), 0, SEEK_END) != 0)
        fatal("\nFatal: debug file read error\n");
    const long size = std::ftell(reader.file.get());
    // Back to the start, or the first read would find the end. A negative size is refused before
    // the cast below would turn it into a huge number.
    if (size < 0 || std::fseek(reader.file.get(), 0, SEEK_SET) != 0)
        fatal("\nFatal: debug file read error\n");
    if (static_cast<uint64_t>(size) > largest_debug_file)
        fatal("\nFatal: debug file too large\n");
    try {
        reader.buffer.assign(read_block, 0);
    } catch (const std::bad_alloc&) {
        fatal("\nFatal: insufficient memory\n");
    }
}

// Comments and processing instructions are passed over without an event. They and CDATA sections
// split text, so "a<!-- x -->b" gives two text events, and a caller that wants the whole must join
// them.
void next_xml_event(XmlReader& reader, XmlToken& token)
{
    token.text.clear();
    if (reader.pending_end_tag) {
        reader.pending_end_tag = false;
        // An empty element such as <a/> gives a start and then an end event, just as <a></a> does.
        token.name = reader.open[--reader.depth];
        if (reader.depth == 0)
            reader.root_closed = true;
        token.event = XmlEvent::end_tag;
        return;
    }
    for (;;) {
        int c = peek_char(reader);
        if (c == end_of_input) {
            if (reader.depth > 0)
                xml_damage(reader, "the file ends inside an element");
            // A file with no element at all also ends here; root_seen is set only by a start tag.
            token.event = XmlEvent::end_of_file;
            return;
        }
        if (c != '<') {
            // Text runs to the next tag; outside the root only blanks may stand.
            bool blank = true;
            while ((c = peek_char(reader)) != end_of_input && c != '<') {
                take_char(reader);
                if (!is_space(c))
                    blank = false;
                if (reader.depth == 0) {
                    if (!blank)
                        xml_damage(reader, "text outside the root element");
                    // Skips keep_char, so blanks outside the root leave no text behind.
                    continue;
                }
                keep_char(token.text, longest_xml_text, c == '&' ? read_entity(reader) : static_cast<char>(c));
            }
            if (reader.depth > 0) {
                // Text of blanks alone, such as the indentation between tags, is reported as well.
                token.event = XmlEvent::text;
                return;
            }
            continue;
        }
        take_char(reader);
        c = take_or_fail(reader, "the file ends inside a tag");
        if (c == '?') {
            skip_past(reader, "?>", "the file ends inside a processing instruction");
        } else if (c == '!') {
            if (read_markup_declaration(reader, token)) {
                token.event = XmlEvent::text;
                return;
            }
        } else if (c == '/') {
            read_end_tag(reader, token);
            return;
        } else {
            // The name starts with the character just taken.
            if (!is_name_char(c))
                xml_damage(reader, "a damaged tag");
            // Stepping back is possible because take_char never refills: the character just taken
            // is still in the buffer, and position is at least 1.
            --reader.position;
            --reader.offset;
            read_start_tag(reader, token);
            return;
        }
    }
}

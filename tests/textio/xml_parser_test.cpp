/*
 * Feeds short XML documents to the parser and compares the log of its callbacks, or its result
 * code, with exact expected values. Parse sets up a fresh parser over a memory source, runs it to
 * its end and returns the code, the logged events and the final line; EventLog supplies the
 * callbacks and stamps each event with the parser's position at that moment. Most cases therefore
 * pin down order, depth, line and source offset all at once. The later tests drive the parser and
 * its readers directly, to check states, restarts, limits, error texts, UTF-8 decoding, line
 * reading and the attribute list helpers.
 */
#include "textio/xml_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace oxe {
namespace {

// Makes UTF-16 text printable so that events compare as plain ASCII. A line break becomes the two
// characters backslash and n, and anything else outside the printable range becomes its code in
// decimal, not hex: U+00E9 reads as <U+233>.
std::string Narrow(const char16_t* text, int32_t n) {
  std::string out;
  for (int32_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c >= 0x20 && c < 0x80) out += static_cast<char>(c);
    else out += "<U+" + std::to_string(c) + ">";
  }
  return out;
}

// Records every event as one line: kind, name or text, flags, and the
// parser's depth, line and offset at the callback.
struct EventLog {
  // Must be set before the run, since Where() reads the live parser inside each callback.
  XmlParser* parser = nullptr;
  std::vector<std::string> events;
  int stop_after = -1;  // answer false at this event index

  std::string Where() const {
    return " d" + std::to_string(parser->depth) + " l" + std::to_string(parser->line) + " o" +
           std::to_string(parser->offset);
  }
  // The event is recorded before the answer is worked out, so a refused event is still in the log.
  // With stop_after = 2 the first two events answer true and the third false; a negative value
  // never stops.
  bool Add(std::string event) {
    events.push_back(std::move(event) + Where());
    return stop_after < 0 || static_cast<int>(events.size()) <= stop_after;
  }
  // The attributes arrive as name, NUL, value, NUL and so on, closed by an empty name. Each round
  // must step over both strings, or the next round would take a value for a name and miss the end
  // of the list.
  static bool Start(const char16_t* name, int32_t n, const char16_t* attributes, bool empty, void* user) {
    std::string text = std::string(empty ? "E " : "S ") + Narrow(name, n);
    for (const char16_t* a = attributes; *a != 0;) {
      text += " " + Narrow(a, XmlStringLength(a));
      SkipXmlString(&a);
      text += "=" + Narrow(a, XmlStringLength(a));
      SkipXmlString(&a);
    }
    return static_cast<EventLog*>(user)->Add(text);
  }
  // A lower-case "e" marks the end reported for an empty tag and "/" that of a closing tag, so the
  // log tells <b/> from <b></b>.
  static bool End(const char16_t* name, int32_t n, bool empty, void* user) {
    return static_cast<EventLog*>(user)->Add(std::string(empty ? "e " : "/ ") + Narrow(name, n));
  }
  static bool Text(const char16_t* text, int32_t n, void* user) {
    return static_cast<EventLog*>(user)->Add("T '" + Narrow(text, n) + "'");
  }
};

// Hands over at most `piece` characters per call.
struct PieceReader {
  XmlMemorySource source;
  int32_t piece;
  // Shrinks the room offered and leaves the rest to the ordinary UTF-8 reader, which makes reads
  // end in the middle of tags, references and CDATA marks.
  static int Read(char16_t* destination, int32_t room, int32_t* count, int32_t* limit, void* user) {
    auto* r = static_cast<PieceReader*>(user);
    return ReadXmlUtf8Memory(destination, room < r->piece ? room : r->piece, count, limit, &r->source);
  }
};

struct Parsed {
  int code;
  std::vector<std::string> events;
  int32_t line;
};

struct Options {
  bool trim = true;
  int32_t memory = 1024;  // characters, text buffer and attribute area together
  const XmlEntity* entities = nullptr;
  int stop_after = -1;
  int32_t attribute_area = 0;  // overrides the even split when set
  int32_t piece = 0;           // characters per read, 0 for all the room
};

// The parser, its memory and the source are locals, so only copies leave this function: the events
// are strings of their own and the line is read after the run.
Parsed Parse(const std::string& utf8, Options options = {}) {
  XmlParser parser;
  InitXmlParser(&parser);
  std::vector<char16_t> memory(static_cast<size_t>(options.memory));
  XmlMemorySource source{utf8.data(), static_cast<int64_t>(utf8.size()), 0};
  EventLog log;
  log.parser = &parser;
  log.stop_after = options.stop_after;
  // Takes a copy of the source, so the piecewise reader advances its own position and not that of
  // `source`.
  PieceReader pieces{source, options.piece};
  SetXmlReadCallback(&parser, options.piece > 0 ? &PieceReader::Read : &ReadXmlUtf8Memory);
  SetXmlReadUserData(&parser, options.piece > 0 ? static_cast<void*>(&pieces) : &source);
  SetXmlBuffer(&parser, memory.data(), options.memory);
  // Has to follow SetXmlBuffer, whose even split it replaces. The tests only make the area smaller
  // than its half, which keeps it inside the memory.
  if (options.attribute_area > 0) parser.attributes_capacity = options.attribute_area;
  SetXmlTrimBlanks(&parser, options.trim);
  SetXmlEntityTable(&parser, options.entities);
  SetXmlStartElementCallback(&parser, &EventLog::Start);
  SetXmlEndElementCallback(&parser, &EventLog::End);
  SetXmlCharactersCallback(&parser, &EventLog::Text);
  SetXmlCallbackUserData(&parser, &log);
  ResetXmlParser(&parser);
  const int code = RunXmlParser(&parser, nullptr);
  return {code, log.events, parser.line};
}

using Events = std::vector<std::string>;

TEST(XmlParser, ElementsAndEmptyTagsReportDepthsAndFlags) {
  const Parsed p = Parse("<a><b/></a>");
  EXPECT_EQ(p.code, 0);
  // An element's start is reported before the depth rises and its end after the depth has fallen,
  // so both carry the same depth. The offset is that of the tag's "<": 0, 3 and 7 here.
  EXPECT_EQ(p.events, (Events{"S a d0 l1 o0", "E b d1 l1 o3", "e b d1 l1 o3", "/ a d0 l1 o7"}));
  // Trim-blanks drops line breaks after tags: no text event, lines still counted.
  const Parsed lines = Parse("<a>\n  <b/>\r\n</a>");
  EXPECT_EQ(lines.events, (Events{"S a d0 l1 o0", "E b d1 l2 o6", "e b d1 l2 o6", "/ a d0 l3 o12"}));
}

TEST(XmlParser, TextRunsWithoutTrimmingCarryTheirLines) {
  const Parsed p = Parse("<r>\n<a/>\n</r>", {.trim = false});
  // A text event carries the line on which the text begins; its own line breaks are counted only
  // after the callback, so the first '\n' says l1 and the element after it l2.
  EXPECT_EQ(p.events, (Events{"S r d0 l1 o0", "T '\\n' d1 l1 o3", "E a d1 l2 o4", "e a d1 l2 o4",
                              "T '\\n' d1 l2 o8", "/ r d0 l3 o9"}));
}

TEST(XmlParser, PrefixesAreDroppedFromElementsAndKeptOnAttributes) {
  const Parsed p = Parse("<x:item y:z='1'/>");
  EXPECT_EQ(p.events[0], "E item y:z=1 d0 l1 o0");
  // Blanks around "=" are accepted, and no blank is needed between a closing quote and the next
  // name.
  EXPECT_EQ(Parse("<a x = '1' y=\"2\"z='3'>").events[0], "S a x=1 y=2 z=3 d0 l1 o0");
  EXPECT_EQ(Parse("< a >x</ a >").events,
            (Events{"S a d0 l1 o0", "T 'x' d1 l1 o5", "/ a d0 l1 o6"}));
}

// Tags are not matched against each other: a closing tag with nothing open takes the depth to -1,
// a wrong name closes the element all the same, and elements left open at the end are no error.
TEST(XmlParser, LenientAboutStructure) {
  const Parsed stray = Parse("</a>");
  EXPECT_EQ(stray.code, 0);
  EXPECT_EQ(stray.events, (Events{"/ a d-1 l1 o0"}));
  EXPECT_EQ(Parse("<a></b>").code, 0);
  EXPECT_EQ(Parse("<a><b>").code, 0);
  EXPECT_EQ(Parse("<a t='x<y'/>").events[0], "E a t=x<y d0 l1 o0");
}

TEST(XmlParser, ReferencesDecodeInTextAndAttributes) {
  EXPECT_EQ(Parse("a &amp; b &#65;&#x42;").events, (Events{"T 'a & b AB' d0 l1 o0"}));
  EXPECT_EQ(Parse("<a v='&lt;&#x3e;&quot;&apos;'/>").events[0], "E a v=<>\"' d0 l1 o0");
  // A numeric reference without digits gives the character 0, which text may hold because its
  // length is passed along.
  EXPECT_EQ(Parse("&#;&#x;").events, (Events{"T '<U+0><U+0>' d0 l1 o0"}));
  EXPECT_EQ(Parse("&#65601;").events, (Events{"T 'A' d0 l1 o0"}));  // modulo 65536
  // The element after a reference sits at its true source offset.
  EXPECT_EQ(Parse("x&amp;<b/>").events[1], "E b d0 l1 o6");
  // Table names include the "&" and ";", and a pair of null pointers ends the table. Its entries
  // win over the predefined ones, as &lt; giving "L" shows.
  const XmlEntity extra[] = {{"&eacute;", "\xC3\xA9"}, {"&lt;", "L"}, {nullptr, nullptr}};
  EXPECT_EQ(Parse("&eacute;&lt;", {.entities = extra}).events, (Events{"T '<U+233>L' d0 l1 o0"}));
}

TEST(XmlParser, AnEntityOfSeveralCharactersGivesThemAll) {
  // Values may be words ("&true;" is four characters), in text, in
  // attributes and across reads that end inside the reference.
  const XmlEntity extra[] = {{"&true;", "true"}, {"&ne;", "\xE2\x89\xA0"}, {"&nan;", "NaN"},
                             {nullptr, nullptr}};
  EXPECT_EQ(Parse("a&true;b&nan;&ne;", {.entities = extra}).events,
            (Events{"T 'atruebNaN<U+8800>' d0 l1 o0"}));
  EXPECT_EQ(Parse("a&true;b&nan;&ne;", {.entities = extra, .piece = 3}).events,
            (Events{"T 'atruebNaN<U+8800>' d0 l1 o0"}));
  EXPECT_EQ(Parse("<a v='&true;&nan;'/>", {.entities = extra}).events[0], "E a v=trueNaN d0 l1 o0");
  // The reference takes six characters of source but yields four, so the offset must advance by
  // six.
  EXPECT_EQ(Parse("&true;<b/>", {.entities = extra}).events[1], "E b d0 l1 o6");
}

TEST(XmlParser, CdataIsCopiedVerbatimIntoTheRun) {
  EXPECT_EQ(Parse("a<![CDATA[<b>&amp;]]>c").events, (Events{"T 'a<b>&amp;c' d0 l1 o0"}));
  // An empty section causes no text event, yet its 12 characters count: 3 for <r> plus 12 puts the
  // closing tag at 15.
  EXPECT_EQ(Parse("<r><![CDATA[]]></r>").events, (Events{"S r d0 l1 o0", "/ r d0 l1 o15"}));
  // An empty section met one character at a time still counts its source.
  EXPECT_EQ(Parse("<r><![CDATA[]]></r>", {.piece = 1}).events[1], "/ r d0 l1 o15");
}

TEST(XmlParser, CommentsInstructionsAndDeclarationsFireNothing) {
  EXPECT_EQ(Parse("<!---->").events, Events{});
  EXPECT_EQ(Parse("<!-- a\nb --><r/>").events[0], "E r d0 l1 o12");  // comment lines not counted
  // Blank trimming does not apply after an instruction: the line break arrives as text although
  // trimming is on.
  EXPECT_EQ(Parse("<?xml version='1.0'?>\n<r/>").events,
            (Events{"T '\\n' d0 l1 o21", "E r d0 l2 o22", "e r d0 l2 o22"}));
  EXPECT_EQ(Parse("<!DOCTYPE r [ <!ENTITY e \"a>\nb\"> ]>").code, 0);
  EXPECT_EQ(Parse("<!DOCTYPE r SYSTEM \"a>\nb\"><r/>").events[0], "E r d0 l2 o26");
  // No entity is ever defined by a declaration.
  EXPECT_EQ(Parse("<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>").code, kXmlUnknownEntity);
}

struct ErrorCase {
  const char* document;
  int code;
};

// Several rows differ only in where the input stops. "&amp" cut off by the closing quote is a bad
// entity, by the end of the input inside a tag an incomplete tag, and in plain text an end of
// file. "<!>" likewise changes its code once more characters follow. An unquoted value counts as a
// missing one, and only a lower-case x introduces hex digits.
TEST(XmlParser, ErrorCodes) {
  const ErrorCase cases[] = {
      {"<a x></a>", kXmlAttributeWithoutValue},
      {"<a x=1>", kXmlAttributeWithoutValue},
      {"<a 1='2'>", kXmlBadAttributeName},
      {"<1a>", kXmlBadTag},
      {"<a:>", kXmlBadTag},
      {"</a x='1'>", kXmlBadTag},
      {"</a/>", kXmlBadTag},
      {"<a/ x>", kXmlBadTag},
      {"&#X41;", kXmlInvalidLiteralEntity},
      {"&#xG;", kXmlInvalidLiteralEntity},
      {"&#1a;", kXmlInvalidLiteralEntity},
      {"&foo;", kXmlUnknownEntity},
      {"&a b;", kXmlBadEntity},
      {"<a v='&a b;'/>", kXmlBadEntity},
      {"<!-- a -- b -->", kXmlMalformedComment},
      {"<a", kXmlIncompleteTag},
      {"<a x='1", kXmlIncompleteTag},
      {"<a v='&amp'/>", kXmlBadEntity},
      {"<a v='&amp", kXmlIncompleteTag},
      {"<", kXmlIncompleteTag},
      {"<!-- never closed", kXmlIncompleteTag},
      {"<? never closed", kXmlIncompleteTag},
      {"<!DOCTYPE \"never >", kXmlIncompleteTag},
      {"<!>abc", kXmlBadTag},
      {"<!>", kXmlIncompleteTag},
      {"<!", kXmlIncompleteTag},
      {"x<!>abc", kXmlBadTag},
      {"< ![CDATA[x]]>", kXmlBadTag},
      {"<![CDATA[open", kXmlIncompleteCdata},
      {"<![CDA", kXmlBadTag},
      {"text &amp", kXmlEndOfFile},
  };
  for (const ErrorCase& c : cases) EXPECT_EQ(Parse(c.document).code, c.code) << c.document;
}

// Attribute values are kept NUL-separated: a NUL character in a value,
// written or referenced, is refused rather than splitting the list (whose
// readers would then walk past its end).
TEST(XmlParser, ANulCharacterInAnAttributeValueIsRefused) {
  // The explicit length of 29 is needed because the string would otherwise end at the embedded
  // NUL.
  EXPECT_EQ(Parse(std::string("<mo stretchy=\"false\0\x04\">]</mo>", 29)).code, kXmlBadTag);
  EXPECT_EQ(Parse("<a v='x&#0;y'/>").code, kXmlInvalidLiteralEntity);
  EXPECT_EQ(Parse("<a v='x&#x0;'/>").code, kXmlInvalidLiteralEntity);
  EXPECT_EQ(Parse("<a>x&#0;y</a>").code, 0);
}

TEST(XmlParser, ConstructsLongerThanTheBufferEndInErrors) {
  const Options small{.memory = 32};  // 16-character text buffer
  // A run must stay shorter than the text buffer: 15 characters pass in a buffer of 16, while 16
  // are already too many.
  EXPECT_EQ(Parse("<r>" + std::string(15, 'x') + "</r>", small).code, 0);
  EXPECT_EQ(Parse("<r>" + std::string(16, 'x') + "</r>", small).code, kXmlTextTooLong);
  EXPECT_EQ(Parse("<abcdefghijklmnopq/>", small).code, kXmlIncompleteTag);
  EXPECT_EQ(Parse("<!--" + std::string(40, 'c') + "-->", small).code, kXmlIncompleteTag);
  EXPECT_EQ(Parse("<?" + std::string(40, 'x') + "?>", small).code, kXmlIncompleteTag);
  EXPECT_EQ(Parse("<![CDATA[" + std::string(40, 'x') + "]]>", small).code, kXmlTextTooLong);
  // "b" NUL, the value, NUL and the final NUL in an area of 16.
  EXPECT_EQ(Parse("<a b='" + std::string(12, 'v') + "'/>", {.attribute_area = 16}).code, 0);
  EXPECT_EQ(Parse("<a b='" + std::string(13, 'v') + "'/>", {.attribute_area = 16}).code,
            kXmlAttributesTooLong);
  EXPECT_EQ(Parse("<a bcdefghijklmnop='1'/>", {.attribute_area = 16}).code, kXmlAttributesTooLong);
  // Two pairs of one-character strings take 4 * 2 characters plus the final NUL, exactly 9; the
  // longer name "cd" makes it 10.
  EXPECT_EQ(Parse("<a b='1' c='2'>", {.attribute_area = 9}).code, 0);
  EXPECT_EQ(Parse("<a b='1' cd='2'>", {.attribute_area = 9}).code, kXmlAttributesTooLong);
}

TEST(XmlParser, ReadBoundariesDoNotChangeTheEvents) {
  // The same document through buffers of every size that fits its largest
  // construct gives the same events (trim-blanks across reads included).
  const std::string doc = "<r a='x&amp;y'>\n   <b>t&#65;<![CDATA[c]]>u</b>  \r\n  <c/>tail &lt;</r>\n";
  const Parsed reference = Parse(doc);
  // Without a good reference the comparisons below would only compare failures, so the test stops
  // here.
  ASSERT_EQ(reference.code, 0);
  for (int32_t memory = 40; memory < 200; ++memory)
    EXPECT_EQ(Parse(doc, {.memory = memory}).events, reference.events) << memory;
  for (int32_t piece = 1; piece < 8; ++piece)
    EXPECT_EQ(Parse(doc, {.piece = piece}).events, reference.events) << piece;
}

TEST(XmlParser, CallbackStopsConsumeNothing) {
  const Parsed p = Parse("<a><b/></a>", {.stop_after = 2});  // the end of b answers false
  // The log holds the starts of a and b; the third event is the refused one.
  EXPECT_EQ(p.code, kXmlEndElementStopped);
  const Parsed t = Parse("<a>\n<b/>x</a>", {.trim = false, .stop_after = 1});
  EXPECT_EQ(t.code, kXmlCharactersStopped);
  EXPECT_EQ(t.line, 1);  // the text's lines are not yet counted
}

TEST(XmlParser, StatesAndMissingSetup) {
  XmlParser parser;
  InitXmlParser(&parser);
  // The read callback is checked before the buffer, so a parser lacking both reports the callback.
  EXPECT_EQ(StepXmlParser(&parser, nullptr), kXmlNoReadCallback);
  SetXmlReadCallback(&parser, &ReadXmlUtf16Memory);
  EXPECT_EQ(StepXmlParser(&parser, nullptr), kXmlNoBuffer);
  std::u16string doc = u"<a/>";
  XmlMemorySource source{doc.data(), static_cast<int64_t>(doc.size()), 0};
  char16_t memory[64];
  SetXmlReadUserData(&parser, &source);
  SetXmlBuffer(&parser, memory, 64);
  EXPECT_EQ(RunXmlParser(&parser, nullptr), 0);
  EXPECT_EQ(parser.state, kXmlFinished);
  // Stepping a finished parser reports the end of the document, whereas running it again returns
  // 0.
  EXPECT_EQ(StepXmlParser(&parser, nullptr), kXmlEndOfDocument);
  EXPECT_EQ(RunXmlParser(&parser, nullptr), 0);
  // A restart resumes at a remembered position with its depth and line.
  source.position = 0;
  // The arguments are offset, depth and line. The source keeps its own position and has to be
  // rewound separately; the four characters of <a/> then take the offset from 100 to 104.
  RestartXmlParserAt(&parser, 100, 3, 7);
  EXPECT_EQ(RunXmlParser(&parser, nullptr), 0);
  EXPECT_EQ(GetXmlOffset(&parser), 104);
  EXPECT_EQ(GetXmlDepth(&parser), 3);
  EXPECT_EQ(GetXmlLine(&parser), 7);
  // A limit below 1 reads as the end of the data.
  ResetXmlParser(&parser);
  source.position = 0;
  // Only "<a" gets through before the limit is used up, so the tag is left incomplete.
  int32_t limit = 2;
  EXPECT_EQ(RunXmlParser(&parser, &limit), kXmlIncompleteTag);
}

TEST(XmlParser, ErrorTexts) {
  XmlParser parser;
  InitXmlParser(&parser);
  parser.line = 9;
  int32_t line = 0;
  EXPECT_STREQ(GetXmlErrorText(&parser, 15, &line), "Bad XML tag");
  EXPECT_EQ(line, 9);
  // The line pointer may be null when the caller wants only the text.
  EXPECT_STREQ(GetXmlErrorText(&parser, 26, nullptr), "End of XML document");
  EXPECT_STREQ(GetXmlErrorText(&parser, 28, nullptr), "Not found");
  EXPECT_STREQ(GetXmlErrorText(&parser, 30, nullptr), "");
  parser.error_text = "custom";
  EXPECT_STREQ(GetXmlErrorText(&parser, 15, nullptr), "custom");
}

TEST(XmlReaders, Utf8DecodingAndInvalidBytes) {
  const uint8_t bytes[] = {'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0x80, 0xF0, 0x9F, 'z', 0xE2, 0x82};
  int64_t position = 0;
  char16_t c = 0;
  std::u16string decoded;
  int invalid = 0;
  while (position < static_cast<int64_t>(sizeof bytes)) {
    // A failed decode still advances by one byte, which is what lets this loop end; at the end of
    // the data it fails without moving.
    if (DecodeXmlUtf8Char(bytes, sizeof bytes, &position, &c)) decoded += c;
    else ++invalid;
  }
  EXPECT_EQ(decoded, u"a\u00e9\u20acz");
  EXPECT_EQ(invalid, 5);  // 0x80, the 4-byte lead and its continuation, the cut sequence's two bytes
  EXPECT_FALSE(DecodeXmlUtf8Char(bytes, sizeof bytes, &position, &c));
  EXPECT_EQ(position, static_cast<int64_t>(sizeof bytes));

  // The reader skips invalid bytes: a stray byte before the root is no end.
  EXPECT_EQ(Parse("\x80<r/>").events.size(), 2u);
  char16_t out[4];
  int32_t count = 0;
  const std::string text = "\xC3\xA9xyz";
  XmlMemorySource source{text.data(), static_cast<int64_t>(text.size()), 0};
  // The limit counts decoded characters, not bytes: é and x use up 2 although they take three
  // bytes, and the reader lowers the limit to 0.
  int32_t limit = 2;
  EXPECT_EQ(ReadXmlUtf8Memory(out, 4, &count, &limit, &source), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(limit, 0);
  EXPECT_EQ(ReadXmlUtf8Memory(out, 4, &count, nullptr, &source), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(ReadXmlUtf8Memory(out, 4, &count, nullptr, &source), kXmlEndOfFile);
  EXPECT_EQ(count, 0);
}

TEST(XmlReaders, LinesAndAttributeHelpers) {
  XmlParser parser;
  InitXmlParser(&parser);
  const std::u16string doc = u"one\r\ntwo\nthree";
  XmlMemorySource source{doc.data(), static_cast<int64_t>(doc.size()), 0};
  char16_t memory[16];
  SetXmlReadCallback(&parser, &ReadXmlUtf16Memory);
  SetXmlReadUserData(&parser, &source);
  SetXmlBuffer(&parser, memory, 16);
  std::vector<std::string> lines;
  const char16_t* text = nullptr;
  int32_t length = 0;
  // ReadXmlLine does not move past the line it returns; SkipXmlLine does, and the text is copied
  // before that call.
  while (ReadXmlLine(&parser, &text, &length, nullptr) == 0) {
    lines.push_back(Narrow(text, length));
    SkipXmlLine(&parser);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(parser.line, 3);

  // The length is given because of the embedded NULs. The value of xlink:href starts at 11, after
  // ten characters and a NUL, and that of id at 16.
  const std::u16string list(u"xlink:href\0u\0id\0v\0\0", 19);
  EXPECT_EQ(CountXmlAttributes(list.data()), 2);
  EXPECT_EQ(CountXmlAttributes(nullptr), 0);
  EXPECT_EQ(FindXmlAttribute(list.data(), "href", false), nullptr);
  EXPECT_EQ(FindXmlAttribute(list.data(), "href", true), list.data() + 11);
  EXPECT_EQ(FindXmlAttribute16(list.data(), u"id", 2, false), list.data() + 16);
  // Names must match in full length, so "i" does not find "id"; the same holds for the prefix
  // "xlin" below.
  EXPECT_EQ(FindXmlAttribute16(list.data(), u"i", 1, false), nullptr);
  EXPECT_TRUE(HasXmlPrefix(list.data(), "xlink"));
  EXPECT_FALSE(HasXmlPrefix(list.data(), "xlin"));
}

}  // namespace
}  // namespace oxe

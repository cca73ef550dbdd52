// XML read by programs: xmlimport over real files opened with fopen, in a
// temporary directory that is the current directory while a case runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/extensions/extensions.h"
#include "engine/status.h"
#include "support/file_library_table.h"
#include "support/oxe_runner.h"
#include "support/temp_directory.h"
#include "support/test_host.h"
#include "textio/file_library.h"
#include "textio/xml_dom.h"

namespace oxe {
namespace {

// An error raised by identifier: its code is the identifier's, not fixed.
constexpr int kAnyError = -1;

// The text and output are plain pointers, so the strings behind them must live until RunXmlCases
// returns; the document is a string of its own because some are built in loops. A case that leaves
// out status must end with kOk.
struct XmlCase {
  const char* what;
  std::string document;  // the bytes of in.xml
  const char* text;      // runs after "fd = fopen('in.xml', 'r');"
  const char* out;
  int status = kOk;
  const char* err = "";  // part of what descriptor 2 receives
};

// Every case gets its own engine, session and directory, so variables and files never carry over.
// What outlives an engine, the file library and the table of XML documents, is reset by hand.
void RunXmlCases(const std::vector<XmlCase>& cases) {
  for (const XmlCase& c : cases) {
    // Names the case in any failure message, since all the cases share the checks below.
    SCOPED_TRACE(c.what);
    ResetFileLibrary();
    // Documents that a case leaves open would otherwise still take up slots in the next one. The
    // case that opens 32 documents and expects the 33rd to fail counts on starting with none.
    ResetXmlDocuments();
    test::TestEngine engine;
    test::OxeSession session(engine);
    // The argument makes the directory the current one, so the script can open in.xml by its bare
    // name.
    test::TempDirectory dir(true);
    const auto addFiles = [](InterpContext* ctx) {
      return AddExtensionTable(ctx, test::kFileLibraryTable, true);
    };
    // A failure here ends the whole function, so the remaining cases are not run either; without
    // the table no script could call fopen.
    ASSERT_EQ(engine.Run(addFiles), kOk);
    // The file has to exist before the script starts, because opening it is the first thing the
    // script does.
    dir.Write("in.xml", c.document);
    // The prefix is added to every case, including those that read their XML from a string and
    // never use fd.
    const test::OxeOutcome run = session.Run(std::string("fd = fopen('in.xml', 'r'); ") + c.text);
    // For errors raised by identifier the exact code is not compared, only that the run failed.
    // The message part checked below then tells which error it was.
    if (c.status == kAnyError) {
      EXPECT_NE(run.status, kOk) << c.text;
    } else {
      EXPECT_EQ(run.status, c.status) << c.text << "\n" << run.err;
    }
    EXPECT_EQ(run.out, c.out) << c.text;
    // The expected message only has to occur somewhere in the error output, so the rest of the
    // report may change freely.
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    // The cases leave fd open, so the library is reset before the directory is destroyed at the
    // end of the loop body.
    ResetFileLibrary();
  }
}

// An import gives a cell of the top-level items. An element becomes a structure with tag, attr and
// children, and a text becomes a plain string in the same cell as its sibling elements, so order
// is kept.
TEST(XmlImport, BuildsNestedValues) {
  // The filter is cut at commas and nothing else: 'a, b' asks for 'a' and for 'b' with a leading
  // blank, so an attribute b does not pass. Neighbouring characters and references join into one
  // text: the two bytes of the e acute, the ampersand and the numeric reference arrive as the
  // codes 233, 38 and 9786.
  RunXmlCases({
      {"the structure of one element", "<a x='1'><b/>hi</a>",
       "r = xmlimport(fd); a = r{1}; fprintf('%d %s %s=%s %d %s %d %s', length(r), a.tag, "
       "a.attr(1).name, a.attr(1).value, length(a.children), a.children{1}.tag, "
       "length(a.children{1}.children), a.children{2});",
       "1 a x=1 2 b 0 hi"},
      {"the field order", "<a x='1'/>", "r = xmlimport(fd); f = fieldnames(r{1}); fprintf('%s,', f{:});",
       "tag,attr,children,"},
      {"no attribute gives an empty structure", "<b/>",
       "r = xmlimport(fd); fprintf('%d %d', isstruct(r{1}.attr), numel(fieldnames(r{1}.attr)));", "1 0"},
      {"IgnoreText drops the texts", "<a x='1'><b/>hi</a>",
       "r = xmlimport(fd, IgnoreText = true); fprintf('%d', length(r{1}.children));", "1"},
      {"AttrList filters by full name", "<a x='1' p:y='2' z='3'/>",
       "r = xmlimport(fd, AttrList = 'p:y,z'); at = r{1}.attr; fprintf('%d %s %s', numel(at), "
       "at(1).name, at(2).value);",
       "2 p:y 3"},
      {"an attribute passing no filter piece", "<a x='1'/>",
       "r = xmlimport(fd, AttrList = 'y'); fprintf('%d', numel(fieldnames(r{1}.attr)));", "0"},
      {"blanks in the filter are part of the names", "<a b='1'/>",
       "r = xmlimport(fd, AttrList = 'a, b'); fprintf('%d', numel(fieldnames(r{1}.attr)));", "0"},
      {"the declaration's line break is a top-level text", "<?xml version='1.0'?>\n<r/>",
       "r = xmlimport(fd); fprintf('%d %d %s', length(r), double(r{1}), r{2}.tag);", "2 10 r"},
      {"UTF-8 and references", "<a>\xC3\xA9&amp;&#x263A;</a>",
       "r = xmlimport(fd); fprintf('%d ', double(r{1}.children{1}));", "233 38 9786 "},
      {"unclosed elements end with the document", "<a><b>",
       "r = xmlimport(fd); fprintf('%s %s', r{1}.tag, r{1}.children{1}.tag);", "a b"},
      {"a stray end tag closes nothing", "</x><a/>",
       "r = xmlimport(fd); fprintf('%d %s', length(r), r{1}.tag);", "1 a"},
  });
}

// The importer and the SAX parser differ on purpose in these tables: &eacute; is refused here but
// accepted in EventsOneAtATime.
TEST(XmlImport, Errors) {
  std::string deep;
  // No end tags are needed, because open elements simply end with the document; only the depth can
  // make the import fail.
  for (int i = 0; i < 1001; ++i) deep += "<d>";
  std::string shallow;
  // One level less must still pass. Together the two documents fix the bound at exactly 1000 open
  // elements.
  for (int i = 0; i < 1000; ++i) shallow += "<d>";
  RunXmlCases({
      {"an entity only the SAX parser knows", "<a>&eacute;</a>", "r = xmlimport(fd);", "",
       kAnyError, "Unknown XML entity"},
      {"a bad tag", "<a><1/></a>", "r = xmlimport(fd);", "", kAnyError, "Bad XML tag"},
      {"nesting beyond the bound", deep, "r = xmlimport(fd);", "", kAnyError, "Unsupported XML feature"},
      {"nesting at the bound", shallow, "r = xmlimport(fd); fprintf('%s', r{1}.tag);", "d"},
      {"an unknown named argument", "<a/>", "r = xmlimport(fd, Other = 1);", "", kUnknownNamedArg},
      {"no descriptor", "<a/>", "r = xmlimport(IgnoreText = 1);", "", kTooFewArgin},
      {"a descriptor that is no number", "<a/>", "r = xmlimport({1});", "", kWrongType},
      {"the error can be caught with its identifier", "<a",
       "try, r = xmlimport(fd); catch e, fprintf('%s: %s', e.identifier, e.message); end",
       "xml:sax: Incomplete XML tag"},
  });
}

TEST(XmlImport, LargeDocumentsArriveWhole) {
  // Larger than the smallest block: under stress the import runs out of
  // room, the descriptor is put back and the repeat after growth reads all.
  std::string doc = "<r>\n";
  // Every element carries its own number twice, as attribute and as text, so the first and the
  // last one show whether anything was lost or read twice.
  for (int i = 0; i < 600; ++i) doc += "  <i n='" + std::to_string(i) + "'>t" + std::to_string(i) + "</i>\n";
  doc += "</r>\n";
  // The count of 600 also shows that the line breaks and indentation between the elements add no
  // children inside r, unlike the line break after a declaration at top level.
  RunXmlCases({
      {"600 elements", doc,
       "r = xmlimport(fd); c = r{1}.children; fprintf('%d %s %s', length(c), c{1}.attr.value, "
       "c{600}.children{1});",
       "600 0 t599"},
  });
}

TEST(XmlImport, MultiByteCharactersAcrossReads) {
  // The 1024-byte reads split the two bytes of the e acute.
  const std::string doc = "<a>" + std::string(1020, 'x') + "\xC3\xA9</a>";
  // The opening tag and the 1020 letters take 1023 bytes, so the first byte of the e acute is the
  // last of one read and the second byte starts the next. Joined correctly, the text has 1021
  // characters and ends in 233; a broken join would change the length or the last code.
  RunXmlCases({
      {"a sequence cut by the read boundary", doc,
       "r = xmlimport(fd); t = r{1}.children{1}; fprintf('%d %d', length(t), double(t(end)));",
       "1021 233"},
  });
}

// Prints every event of a SAX parser over fd until the document ends.
const char* kSaxLoop =
    "p = saxnew(fd%s); e = saxnext(p);"
    "while ~strcmp(e.event, 'docEnd'), fprintf('%%s', e.event);"
    " if isfield(e, 'tag'), fprintf(' %%s', e.tag); end;"
    " if isfield(e, 'text'), fprintf(' [%%s]', e.text); end;"
    " if isfield(e, 'attr') && numel(fieldnames(e.attr)) > 0, fprintf(' %%s=%%s', e.attr(1).name, e.attr(1).value); end;"
    " fprintf('|'); e = saxnext(p); end; fprintf('docEnd');";

// The options are pasted straight after fd inside the call, so they must begin with a comma, as in
// ", trim = true".
std::string SaxLoop(const char* options = "") {
  char text[1024];
  // The script is itself the format here: its single %s takes the options, and each doubled
  // percent sign becomes the one that the script's own fprintf needs. Text beyond 1023 characters
  // would be cut without notice, so the buffer must grow with the loop.
  std::snprintf(text, sizeof text, kSaxLoop, options);
  return text;
}

TEST(XmlSax, EventsOneAtATime) {
  const std::string loop = SaxLoop();
  const std::string trimmed = SaxLoop(", trim = true");
  // Asking for one more event after docEnd must raise an error and not repeat the last event.
  const std::string atEnd = SaxLoop() + " try, saxnext(p); catch err, fprintf(' / %s: %s', err.identifier, err.message); end";
  RunXmlCases({
      {"the events of a small document", "<a><b/></a>", atEnd.c_str(),
       "docBegin|elBegin a|elEmpty b|elEnd a|docEnd / xml:sax: End of XML document"},
      {"line breaks are texts unless trimmed", "<a>\n<b x='1'/>\n</a>", loop.c_str(),
       "docBegin|elBegin a|text [\n]|elEmpty b x=1|text [\n]|elEnd a|docEnd"},
      {"trimmed", "<a>\n<b x='1'/>\n</a>", trimmed.c_str(),
       "docBegin|elBegin a|elEmpty b x=1|elEnd a|docEnd"},
      {"comments and declarations give no event", "<!DOCTYPE a><a><!-- c --></a>", loop.c_str(),
       "docBegin|elBegin a|elEnd a|docEnd"},
      {"the Latin-1 entities", "<a>&eacute;&nbsp;&uuml;&lt;</a>",
       "p = saxnew(fd); saxnext(p); saxnext(p); e = saxnext(p); fprintf('%d ', double(e.text));",
       "233 160 252 60 "},
      {"the current line", "<a>\n\n<b/></a>",
       "p = saxnew(fd, trim = 1); saxnext(p); saxnext(p); fprintf('%d ', saxcurrentline(p)); e = saxnext(p); "
       "fprintf('%s %d', e.tag, saxcurrentline(p));",
       "3 b 3"},
      {"display", "<a/>", "p = saxnew(fd); disp(p)", "SAX parser\n"},
      {"malformed XML", "<a><1></a>",
       "p = saxnew(fd); saxnext(p); saxnext(p); try, saxnext(p); catch err, fprintf('%s', err.message); end",
       "Bad XML tag"},
      {"a released parser and its copy", "<a/>",
       "p = saxnew(fd); q = p; saxrelease(p); try, saxnext(q); catch err, fprintf('%s', err.message); end",
       "Released SAX parser"},
      {"a parser made after a release is not the released one", "<a/>",
       "p = saxnew(fd); saxrelease(p); q = saxnew(fd); try, saxnext(p); catch err, fprintf('%s|', err.message); end;"
       " e = saxnext(q); fprintf('%s', e.event);",
       "Released SAX parser|docBegin"},
      {"argument checks", "<a/>", "p = saxnew(fd, 2);", "", kTooManyArgin},
      {"no descriptor", "<a/>", "p = saxnew();", "", kTooFewArgin},
      {"an unknown option", "<a/>", "p = saxnew(fd, Trim = 1);", "", kUnknownNamedArg},
      {"a descriptor that is no number", "<a/>", "p = saxnew({1});", "", kWrongTypeBuiltin},
  });
}

TEST(XmlSax, MultiByteCharactersAcrossReads) {
  // The 256-byte reads split the two bytes of the e acute.
  const std::string doc = "<a>" + std::string(252, 'x') + "\xC3\xA9</a>";
  // The same split at a smaller size: the tag and 252 letters fill 255 bytes, leaving one byte of
  // the character in the first read. The text must then have 253 characters.
  RunXmlCases({
      {"a sequence cut by the read boundary", doc,
       "p = saxnew(fd); saxnext(p); saxnext(p); e = saxnext(p); fprintf('%d %d', length(e.text), double(e.text(end)));",
       "253 233"},
  });
}

// The document of the property table, its root and their children.
const char* kDom =
    "d = xmlreadstring('<r a=''1''><b>x</b>y<c/></r>'); r = d.documentElement; "
    "b = r.firstChild; c = r.lastChild; t = b.nextSibling; ";

// Puts the variables d, r, b, c and t in front of a case's own statements: the document, its root,
// the elements b and c, and the text y between them.
std::string Dom(const char* text) { return std::string(kDom) + text; }

TEST(XmlDom, PropertiesOfASmallDocument) {
  const std::string names = Dom("n = r.childNodes; for k = 1:length(n), fprintf('%s ', n{k}.nodeName); end");
  const std::string kids = Dom("n = r.children; fprintf('%d %s %s %d', length(n), n{1}.nodeName, n{2}.nodeName, r.childElementCount);");
  const std::string doc = Dom("n = d.childNodes; fprintf('%d %s %d %s', length(n), n{1}.nodeName, d.childElementCount, d.firstChild.nodeName);");
  // The plain sibling properties stop at the text y, while the element ones step over it from b to
  // c and back.
  const std::string siblings = Dom("fprintf('%s %s %s %s', b.nextSibling.nodeValue, b.nextElementSibling.nodeName, c.previousSibling.nodeValue, c.previousElementSibling.nodeName);");
  const std::string parents = Dom("fprintf('%s %s %s', t.parentNode.nodeName, r.parentNode.nodeName, b.ownerDocument.nodeName);");
  // The textContent of r joins the texts below it in order, x then y, while xml gives back the
  // source with its tags and its single quotes.
  const std::string texts = Dom("fprintf('%s|%s|%s|%s', r.textContent, t.textContent, b.xml, r.xml);");
  const std::string attributes = Dom("a = r.attributes; s = a(1); fprintf('%s %s=%s %d', a.a, s.name, s.value, length(a));");
  // Offsets count from the start of the source. The root's opening tag is 9 characters long, so b
  // starts at 9; b itself takes 8, so the text starts at 17. Depth is 0 for the root and 1 for its
  // children.
  const std::string positions = Dom("fprintf('%d %d %d %d %d %d', r.offset, r.depth, b.offset, b.depth, t.offset, t.depth);");
  const std::string shown = Dom("disp(d); disp(r); disp(t); disp(r.attributes); disp(b.attributes)");
  // The positions 21 and 22 are the last names of a node and of a document, which has
  // documentElement in addition. A new property changes both counts and may shift the names that
  // are checked.
  const std::string fields = Dom("f = fieldnames(r); g = fieldnames(d); fprintf('%d %s %s %d %s', numel(f), f{1}, f{21}, numel(g), g{22});");
  // Asking an element for documentElement gives null although fieldnames does not list it, whereas
  // a name that is not known at all, such as color, is an error.
  const std::string nulls = Dom("fprintf('%d %d %d %d', isnull(b.previousSibling), isnull(c.nextSibling), isnull(d.parentNode), isnull(r.documentElement));");
  // The strings made by Dom inside this list are temporaries. They live until the whole call ends,
  // so the pointers taken from them stay valid while the cases run.
  RunXmlCases({
      {"childNodes", "", names.c_str(), "b #text c "},
      {"children", "", kids.c_str(), "2 b c 2"},
      {"the document's one child", "", doc.c_str(), "1 r 1 r"},
      {"siblings", "", siblings.c_str(), "y c y b"},
      {"parents", "", parents.c_str(), "r #document #document"},
      {"texts", "", texts.c_str(), "xy|y|<b>x</b>|<r a='1'><b>x</b>y<c/></r>"},
      {"attributes", "", attributes.c_str(), "1 a=1 1"},
      {"positions", "", positions.c_str(), "0 0 9 1 17 1"},
      {"display", "", shown.c_str(),
       "DOM document\nDOM element node\nDOM text node\nDOM attributes (1 item)\nDOM attributes (0 item)\n"},
      {"property names", "", fields.c_str(), "21 attributes xml 22 documentElement"},
      {"null answers", "", nulls.c_str(), "1 1 1 1"},
      {"no such property", "", Dom("x = r.color;").c_str(), "", kUndefinedField},
      // A refused property inside try is caught, and the object and the rest
      // of the line are all still there.
      {"no such property caught", "",
       Dom("try, x = r.color; catch, fprintf('caught '); end; fprintf('%s %s', r.nodeName, d.documentElement.nodeName);").c_str(),
       "caught r r"},
      {"nodeValue of an element", "", Dom("x = r.nodeValue;").c_str(), "", kAnyError, "Not found"},
  });
}

// These cases fix behaviour that differs from a browser's DOM. A search from a node does not stop
// at the end of that node: from a it finds the b inside and also the b after it. An element's xml
// includes the blanks trimmed after it, up to the next tag. An attribute can be read without its
// prefix, though fieldnames lists the full name. A text run of 500 characters fits the navigator's
// buffer and one of 600 is refused.
TEST(XmlDom, NavigationEdges) {
  RunXmlCases({
      {"last child and empty elements", "",
       "d = xmlreadstring('<r><a><x/></a><b><y/></b></r>'); a = d.documentElement.firstChild; y = a.nextSibling.firstChild;"
       " fprintf('%s %d %d %s', a.lastChild.nodeName, isnull(y.previousSibling), isnull(a.firstChild.firstChild), y.parentNode.nodeName);",
       "x 1 1 b"},
      {"references stay raw in xml", "",
       "d = xmlreadstring('<a>1 &lt; 2</a>'); t = d.documentElement.firstChild; fprintf('%s|%s', t.nodeValue, t.xml);",
       "1 < 2|1 &lt; 2"},
      {"trimmed blanks belong to the span", "",
       "d = xmlreadstring(sprintf('<r>\\n <a/>\\n <b/>\\n</r>')); r = d.documentElement; a = r.firstChild;"
       " fprintf('[%s] %d %d', a.xml, length(r.childNodes), a.line);",
       "[<a/>\n ] 2 2"},
      {"getElementsByTagName from a node on", "",
       "d = xmlreadstring('<b><a><b/></a><b/></b>'); n = getElementsByTagName(d, 'b'); r = d.documentElement;"
       " m = getElementsByTagName(r.firstChild, 'b'); fprintf('%d %d %d', length(n), length(m), m{1}.depth);",
       "3 2 2"},
      {"getElementById", "",
       "d = xmlreadstring('<r><a id=''x''/><b id=''y''/></r>'); fprintf('%s %d', getElementById(d, 'y').nodeName,"
       " isnull(getElementById(d, 'z')));",
       "b 1"},
      {"attributes by name, prefix ignored, and by position", "",
       "d = xmlreadstring('<r xlink:href=''u'' id=''v''/>'); a = d.documentElement.attributes; f = fieldnames(a);"
       " s = a(2); fprintf('%s %s %s %s=%s ', a.href, f{1}, f{2}, s.name, s.value); disp(a)",
       "u xlink:href id id=v DOM attributes (2 items)\n"},
      {"attribute index out of range", "",
       "d = xmlreadstring('<r a=''1''/>'); a = d.documentElement.attributes; x = a(2);", "", kIndexOutOfRange},
      {"attribute by an unknown name", "",
       "d = xmlreadstring('<r a=''1''/>'); a = d.documentElement.attributes; x = a.b;", "", kUndefinedField},
      {"a malformed document fails at the request", "",
       "d = xmlreadstring('<r><1/></r>'); x = d.documentElement.childNodes;", "", kAnyError, "Bad XML tag"},
      {"not a string", "", "d = xmlreadstring(1);", "", kWrongTypeBuiltin},
      {"a text run longer than the navigator's buffer", "",
       "d = xmlreadstring(['<r>' repmat('x', 1, 600) '</r>']); x = d.documentElement.textContent;", "",
       kAnyError, "Not enough memory for text"},
      {"a text run that fits", "",
       "d = xmlreadstring(['<r>' repmat('x', 1, 500) '</r>']); fprintf('%d', length(d.documentElement.textContent));",
       "500"},
      {"getElementsByTagName includes the element itself", "",
       "d = xmlreadstring('<b><a><b/></a><b/></b>'); n = getElementsByTagName(d.documentElement, 'b');"
       " fprintf('%d %d', length(n), n{1}.offset);",
       "3 0"},
  });
}

// Builds about 95 thousand bytes, too much for a single read. The last element's text, t7999, is
// the proof that the end of the document arrived.
std::string BigDocument() {
  std::string doc = "<r>";
  for (int i = 0; i < 8000; ++i) doc += "<i>t" + std::to_string(i) + "</i>";
  return doc + "</r>";
}

// A node refers to its document through a slot that can be released and taken again. An old node
// must then be refused and must not show the new document, which is why one case reads s
// successfully before it uses the stale r.
TEST(XmlDom, DocumentsAndTheirSlots) {
  // Overwriting x in the loop does not free the earlier documents, so 32 calls use up all the
  // slots although only one variable remains. Releasing through an element has no effect; the
  // document stays readable until it is released itself.
  RunXmlCases({
      {"a node of a released document", "",
       "d = xmlreadstring('<r/>'); r = d.documentElement; xmlrelease(d); x = r.nodeName;", "", kAnyError,
       "Invalid DOM node"},
      {"a node of a released document whose slot was taken again", "",
       "d = xmlreadstring('<r/>'); r = d.documentElement; xmlrelease(d); e = xmlreadstring('<s/>');"
       " fprintf('%s|', e.documentElement.nodeName); x = r.nodeName;",
       "s|", kAnyError, "Invalid DOM node"},
      {"disp of a stale node", "",
       "d = xmlreadstring('<r/>'); xmlrelease(d); try, disp(d); catch e, fprintf('%s: %s', e.identifier, e.message); end",
       "dom:invalid: Invalid DOM node"},
      {"releasing an element does nothing", "",
       "d = xmlreadstring('<r/>'); r = d.documentElement; xmlrelease(r); fprintf('%s', r.nodeName);", "r"},
      {"the 33rd document", "",
       "for k = 1:32, x = xmlreadstring('<r/>'); end; try, y = xmlreadstring('<r/>'); catch e,"
       " fprintf('%s: %s', e.identifier, e.message); end",
       "dom:tooManyDoc: Too many opened XML documents"},
      {"xmlread reads the descriptor to its end", "<r>\xC3\xA9</r>",
       "d = xmlread(fd); fprintf('%d', double(d.documentElement.textContent));", "233"},
      {"xmlread of a document larger than one read and than the smallest block", BigDocument(),
       "d = xmlread(fd); r = d.documentElement; fprintf('%d %s', r.childElementCount, r.lastChild.textContent);",
       "8000 t7999"},
      {"xmlread at the end of the file", "", "d = xmlread(fd);", "", kEndOfFile},
  });
}

}  // namespace
}  // namespace oxe
